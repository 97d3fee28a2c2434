// Find over a small document list whose stored bytes live in memory.
#include "retrieval/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "store/folder_format.h"
#include "support/memory_folder.h"

namespace orv {
namespace {

using settings::kMatchCase;
using settings::kSearchIndex;
using settings::kSearchText;
// Checks which documents Find reports, in what order and with what status, for a search text and a
// set of option bits. Hits gathers the reported indexes, which the tests compare with positions in
// a MemoryFolder's list. FindTest fills that list anew for each test, so the expected numbers
// depend on the order of its Add calls. Further tests cover a mail's decoded text, reads that fail
// or come up short, and the cutting of overlong search texts.
constexpr std::uint16_t kBoth = kSearchIndex | kSearchText;

// A document list and the file bytes it points into.
using test::MemoryFolder;

// Tests that expect a failure pass status and judge it themselves; without it, a failed Find fails
// the test here. Hits reported before a failure are returned either way.
std::vector<std::size_t> Hits(const DocList& docs, const ReadAtFn& read, std::string_view text,
                              std::uint16_t options, unsigned threads = 1,
                              Status* status = nullptr) {
  std::vector<std::size_t> hits;
  Status s = Find(docs, read, {text, options, threads}, [&](std::size_t i) { hits.push_back(i); });
  if (status != nullptr)
    *status = s;
  else
    EXPECT_TRUE(s.ok()) << s.message();
  return hits;
}

// 600 characters in one line, "CROSSING" at characters 253-260 (from 1).
std::string LongLine() {
  std::string line(600, '-');
  // Eight letters replace eight dashes, so the line keeps its 600 characters, 252 + 8 + 340, as
  // the whole-line case spells them out.
  line.replace(252, 8, "CROSSING");
  return line;
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Add("LETTER.TXT", "Dear Mr Brown,\r\nthe order.\r\n", "Smith", "Jones", "Invoice");  // 0
    f.Add("TABS.TXT",
          "a\tb\r\nc\rd\r\n\x01"
          "ef\n");                                                              // 1
    f.Add("LONG.TXT", "intro\n" + LongLine());                                  // 2
    f.Add("AWAY.TXT", "Brown in the stored record", "", "", "Kept on a disk");  // 3, external
    // Add has already put the bytes in the folder, so this record points at readable text that a
    // search must still pass by.
    f.docs[3].wDocStatus = kStatusExternal;
    f.Add("EMPTY.TXT", "");            // 4
    // The scan drops all three bytes, so this document has a size but no text: an empty search
    // text finds it in the index and not by content.
    f.Add("CONTROL.BIN", "\r\t\x02");  // 5
    // The name stands here in UTF-8 and again with the single Windows-1252 byte FC. The literal is
    // split after \x9F because the e that follows is a hex digit and would be read into the
    // escape.
    f.Add("NAMES.TXT",
          "from M\xC3\xBCller\nand M\xFCller, "
          "Gr\xC3\xBC\xC3\x9F"
          "e\nlast line without LF: Orvane Index",
          "M\xC3\xBCller");  // 6
    // Decomposed (café, ありがとう, as some mail programs send them) and composed.
    f.Add("NFD.TXT",
          "cafe\xCC\x81 \xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8B\xE3\x82\x99\xE3\x81\xA8"
          "\xE3\x81\x86");  // 7
    f.Add("NFC.TXT", "CAF\xC3\x89 \xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8\xE3\x81\x86",
          "", "", "Caf\xC3\xA9");  // 8
  }
  MemoryFolder f;
};

TEST_F(FindTest, Cases) {
  struct Case {
    const char* what;
    std::string text;
    std::uint16_t options;
    std::vector<std::size_t> hits;
  };
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // Several texts are near misses: "brown,the" would match document 0 if its line feed were
  // dropped like the carriage return before it. The text "in" mixes the sources, matching the
  // subject Invoice of 0, the text of 2 and 6 and the stored name of 5, and the hits must still
  // come in list order.
  const Case cases[] = {
      {"neither option finds nothing", "smith", 0, {}},
      {"neither option, empty text", "", 0, {}},
      {"empty text: every document by its stored name", "", kSearchIndex, all},
      {"empty text in stored text: not external, empty or control-only",
       "",
       kSearchText,
       {0, 1, 2, 6, 7, 8}},
      {"index without case", "SMITH", kSearchIndex, {0}},
      {"index with case, wrong case", "SMITH", kSearchIndex | kMatchCase, {}},
      {"index with case, right case", "Smith", kSearchIndex | kMatchCase, {0}},
      {"stored name without dot", "letter", kSearchIndex, {0}},
      {"stored name with dot is not the stored form", "letter.txt", kBoth, {}},
      {"stored name in its blank-padded form", "letter  txt", kSearchIndex, {0}},
      {"from field", "jones", kSearchIndex, {0}},
      {"subject of an external document", "kept on", kBoth, {3}},
      {"text of an external document is not read", "stored record", kBoth, {}},
      {"text only, not the index", "invoice", kSearchText, {}},
      {"text without case", "BROWN", kSearchText, {0}},
      {"text with case", "brown", kSearchText | kMatchCase, {}},
      {"tab dropped", "ab", kSearchText, {1}},
      {"carriage return dropped", "cd", kSearchText, {1}},
      {"other control byte dropped", "ef", kSearchText, {1}},
      {"a tab in the search text never finds text", "a\tb", kSearchText, {}},
      {"a line feed ends a line", "brown,the", kSearchText, {}},
      {"a text crossing character 255 of a long line", "crossing", kSearchText, {2}},
      {"the whole long line",
       std::string(252, '-') + "CROSSING" + std::string(340, '-'),
       kSearchText | kMatchCase,
       {2}},
      {"the last line without a line feed", "orvane index", kSearchText, {6}},
      {"UTF-8 name in index and text alike", "m\xC3\xBCller", kBoth, {6}},
      {"UTF-8 name in text", "from m\xC3\xBCller", kSearchText, {6}},
      {"Windows-1252 name kept in text", "and m\xFCller", kSearchText, {6}},
      {"Windows-1252 name found by UTF-8", "and M\xC3\x9CLLER", kSearchText, {6}},
      {"UTF-8 field found by Windows-1252", "M\xDCLLER", kSearchIndex, {6}},
      {"a substring inside a word", "\xC3\xBCll", kBoth, {6}},
      {"letters above 127 fold as Unicode folds them",
       "GR\xC3\x9C\xC3\x9F"
       "E",
       kSearchText,
       {6}},
      {"hits in list order whatever made them", "in", kBoth, {0, 2, 5, 6}},
      {"decomposed text found by composed", "caf\xC3\xA9", kSearchText, {7, 8}},
      {"composed text found by decomposed", "CAFE\xCC\x81", kSearchText, {7, 8}},
      {"composed, matching case", "caf\xC3\xA9", kSearchText | kMatchCase, {7}},
      {"a subject composed alike", "cafe\xCC\x81", kSearchIndex, {8}},
      {"the letter without its mark is another", "cafe ", kSearchText, {}},
      {"kana decomposed and composed",
       "\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8",
       kSearchText,
       {7, 8}},
      {"kana found by decomposed",
       "\xE3\x81\x8B\xE3\x82\x99\xE3\x81\xA8",
       kSearchText | kMatchCase,
       {7, 8}},
      {"\xE3\x81\x8B is not \xE3\x81\x8C", "\xE3\x82\x8A\xE3\x81\x8B", kSearchText, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hits(f.docs, f.Reader(), c.text, c.options), c.hits) << c.what;
    // Three threads must report the same hits in the same order as one.
    EXPECT_EQ(Hits(f.docs, f.Reader(), c.text, c.options, 3), c.hits) << c.what << " (threads)";
  }
}

// A mail is searched in the text its reader decodes, to its last byte.
TEST(FindDecodedTest, TheLastWordsOfADecodedTextAreFound) {
  MemoryFolder f;
  f.Add("LAST.EML",
        "From: Anna <a@example.org>\r\nTo: Bo <b@example.org>\r\nSubject: Ends\r\n"
        "Date: Mon, 2 Mar 2026 10:00:00 +0000\r\nMessage-ID: <last@example.org>\r\n"
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "U2lnbmVkIGJ5IHRoZSBjYXJwZW50ZXI=\r\n");  // "Signed by the carpenter"
  // The stored body is base64, so "carpenter" can match only once it is decoded, and as the last
  // word it would be lost if the end were cut off.
  for (const char* word : {"signed", "carpenter", "the carpenter", "r"})
    EXPECT_EQ(Hits(f.docs, f.Reader(), word, kSearchText), std::vector<std::size_t>{0}) << word;
}

TEST_F(FindTest, ReadFailureStopsAfterTheHitsBeforeIt) {
  ReadAtFn failing = [this](std::uint64_t offset, Bytes dst, std::size_t* got) {
    if (offset == f.docs[2].lpPointer) return Status::IOError("read failed: Input/output error");
    return f.Reader()(offset, dst, got);
  };
  Status s;
  EXPECT_EQ(Hits(f.docs, failing, "", kSearchText, 1, &s), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(s.message(), "?Search: reading document 3 failed: read failed: Input/output error");
  // With several threads, later documents may be read before the failure is known, yet their hits
  // must not be reported.
  EXPECT_EQ(Hits(f.docs, failing, "", kSearchText, 4, &s), (std::vector<std::size_t>{0, 1}));
  EXPECT_FALSE(s.ok());

  MemoryFolder cut = f;
  cut.docs[6].ulByteCount = 1000000;  // runs past the end of the file
  // Documents 3, 4 and 5 do not match an empty text, so 2 is the last hit before the failure.
  // Document 6 begins with text that would match, but coming up short makes it an error and not a
  // hit; the message counts from 1 and calls it 7.
  EXPECT_EQ(Hits(cut.docs, cut.Reader(), "", kSearchText, 1, &s),
            (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(s.message(),
            "?Search: the stored text of document 7 ends before its size of 1000000 bytes");
}

TEST(CutSearchText, KeepsAtMost119Characters) {
  EXPECT_EQ(CutSearchText(std::string(200, 'a')), std::string(119, 'a'));
  EXPECT_EQ(CutSearchText("short"), "short");
  std::string umlauts;
  for (int i = 0; i < 130; ++i) umlauts += "\xC3\xBC";
  // The limit counts characters, not bytes: 130 two-byte letters are cut to 119, which is 238
  // bytes.
  EXPECT_EQ(CutSearchText(umlauts), umlauts.substr(0, 2 * 119));
  // A byte that is not valid UTF-8 counts as one character, so 119 characters are 119 bytes here.
  EXPECT_EQ(CutSearchText(std::string(130, '\xFC')), std::string(119, '\xFC'));
}

}  // namespace
}  // namespace orv
