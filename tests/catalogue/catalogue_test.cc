// The catalogue's lines, and catalogues written to and read from a folder.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <random>

#include "store/folder.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"
#include "support/temp_files.h"

namespace orv::catalogue {
namespace {

using test::TempDir;

// Well-formed hash text, 64 lower-case hex digits for 32 bytes. The line tests need no document
// behind it, since ParseLine checks form alone.
const std::string kHash(64, 'a');

// Gives the hash a line needs when LineFor cannot supply it because the document is not in the
// folder: still pending, or lost in a salvage.
Sha256Value Sha256Of(std::string_view text) {
  Sha256 hash;
  hash.Update(text);
  return hash.Finish();
}

// Parses each text, compares the parts, then writes the line again with LineText, so reading and
// writing are held to be inverses apart from a final carriage return.
TEST(CatalogueLineTest, GoodLines) {
  struct Case {
    std::string text;
    std::uint16_t id;
    Field field;
    bool remove;
    std::string value;
  };
  // IDs 1 and 65535 are the ends of the range. An empty from: is a good line, while an empty name:
  // or note: is refused in the next test. A second colon belongs to the value, so "subject: a: b"
  // yields "a: b".
  const Case cases[] = {
      {"17 " + kHash + " name: Correspondence 2026-03.docx", 17, Field::kName, false,
       "Correspondence 2026-03.docx"},
      {"1 " + kHash + " to: Bestellannahme M\xC3\xBCller & S\xC3\xB6hne", 1, Field::kTo, false,
       "Bestellannahme M\xC3\xBCller & S\xC3\xB6hne"},
      {"65535 " + kHash + " from:", 65535, Field::kFrom, false, ""},
      {"2 " + kHash + " subject: a: b", 2, Field::kSubject, false, "a: b"},
      {"3 " + kHash + " tag: +tax", 3, Field::kTag, false, "tax"},
      {"3 " + kHash + " tag: -Entwurf-2026", 3, Field::kTag, true, "Entwurf-2026"},
      {"4 " + kHash + " note: paid on 3 April\r", 4, Field::kNote, false, "paid on 3 April"},
      {"17 " + kHash + " fetched: imaps://jo@mail.example/INBOX 1798191204 17 <a1@mail.example>",
       17, Field::kFetched, false, "imaps://jo@mail.example/INBOX 1798191204 17 <a1@mail.example>"},
      {"5 " + kHash + " fetched: imap://jo%40x@h:1143/Sent%20Items 4294967295 1 -", 5,
       Field::kFetched, false, "imap://jo%40x@h:1143/Sent%20Items 4294967295 1 -"},
  };
  for (const Case& c : cases) {
    Line line;
    std::string why;
    ASSERT_TRUE(ParseLine(c.text, &line, &why)) << c.text << ": " << why;
    EXPECT_EQ(line.id, c.id) << c.text;
    EXPECT_EQ(line.field, c.field) << c.text;
    EXPECT_EQ(line.remove, c.remove) << c.text;
    EXPECT_EQ(line.value, c.value) << c.text;
    EXPECT_EQ(HexText(line.hash), kHash);
    std::string again = c.text;
    if (again.back() == '\r') again.pop_back();
    EXPECT_EQ(LineText(line), again);
  }
}

TEST(CatalogueLineTest, BadAndOversizedLines) {
  const std::string h = " " + kHash + " ";
  // The limits are tested one step past their ends: 65536 no longer fits a 16-bit ID, and kMaxName
  // + 1 is one character too many. A note of kMaxLine characters is too long once the ID and hash
  // stand before it.
  const std::string cases[] = {
      "",
      "17",
      "0" + h + "name: a",
      "017" + h + "name: a",
      "65536" + h + "name: a",
      "-1" + h + "name: a",
      "17 " + kHash.substr(1) + " name: a",
      "17 " + std::string(64, 'A') + " name: a",
      "17 " + std::string(63, 'a') + "g name: a",
      "17" + h + "name a",
      "17" + h + "label: a",
      "17" + h + "name:a",
      "17" + h + "name:",
      "17" + h + "name: a/b",
      "17" + h + "name: ..",
      "17" + h + "name: " + std::string(kMaxName + 1, 'n'),
      "17" + h + "to: " + std::string(kMaxField + 1, 't'),
      "17" + h + "tag: tax",
      "17" + h + "tag: +",
      "17" + h + "tag: +two words",
      "17" + h + "tag: +a,b",
      "17" + h + "tag: +" + std::string(kMaxTag + 1, 'x'),
      "17" + h + "note:",
      "17" + h + "note: " + std::string(kMaxLine, 'x'),
      "17" + h + "note: bell\a",
      "17" + h + "note: \xC2\x85",   // C1 control
      "17" + h + "note: M\xFCller",  // not UTF-8
      "17" + h + "note: a\nb",
      "17" + h + "fetched:",
      "17" + h + "fetched: imaps://h/INBOX 7 1",
      "17" + h + "fetched: imaps://h/INBOX 7 1 <a@h> more",
      "17" + h + "fetched: imaps://h/INBOX 7 1 <a@h> ",
      "17" + h + "fetched: imaps://h/INBOX  7 1 <a@h>",
      "17" + h + "fetched:  imaps://h/INBOX 7 1 <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 0 1 <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 7 0 <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 07 1 <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 7 4294967296 <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 12345678901 1 <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 7 -1 <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 7 1x <a@h>",
      "17" + h + "fetched: imaps://h/INBOX 7 1 <a@h>\t",
      "17" + h + "fetched: imaps://h/INBOX 7 1 <\xFF@h>",
      "17" + h + "fetched: imaps://h/INBOX 7 1 " + std::string(kMaxMessageId + 1, 'i'),
      "17" + h + "fetched: " + std::string(kMaxMailbox + 1, 'm') + " 7 1 -",
  };
  for (const std::string& text : cases) {
    Line line;
    std::string why;
    EXPECT_FALSE(ParseLine(text, &line, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

// A fetched line's value as read and as written again; a Message-ID no
// line may carry is written as none.
TEST(CatalogueLineTest, FetchedValues) {
  // One table serves both directions: "-" in the text stands for an empty Message-ID in Fetched.
  // 4294967295 is the largest 32-bit UID, and the last case takes mailbox and Message-ID at their
  // full lengths.
  const struct {
    std::string value;
    Fetched fetched;
  } cases[] = {
      {"imaps://jo@mail.example/INBOX 1798191204 17 <a1@mail.example>",
       {"imaps://jo@mail.example/INBOX", 1798191204, 17, "<a1@mail.example>"}},
      {"imaps://h/INBOX 1 4294967295 -", {"imaps://h/INBOX", 1, 4294967295u, ""}},
      {"imaps://h/M\xC3\xBCller 7 2 <\xC3\xBC@h>",
       {"imaps://h/M\xC3\xBCller", 7, 2, "<\xC3\xBC@h>"}},
      {std::string(kMaxMailbox, 'm') + " 7 2 " + std::string(kMaxMessageId, 'i'),
       {std::string(kMaxMailbox, 'm'), 7, 2, std::string(kMaxMessageId, 'i')}},
  };
  for (const auto& c : cases) {
    Fetched read;
    ASSERT_TRUE(ParseFetched(c.value, &read)) << c.value;
    EXPECT_EQ(read, c.fetched) << c.value;
    EXPECT_EQ(FetchedValue(read), c.value);
    Line line;
    std::string why;
    EXPECT_TRUE(ParseLine("1 " + kHash + " fetched: " + c.value, &line, &why)) << why;
  }
  // Bytes that are not UTF-8, a blank that would split the value, one character too many, and "-"
  // itself, which would read back as no ID.
  const std::string written_as_none[] = {"<a\xFF@h>", "<a\x85@h>", "-", "<a b@h>",
                                         std::string(kMaxMessageId + 1, 'i')};
  for (const std::string& id : written_as_none) {
    EXPECT_FALSE(IsLineMessageId(id)) << id;
    EXPECT_EQ(FetchedValue({"imaps://h/INBOX", 7, 2, id}), "imaps://h/INBOX 7 2 -") << id;
  }
}

TEST(CatalogueLineTest, ValuesMadeFitForALine) {
  // Runs of blanks, tabs and newlines become one space and the ends are trimmed; control
  // characters alone leave nothing. A text of 300 comes out at 255, the cut at kMaxName.
  const std::pair<std::string, std::string> cases[] = {
      {"  paid\ton 3\nApril  ", "paid on 3 April"},
      {"M\xFCller", "M\xC3\xBCller"},  // Windows-1252 read as such
      {std::string(300, 'x'), std::string(255, 'x')},
      {"\x01\x02", ""},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LineValue(text, kMaxName), value) << text;
}

// What an addition relies on to pass over a field kept whole: blanks after
// a text (a field's padding) never change its line value, whatever the
// bytes before them and wherever the value is cut.
TEST(CatalogueTest, TrailingBlanksNeverChangeALineValue) {
  std::mt19937 rng(31);
  // Blanks, control characters and the single bytes of two-, three- and four-byte UTF-8
  // characters: random picks yield whole characters as well as broken ones, so text that is not
  // UTF-8 is covered too.
  const std::string alphabet = std::string("ab \t\r\x01\x7f\x80\x9f\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82", 19);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t n = rng() % 48; n > 0; --n) text += alphabet[rng() % alphabet.size()];
    const std::string padded = text + std::string(1 + rng() % 4, ' ');
    // Texts are 0 to 47 bytes long before padding, so limits of 3 and 19 cut many of them, some
    // inside a multi-byte character.
    for (std::size_t max : {std::size_t{3}, std::size_t{19}, kMaxField})
      ASSERT_EQ(LineValue(padded, max), LineValue(text, max)) << text << " cut at " << max;
  }
}

TEST(CatalogueLineTest, NamesTheStoredNameKeeps) {
  // The stored name has eight characters and three for the extension: LONGNAME1 has nine and docx
  // four. A second dot, a space, and a leading or trailing dot are not kept either, and a user's
  // _CATALOG.TXT is stored under another name.
  const std::pair<const char*, bool> cases[] = {
      {"LETTER.TXT", true},     {"B", true},           {"README", true},
      {"letter.txt", true},     {"LONGNAME1.TXT", false}, {"a.docx", false},
      {"a.b.c", false},         {"my file.txt", false}, {".profile", false},
      {"_CATALOG.TXT", false},  {"NOTE.", false},
  };
  for (const auto& [name, kept] : cases) EXPECT_EQ(NameKept(name), kept) << name;
}

// A folder in a temporary directory, with documents added by the store.
class CatalogueFolderTest : public ::testing::Test {
 protected:
  // The folder starts empty, so the first document added gets ID 1 and the next 2; several tests
  // count on these numbers.
  void SetUp() override { ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_).ok()); }

  std::uint16_t Add(const std::string& name, const std::string& bytes) {
    PendingDocument doc;
    doc.path = dir_.Write(name, bytes);
    doc.day = {1, 2, 126};
    EXPECT_TRUE(folder_->AddDocument(doc).ok());
    return folder_->docs().back().iUDI;
  }
  const DOC& Doc(std::uint16_t id) { return *FindDocument(folder_->docs(), id); }
  // Makes a line with the hash of the stored document, so that ReadCatalogue accepts it; the
  // document must already be in the folder. A tag's value carries its sign here, "+tax" or
  // "-draft".
  Line L(std::uint16_t id, Field field, const std::string& value) {
    Line line;
    EXPECT_TRUE(LineFor(Doc(id), ReaderOf(*folder_), field, value, &line).ok());
    return line;
  }
  Catalogue Read() { return ReadCatalogue(folder_->docs(), ReaderOf(*folder_)); }
  // A catalogue document written by hand, as another program might.
  std::uint16_t AddText(const std::string& text, const std::string& from = "Orvane") {
    PendingDocument doc;
    doc.path = dir_.Write("c.txt", text);
    doc.from = from;
    doc.day = {1, 2, 126};
    doc.stored_name = std::string(kProgramStoredName);
    EXPECT_TRUE(folder_->AddDocument(doc).ok());
    return folder_->docs().back().iUDI;
  }

  // Declared before folder_, so that the folder is destroyed before the directory holding its
  // file.
  TempDir dir_;
  std::unique_ptr<Folder> folder_;
};

TEST_F(CatalogueFolderTest, TagsAddedAndRemovedAcrossThreeEdits) {
  const std::uint16_t a = Add("a.txt", "first"), b = Add("b.txt", "second");
  // For a: tax and draft, then draft removed, then 2026, leaving tax and 2026. For b: draft, then
  // Tax, then "-DRAFT", which removes draft because tags compare without regard to case.
  const std::vector<Line> edits[] = {
      {L(a, Field::kTag, "+tax"), L(a, Field::kTag, "+draft"), L(b, Field::kTag, "+draft")},
      {L(a, Field::kTag, "-draft"), L(b, Field::kTag, "+Tax")},
      {L(a, Field::kTag, "+2026"), L(b, Field::kTag, "-DRAFT"), L(a, Field::kNote, "paid")},
  };
  for (const auto& lines : edits) ASSERT_TRUE(WriteCatalogue(*folder_, lines).ok());
  Catalogue cat = Read();
  ASSERT_NE(cat.Find(a), nullptr);
  EXPECT_EQ(cat.Find(a)->tags, (std::vector<std::string>{"tax", "2026"}));
  EXPECT_EQ(cat.Find(a)->notes, (std::vector<std::string>{"paid"}));
  EXPECT_EQ(cat.Find(b)->tags, (std::vector<std::string>{"Tax"}));
  EXPECT_TRUE(cat.Find(b)->HasTag("tax"));
  // HasTag ignores case, but the folder's tag list keeps each spelling, so Tax and tax both
  // appear, in byte order.
  EXPECT_EQ(cat.Tags(), (std::vector<std::string>{"2026", "Tax", "tax"}));
  // Each WriteCatalogue call added a document of its own instead of changing the one before.
  EXPECT_EQ(cat.catalogue_count(), 3u);
  EXPECT_TRUE(cat.notes().empty());
}

TEST_F(CatalogueFolderTest, LaterLinesWinAndNotesAddUp) {
  const std::uint16_t a = Add("a.txt", "first");
  ASSERT_TRUE(WriteCatalogue(*folder_, std::vector<Line>{L(a, Field::kName, "Old name.txt"),
                                                         L(a, Field::kNote, "one")})
                  .ok());
  ASSERT_TRUE(WriteCatalogue(*folder_, std::vector<Line>{L(a, Field::kName, "New name.txt"),
                                                         L(a, Field::kNote, "two")})
                  .ok());
  Catalogue cat = Read();
  EXPECT_TRUE(cat.notes().empty());
  const Facts* facts = cat.Find(a);
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(facts->name, "New name.txt");
  EXPECT_EQ(facts->notes, (std::vector<std::string>{"one", "two"}));
  // A field that no line names is unset, which differs from one set to the empty text.
  EXPECT_FALSE(facts->to.has_value());
}

// A catalogue is a document like any other: the plain store lists it as
// a text document with its reserved name, From "Orvane" and its lines.
TEST_F(CatalogueFolderTest, ACatalogueIsAPlainDocument) {
  const std::uint16_t a = Add("a.txt", "first");
  std::vector<std::uint16_t> ids;
  ASSERT_TRUE(WriteCatalogue(*folder_, std::vector<Line>{L(a, Field::kTag, "+tax")}, &ids).ok());
  ASSERT_EQ(ids, (std::vector<std::uint16_t>{2}));
  folder_.reset();
  std::unique_ptr<Folder> plain;
  ASSERT_TRUE(Folder::Open(dir_.path("F.ORV"), &plain, {.access = FolderAccess::kRead}).ok());
  ASSERT_EQ(plain->docs().size(), 2u);
  const DOC& cat = plain->docs()[1];
  // Eight characters of name, three of extension and a blank, with no dot between.
  EXPECT_EQ(cat.cOldFileName, "_CATALOGTXT ");
  EXPECT_EQ(cat.zsFrom, "Orvane");
  const std::string text = ReadStoredRange(ReaderOf(*plain), cat, 0, cat.ulByteCount);
  EXPECT_EQ(text.substr(0, text.find('\n')), kFirstLine);
  EXPECT_NE(text.find("\n1 "), std::string::npos);
  EXPECT_NE(text.find(" tag: +tax\n"), std::string::npos);
  EXPECT_TRUE(ReadCatalogue(plain->docs(), ReaderOf(*plain)).IsCatalogue(2));
}

// Only the program's own catalogues count, and only lines that name a
// document of the folder by its ID and bytes.
TEST_F(CatalogueFolderTest, IgnoredLinesAndDocumentsAreNoted) {
  const std::uint16_t a = Add("a.txt", "first");
  // Each folder below holds the same document under the same ID, so this line would count there if
  // its catalogue were accepted.
  const std::string good = LineText(L(a, Field::kTag, "+tax")) + "\n";
  Line other = L(a, Field::kTag, "+other");
  // One flipped bit: the ID still names a document, but the hash no longer matches it.
  other.hash[0] ^= 1;
  Line missing = L(a, Field::kTag, "+missing");
  missing.id = 99;
  struct Case {
    std::string text;
    std::string from;
    std::string note;  // words the one note holds
  };
  const Case cases[] = {
      {std::string(kFirstLine) + "\n" + LineText(other) + "\n", "Orvane", "other bytes"},
      {std::string(kFirstLine) + "\n" + LineText(missing) + "\n", "Orvane", "not in the folder"},
      {std::string(kFirstLine) + "\nrubbish\n", "Orvane", "line 2: no document ID"},
      {"Orvane catalogue 2\n" + good, "Orvane", "not its first line"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_TRUE(Folder::Create(dir.path("G.ORV"), &folder_).ok());
    Add("a.txt", "first");
    AddText(c.text, c.from);
    Catalogue cat = Read();
    EXPECT_EQ(cat.Find(a), nullptr) << c.text;
    ASSERT_EQ(cat.notes().size(), 1u) << c.text;
    EXPECT_NE(cat.notes()[0].find(c.note), std::string::npos) << cat.notes()[0];
  }
  // From another program: an ordinary document, without a note.
  TempDir dir;
  ASSERT_TRUE(Folder::Create(dir.path("H.ORV"), &folder_).ok());
  Add("a.txt", "first");
  // First line and tag line are both good; the sender alone decides that this is no catalogue.
  AddText(std::string(kFirstLine) + "\n" + good, "Someone");
  EXPECT_EQ(Read().catalogue_count(), 0u);
  EXPECT_TRUE(Read().notes().empty());
}

TEST_F(CatalogueFolderTest, AUsersFileNeverTakesTheCatalogueName) {
  const std::uint16_t a = Add("_CATALOG.TXT", std::string(kFirstLine) + "\n");
  // Without stored_name set, the store turns the leading '_' into '-', which keeps the reserved
  // name for the program.
  EXPECT_EQ(Doc(a).cOldFileName, "-CATALOGTXT ");
  EXPECT_FALSE(IsCatalogueEntry(Doc(a)));
}

TEST_F(CatalogueFolderTest, ACatalogueOverItsBoundIsNotRead) {
  const std::uint16_t a = Add("a.txt", "first");
  std::string text = std::string(kFirstLine) + "\n" + LineText(L(a, Field::kTag, "+tax")) + "\n";
  // One byte over the bound. The valid tag line still stands at the front, yet nothing is taken
  // from it: the catalogue is refused whole.
  text.resize(kMaxCatalogueBytes + 1, '#');
  AddText(text);
  Catalogue cat = Read();
  EXPECT_EQ(cat.Find(a), nullptr);
  ASSERT_EQ(cat.notes().size(), 1u);
  EXPECT_NE(cat.notes()[0].find("bounds"), std::string::npos);
}

// Salvage gives documents new IDs: a line follows its document to its new
// ID, and is ignored where another document now has the old one.
TEST_F(CatalogueFolderTest, LinesFollowTheirDocumentToItsNewId) {
  const std::uint16_t a = Add("a.txt", "first"), b = Add("b.txt", "second");
  ASSERT_TRUE(WriteCatalogue(*folder_, std::vector<Line>{L(b, Field::kTag, "+tax")}).ok());
  ReadOptions moved;
  // Sends b's ID 2 to a's ID 1 and any other to 0, which no document has. The line for b is then
  // checked against a's bytes and fails.
  moved.id_now = [&](std::uint16_t id) { return id == b ? a : std::uint16_t{0}; };
  Catalogue cat = ReadCatalogue(folder_->docs(), ReaderOf(*folder_), moved);
  EXPECT_EQ(cat.Find(a), nullptr);  // a's bytes are not b's
  EXPECT_EQ(cat.notes().size(), 1u);
}

// Takes the ID and hash from a line already made for the document and replaces the field and
// value.
Line FetchedLine(const Line& of, const Fetched& fetched) {
  Line line = of;
  line.field = Field::kFetched;
  line.value = FetchedValue(fetched);
  return line;
}

// Fetched lines: each (mailbox, UIDVALIDITY, UID) once per document, in
// the order recorded, read only when asked for, and only where the ID and
// hash name the document; the last one is found without the check.
TEST_F(CatalogueFolderTest, FetchedLinesAreReadWhenAskedFor) {
  const std::uint16_t a = Add("a.eml", "first"), b = Add("b.eml", "second");
  const Line of_a = L(a, Field::kNote, "x"), of_b = L(b, Field::kNote, "x");
  // inbox and renumbered differ in UIDVALIDITY and UID though the Message-ID is the same, and
  // other differs from inbox in the mailbox's scheme; all three must count as separate messages.
  const Fetched inbox{"imaps://jo@h/INBOX", 7, 1, "<a@h>"},
      renumbered{"imaps://jo@h/INBOX", 9, 4, "<a@h>"}, other{"imap://jo@h/INBOX", 7, 1, ""},
      missing{"imaps://jo@h/INBOX", 7, 3, ""};
  Line wrong = FetchedLine(of_b, missing);
  wrong.hash[0] ^= 1;
  Line malformed = FetchedLine(of_b, missing);
  malformed.value = "imaps://jo@h/INBOX 7";
  ASSERT_TRUE(WriteCatalogue(*folder_,
                             std::vector<Line>{
                                 FetchedLine(of_a, inbox),
                                 FetchedLine(of_b, {"imaps://jo@h/INBOX", 7, 2, "<b@h>"}), wrong,
                                 malformed})
                  .ok());
  // inbox is recorded a second time here and must not appear twice, nor move behind renumbered.
  ASSERT_TRUE(WriteCatalogue(*folder_,
                             std::vector<Line>{FetchedLine(of_a, renumbered),
                                               FetchedLine(of_a, inbox), FetchedLine(of_a, other)})
                  .ok());
  Catalogue plain = Read();
  // Without the option, fetched lines are passed over unchecked, so the two faulty ones leave no
  // note either, while both catalogues still count.
  EXPECT_TRUE(plain.all().empty());
  EXPECT_TRUE(plain.notes().empty());
  EXPECT_EQ(plain.catalogue_count(), 2u);

  Catalogue cat = ReadCatalogue(folder_->docs(), ReaderOf(*folder_), {.fetched = true});
  ASSERT_NE(cat.Find(a), nullptr);
  EXPECT_EQ(cat.Find(a)->fetched, (std::vector<Fetched>{inbox, renumbered, other}));
  ASSERT_NE(cat.Find(b), nullptr);
  ASSERT_EQ(cat.Find(b)->fetched.size(), 1u);
  EXPECT_EQ(cat.Find(b)->fetched[0].uid, 2u);
  ASSERT_EQ(cat.notes().size(), 2u);
  EXPECT_NE(cat.notes()[0].find("line 6: not a fetched message"), std::string::npos)
      << cat.notes()[0];
  EXPECT_NE(cat.notes()[1].find("other bytes"), std::string::npos) << cat.notes()[1];

  // The lines of the facts read back as the same facts.
  std::vector<Line> again = LinesOfFacts(a, of_a.hash, *cat.Find(a));
  // The folder now holds these messages again in a third catalogue, and the list still names each
  // once.
  ASSERT_TRUE(WriteCatalogue(*folder_, again).ok());
  EXPECT_EQ(ReadCatalogue(folder_->docs(), ReaderOf(*folder_), {.fetched = true}).Find(a)->fetched,
            cat.Find(a)->fetched);

  Fetched last;
  ASSERT_TRUE(LastFetched(folder_->docs(), ReaderOf(*folder_), &last));
  EXPECT_EQ(last, other);
  TempDir dir;
  ASSERT_TRUE(Folder::Create(dir.path("G.ORV"), &folder_).ok());
  Add("a.eml", "first");
  EXPECT_FALSE(LastFetched(folder_->docs(), ReaderOf(*folder_), &last));
}

// The catalogue of an addition goes in the same batch as the documents
// it names, by the IDs they get there.
TEST_F(CatalogueFolderTest, PendingCataloguesGoInTheDocumentsOwnBatch) {
  Add("a.txt", "first");
  std::vector<PendingDocument> batch(2);
  batch[0].path = dir_.Write("m1.eml", "one");
  batch[1].path = dir_.Write("m2.eml", "two");
  for (PendingDocument& d : batch) d.day = {1, 2, 126};
  std::vector<Line> lines;
  for (std::uint16_t i = 0; i < 2; ++i) {
    Line line;
    // The ID the document will get: last_id() is 1, so the two get 2 and 3. This holds as long as
    // nothing else is added before the batch.
    line.id = static_cast<std::uint16_t>(folder_->last_id() + 1 + i);
    line.hash = Sha256Of(i == 0 ? "one" : "two");
    line.field = Field::kFetched;
    line.value = FetchedValue({"imaps://jo@h/INBOX", 7, i + 1u, ""});
    lines.push_back(line);
  }
  // The catalogue is put behind the documents, so their predicted IDs hold and it gets 4 itself.
  ASSERT_TRUE(PendingCatalogues(lines, dir_.path(), &batch).ok());
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[2].stored_name, kProgramStoredName);
  std::vector<Status> results;
  ASSERT_TRUE(folder_->AddDocuments(batch, &results).ok());
  Catalogue cat = ReadCatalogue(folder_->docs(), ReaderOf(*folder_), {.fetched = true});
  EXPECT_TRUE(cat.notes().empty());
  EXPECT_TRUE(cat.IsCatalogue(4));
  for (std::uint16_t id : {2, 3}) {
    ASSERT_NE(cat.Find(id), nullptr) << id;
    EXPECT_EQ(cat.Find(id)->fetched[0].uid, id - 1u);
  }
  EXPECT_TRUE(PendingCatalogues({}, dir_.path(), &batch).ok());
  EXPECT_EQ(batch.size(), 3u);
}

// After a salvage that renumbered its documents, a new catalogue names
// each by its new ID: names, tags, notes and fetched messages alike. A
// document that kept its ID keeps its lines as they stand, once.
TEST_F(CatalogueFolderTest, SalvageWritesTheFactsAgainUnderTheNewIds) {
  // The saved folder: the old document 1 kept its ID, the old 2 was lost,
  // the old 3 is now 2, and the old catalogue (4, now 3), copied, names
  // them by their old IDs.
  const std::uint16_t kept = Add("a.eml", "first"), now_2 = Add("c.eml", "third");
  Line line = L(now_2, Field::kTag, "+tax");
  // The hash is that of the document's bytes, which a new ID does not change; the old ID 3 is put
  // in place of 2.
  line.id = 3;
  const Fetched fetched{"imaps://jo@h/INBOX", 7, 3, "<c@h>"};
  Line lost = FetchedLine(line, {"imaps://jo@h/INBOX", 7, 2, "<b@h>"});
  lost.id = 2;
  // ID 2 now belongs to the old document 3, so in a plain read this hash is what keeps the lost
  // document's message from being given to it.
  lost.hash = Sha256Of("second");
  const Line note = L(kept, Field::kNote, "paid");
  AddText(CatalogueText(std::vector<Line>{line, FetchedLine(line, fetched), lost, note}));
  auto id_now = [](std::uint16_t id) {
    return static_cast<std::uint16_t>(id == 1 ? 1 : id == 3 ? 2 : id == 4 ? 3 : 0);
  };
  std::size_t written = 0;
  ASSERT_TRUE(CatalogueAfterSalvage(*folder_, id_now, &written).ok());
  // The tag and the fetched message of the renumbered document. The lost document's line is
  // dropped, and the note of document 1 still matches as it stands.
  EXPECT_EQ(written, 2u);
  // Read without id_now: the old lines under IDs 3 and 2 do not match those documents' bytes, so
  // the facts must come from the new catalogue.
  Catalogue cat = ReadCatalogue(folder_->docs(), ReaderOf(*folder_), {.fetched = true});
  ASSERT_NE(cat.Find(now_2), nullptr);
  EXPECT_EQ(cat.Find(now_2)->tags, (std::vector<std::string>{"tax"}));
  EXPECT_EQ(cat.Find(now_2)->fetched, (std::vector<Fetched>{fetched}));
  ASSERT_NE(cat.Find(kept), nullptr);
  // Notes add up, so writing this one again would give "paid" twice.
  EXPECT_EQ(cat.Find(kept)->notes, (std::vector<std::string>{"paid"}));
  EXPECT_EQ(cat.catalogue_count(), 2u);
}

TEST_F(CatalogueFolderTest, ManyLinesMakeMoreThanOneCatalogue) {
  const std::uint16_t a = Add("a.txt", "first");
  const Line note = L(a, Field::kNote, std::string(4000, 'n'));
  // A quarter of kMaxCatalogueBytes in notes of 4000 bytes, and ten more, which must come out as
  // two catalogues.
  std::vector<Line> lines(kMaxCatalogueBytes / 4 / 4000 + 10, note);
  std::vector<std::uint16_t> ids;
  ASSERT_TRUE(WriteCatalogue(*folder_, lines, &ids).ok());
  EXPECT_EQ(ids.size(), 2u);
  // Equal notes are all kept, unlike repeated fetched messages, and the count takes in both
  // catalogues.
  EXPECT_EQ(Read().Find(a)->notes.size(), lines.size());
}

}  // namespace
}  // namespace orv::catalogue
