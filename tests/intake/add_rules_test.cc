// The details form's rules: what it shows at its start, what it keeps of
// its fields and date, and which paths it refuses.
#include "intake/add_rules.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>

#include "foundation/dates.h"
#include "foundation/settings.h"
#include "intake/date_text.h"
#include "store/chain.h"
#include "store/folder_format.h"
#include "base/text_codec.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::Le16;
using test::Le32;

// Sets a file's modification time to noon, local time, of the given day.
void SetFileDay(const std::string& path, int year, int month, int day) {
  // tm counts years from 1900 and months from 0, so 15 March 1992 goes in as 92, 2, 15. With
  // tm_isdst at -1, mktime works out itself whether summer time applies on that day.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  utimbuf times{std::mktime(&tm), std::mktime(&tm)};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// A version 1 DOC file whose summary table gives title, subject, author.
std::string DocV1(const std::string& title, const std::string& subject, const std::string& author) {
  // The table is appended right behind 400 zero bytes, so it begins at offset 400, the value that
  // the pointer at 268 must hold. A change to one number needs the other changed too.
  std::string bytes(400, '\0');
  bytes.replace(0, 2, Le16(0xA59B));
  bytes.replace(268, 4, Le32(400));
  // The length goes in front as a single byte, so this serves short strings only.
  auto str = [](const std::string& s) { return char(s.size()) + s; };
  // The reader goes by position: two bytes, two strings to skip, title, subject, two more to skip,
  // author. The fillers s1, s2, k and c keep the author in its place.
  return bytes + "\x01\x02" + str("s1") + str("s2") + str(title) + str(subject) + str("k") +
         str("c") + str(author);
}

class AddStartTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_).ok()); }
  // The folder's one document gets ID `id`; the header says the same.
  void SetLastId(std::uint16_t id) {
    // Only the first call adds a document; later calls in the same test renumber that one, so the
    // folder keeps a single entry.
    if (folder_->docs().empty()) {
      ASSERT_TRUE(folder_->AddDocument({.path = dir_.Write("ONE.TXT", "1")}).ok());
    }
    // The folder is closed before its file is patched and opened again afterwards, so the object
    // under test reads the new ID from the file and holds nothing from before.
    folder_.reset();
    test::SetBytes(dir_.path("F.ORV"), EntryOffset(kHeaderSize, 0), Le16(id));
    test::SetBytes(dir_.path("F.ORV"), kLastIdOffset, Le16(id));
    ASSERT_TRUE(Folder::Open(dir_.path("F.ORV"), &folder_).ok());
  }

  // Members are destroyed in reverse order, so the folder declared below is gone before the
  // directory that holds its file.
  test::TempDir dir_;
  std::unique_ptr<Folder> folder_;
};

TEST_F(AddStartTest, TheIdFollowsTheLastOneIn16Bits) {
  struct Case {
    std::uint16_t last, queued;
    const char* shown;
  };
  std::string file = dir_.Write("L.TXT", "x");
  // The number shown is last + queued + 1 in 16 bits: 41 + 2 + 1 gives 44, while 65535 + 1 wraps
  // round to 0.
  for (Case c : {Case{41, 0, "42"}, Case{65535, 0, "0"}, Case{41, 2, "44"}}) {
    SetLastId(c.last);
    AddDetailStart start;
    ASSERT_TRUE(StartAddDetail(*folder_, c.queued, file, false, &start).ok());
    EXPECT_EQ(start.id_text, c.shown) << c.last << "+" << c.queued;
  }
}

TEST_F(AddStartTest, WhatTheFileGivesAndWhetherTheFormShows) {
  struct Case {
    const char* name;
    std::string bytes;
    // Only a double click can make the form accept itself at once, and in these rows it does so
    // for the DOC file and the message but not for the plain letter.
    bool click_dbl;
    bool at_once;
    std::string to;  // as read, before the form cuts it
  };
  const std::string letter = "To: J. Jones\r\nFrom: A. Smith\r\nSubject: Offer\r\n";
  // A value found in a text or message is filled up with spaces to 20 bytes: 8 + 12 here, 3 + 17
  // for Bob below. A DOC title stays unpadded.
  const std::string padded_to = "J. Jones" + std::string(12, ' ');
  for (const Case& c :
       {Case{"LETTER.TXT", letter, true, false, padded_to},
        Case{"LETTER.TXT", letter, false, false, padded_to},
        Case{"REPORT.DOC", DocV1("Board", "Budget", "Ann"), true, true, "Board"},
        Case{"REPORT.DOC", DocV1("Board", "Budget", "Ann"), false, false, "Board"},
        Case{"MAIL.MHS", "\x03\nTo: Bob\r\n", true, true, "Bob" + std::string(17, ' ')}}) {
    std::string path = dir_.Write(c.name, c.bytes);
    // This must follow the write, which would otherwise leave the current time as the file's date.
    SetFileDay(path, 1992, 3, 15);
    AddDetailStart start;
    ASSERT_TRUE(StartAddDetail(*folder_, 0, path, c.click_dbl, &start).ok());
    SCOPED_TRACE(std::string(c.name) + (c.click_dbl ? " double click" : ""));
    EXPECT_EQ(start.accept_at_once, c.at_once);
    EXPECT_EQ(start.full_path, path);
    EXPECT_EQ(start.info.to, c.to);
    EXPECT_EQ(start.size_text, std::to_string(c.bytes.size()));
    ASSERT_TRUE(start.dated);
    EXPECT_EQ(FormatDateText(start.day), "3/15/1992");
  }
  std::string y2001 = dir_.Write("NEW.TXT", "x");
  // A year past 1999 must also come out in full, as 2001 and not as 101 or 01.
  SetFileDay(y2001, 2001, 1, 5);
  AddDetailStart start;
  ASSERT_TRUE(StartAddDetail(*folder_, 0, y2001, false, &start).ok());
  EXPECT_EQ(FormatDateText(start.day), "1/5/2001");
}

// A file that cannot be opened shows nothing; after a double click the
// form still accepts itself and the addition reports the file.
TEST_F(AddStartTest, AMissingFileShowsNothing) {
  AddDetailStart start;
  // The call itself still succeeds; the missing file shows only in the fields it leaves empty.
  ASSERT_TRUE(StartAddDetail(*folder_, 0, dir_.path("GONE.TXT"), true, &start).ok());
  EXPECT_FALSE(start.info.opened);
  EXPECT_TRUE(start.size_text.empty());
  EXPECT_FALSE(start.dated);
  EXPECT_TRUE(start.accept_at_once);
  EXPECT_EQ(start.id_text, "1");
}

// The date is checked: a real month and day, and a year a folder can hold,
// written in full, with two digits, as years since 1900, in ISO 8601 or
// left out (this year); an empty date is no date.
TEST(AddDate, OnlyARealDateIsTaken) {
  // The rows without a year expect the current one, so their result is worked out when the test
  // runs.
  const std::int16_t now = static_cast<std::int16_t>(ThisStoredYear());
  struct Case {
    const char* text;
    // Two-digit years turn at 69: 68 is taken as 1968 + 100, stored as 168, while 69 stays 69. The
    // highest year is 2155, stored as 255.
    std::int16_t m, d, y;  // years since 1900; m 0 when refused, -1 for no date
  } cases[] = {
      {"2026-12-24", 12, 24, 126}, {" 1900-01-05 ", 1, 5, 0},  {"2026-2-29", 0, 0, 0},
      {"26-12-24", 0, 0, 0},       {"2026-12", 0, 0, 0},       {"2026-12-24-1", 0, 0, 0},
      {"12/24", 12, 24, now},      {" 3 / 15 ", 3, 15, now},   {"13/24", 0, 0, 0},
      {"", -1, 0, 0},              {"   ", -1, 0, 0},
      {"3/15/1992", 3, 15, 92},  {"3/15/92", 3, 15, 92}, {" 3 / 15 / 92 ", 3, 15, 92},
      {"1/5/01", 1, 5, 101},     {"1/5/68", 1, 5, 168},  {"1/5/69", 1, 5, 69},
      {"1/5/126", 1, 5, 126},    {"1/5/1900", 1, 5, 0},  {"12/31/2155", 12, 31, 255},
      {"2/29/2000", 2, 29, 100}, {"2/29/1900", 0, 0, 0}, {"2/29/1991", 0, 0, 0},
      {"4/31/1992", 0, 0, 0},    {"13/1/1992", 0, 0, 0}, {"0/0/0", 0, 0, 0},
      {"1/1/2156", 0, 0, 0},     {"1/1/1899", 0, 0, 0},  {"1/1/256", 0, 0, 0},
      {"1/1/099", 0, 0, 0},
      {"next tuesday", 0, 0, 0}, {"3/15/92/1", 0, 0, 0}, {"-3/15/92", 0, 0, 0},
  };
  for (const Case& c : cases) {
    PendingDocument doc;
    // The day starts as a real date that no row expects, so a call that leaves it untouched cannot
    // pass for an accepted or an empty date.
    doc.day = {1, 1, 1};
    Status s = AcceptAddDetail({}, {c.text, "", "", ""}, 0, &doc);
    if (c.m == -1) {
      ASSERT_TRUE(s.ok()) << s.message();
      EXPECT_TRUE(IsNoDate(doc.day.m, doc.day.d, doc.day.y));
      continue;
    }
    if (c.m == 0) {
      // The message quotes the text as typed, so the user sees which entry was refused.
      EXPECT_EQ(s.message(), std::string("?Bad date - ") + c.text +
                                 ". Write month/day/year, for example 3/15/1992.");
      continue;
    }
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.message();
    EXPECT_EQ(doc.day.m, c.m) << c.text;
    EXPECT_EQ(doc.day.d, c.d) << c.text;
    EXPECT_EQ(doc.day.y, c.y) << c.text;
  }
}

TEST(AddFields, AtMost19And39BytesCutAtACharacter) {
  struct Case {
    const char* name;
    std::string read, typed;
    // The field's full width; one byte less is kept, so 20 gives 19 and 40 gives 39.
    std::size_t width;
    std::string kept;
  };
  // Followed by a two-byte character this makes 20 bytes. A cut at 19 would split that character,
  // so only the 18 letters are kept.
  const std::string a18(18, 'a');
  // The literal is split after \xE4 because the f of "fin" is a hex digit and would be read as
  // part of the escape.
  const std::string cp1252 =
      "M\xFCller, Gr\xE4"
      "fin" +
      std::string(6, ' ');  // 20 bytes
  for (const Case& c :
       {Case{"twenty typed", "", "ABCDEFGHIJKLMNOPQRST", kToWidth, "ABCDEFGHIJKLMNOPQRS"},
        Case{"no half character", "", a18 + "\xC3\xA9", kToWidth, a18},
        Case{"typed is UTF-8", "", "M\xC3\xBCller", kFromWidth, "M\xC3\xBCller"},
        Case{"an untouched field keeps the file's bytes", cp1252, DisplayText(cp1252), kToWidth,
             cp1252.substr(0, 19)},
        Case{"a changed field is typed text", "Smith" + std::string(15, ' '), "Jones", kToWidth,
             "Jones"},
        Case{"subject", "", std::string(45, 's'), kSubjectWidth, std::string(39, 's')}}) {
    // The typed text is compared with the displayed form of what was read. If they are equal, the
    // file's own bytes are kept, here Windows-1252, and not their UTF-8 form; otherwise the typed
    // text counts.
    EXPECT_EQ(KeptField(c.read, c.typed, c.width), c.kept) << c.name;
  }
}

TEST(AddSettings, TheBitsTheDocumentGoesInWith) {
  struct Case {
    std::uint16_t settings;
    bool external, delete_source;
  };
  // With every bit set, external wins: the source is not deleted, although the delete bit is set
  // as well.
  for (Case c : {Case{0, false, false}, Case{settings::kDeleteAdded, false, true},
                 Case{settings::kExternal, true, false}, Case{0xFFFF, true, false}}) {
    PendingDocument doc;
    ASSERT_TRUE(AcceptAddDetail({}, {"3/15/1992", "", "", ""}, c.settings, &doc).ok());
    EXPECT_EQ(doc.external, c.external) << c.settings;
    EXPECT_EQ(doc.delete_source, c.delete_source) << c.settings;
  }
}

TEST(AddPath, TheFullPathAndThePathsRefused) {
  EXPECT_EQ(AddFullPath("/home/ann", "LETTER.TXT"), "/home/ann/LETTER.TXT");
  // The root already ends in a slash, so no second one may be added.
  EXPECT_EQ(AddFullPath("/", "LETTER.TXT"), "/LETTER.TXT");
  EXPECT_EQ(AddFullPath("", "/media/USB/A.DOC"), "/media/USB/A.DOC");
  // A path that is already absolute ignores the current directory.
  EXPECT_EQ(AddFullPath("/home/ann", "/media/USB/A.DOC"), "/media/USB/A.DOC");

  // A single name may have 255 bytes; one more is refused. The message then shortens the path to
  // its first 60 bytes, "/home/ann/" and 50 n, then three dots and its last 60.
  EXPECT_TRUE(CheckAddPath("/home/ann/" + std::string(255, 'n')).ok());
  EXPECT_EQ(CheckAddPath("/home/ann/" + std::string(256, 'n')).message(),
            "?Path too long - /home/ann/" + std::string(50, 'n') + "..." + std::string(60, 'n'));
  // Each turn adds 101 bytes, so the loop stops at 41 * 101 = 4141. The names of 100 bytes are
  // within their own limit, so it is the total length that is refused.
  std::string deep;
  while (deep.size() < 4096) deep += "/" + std::string(100, 'd');
  EXPECT_EQ(CheckAddPath(deep).code(), Status::Code::kInvalidArgument);
  // The lengths 8 and 27 are given because the text holds a NUL byte, at which a plain literal
  // would end. The message must carry the whole path, the b behind the NUL included.
  EXPECT_EQ(CheckAddPath(std::string("/tmp/a\0b", 8)).message(),
            std::string("?Path not usable - /tmp/a\0b", 27));
  EXPECT_EQ(CheckAddPath("").message(), "?Path not usable - ");
}

}  // namespace
}  // namespace orv
