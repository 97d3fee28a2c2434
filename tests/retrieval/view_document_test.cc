#include "foundation/selection.h"
#include "retrieval/view_document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "store/folder.h"

namespace orv {
namespace {

std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A word-processor file: identifier, text length at 52, text at 384.
std::string WordFile(std::uint16_t id, std::uint32_t length, const std::string& text) {
  std::string bytes(384, '\0');
  bytes[0] = char(id & 0xFF);
  bytes[1] = char(id >> 8);
  bytes.replace(52, 4, Le32(length));
  return bytes + text;
}

// A folder in a temporary directory, filled by the test. Documents kept
// on an external volume are on the volume ARCHIVE1 mounted at the
// directory itself.
class ViewFolder {
 public:
  ViewFolder() {
    FolderOptions options;
    root_ = QDir(dir_.path()).canonicalPath().toStdString();
    options.volumes = [this](const std::string&) {
      return std::optional<VolumeInfo>(VolumeInfo{"ARCHIVE1", root_});
    };
    Status s = Folder::Create(root_ + "/TEST.ORV", &folder_, options);
    EXPECT_TRUE(s.ok()) << s.message();
  }

  // Adds a file `name` (in `subdir`) holding `bytes`; returns its record.
  DOC Add(const std::string& name, const std::string& bytes, bool external = false,
          const std::string& subdir = {}) {
    std::string dir = subdir.empty() ? root_ : root_ + "/" + subdir;
    QDir().mkpath(QString::fromStdString(dir));
    PendingDocument doc;
    doc.path = dir + "/" + name;
    std::ofstream(doc.path, std::ios::binary) << bytes;
    doc.day = {1, 2, 92};
    doc.external = external;
    Status s = folder_->AddDocument(doc);
    EXPECT_TRUE(s.ok()) << s.message();
    return folder_->docs().back();
  }

  Folder& folder() { return *folder_; }

  std::vector<std::string> Lines(const DOC& doc, int limit = 56) {
    ViewLines lines;
    Status s = ViewDocumentLines(*folder_, doc, {limit, double(limit)}, CountCharacters, &lines);
    EXPECT_TRUE(s.ok()) << s.message();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(lines[i]);
    return out;
  }

 private:
  QTemporaryDir dir_;
  std::string root_;
  std::unique_ptr<Folder> folder_;
};

using Lines = std::vector<std::string>;

struct AreaCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(ViewDocumentTest, TextAreaOfPlainAndWordProcessorDocuments) {
  const std::string letter = "Dear Sir,\r\nThank you.\r\n";
  const AreaCase cases[] = {
      {"LETTER.TXT", letter, {"Dear Sir,", "Thank you."}},
      {"LETTER.DOC", WordFile(0xA5DB, 9, "Dear Sir,\rMore"), {"Dear Sir,"}},
      {"letter.doc", WordFile(0xA59B, 9, "Dear Sir,\rMore"), {"Dear Sir,"}},
      // Not a word-processor file, only named like one: shown whole.
      {"PLAIN.DOC", letter, {"Dear Sir,", "Thank you."}},
      {"NEGATIVE.DOC", WordFile(0xA5DB, 0xFFFFFFF0u, "Text"), {kViewDamagedLine}},
      {"SHORT.DOC", WordFile(0xA5DB, 5, "").substr(0, 200), {kViewDamagedLine}},
      {"ZERO.DOC", WordFile(0xA59B, 0, "Text"), {kViewDeletedLine}},
      {"EMPTY.TXT", "", {kViewDeletedLine}},
      // Older documents are Windows-1252, newer ones UTF-8.
      {"OLD.TXT", "M\xFCller \x80 5", {"M\xC3\xBCller \xE2\x82\xAC 5"}},
      {"NEW.TXT", "M\xC3\xBCller \xE2\x82\xAC 5", {"M\xC3\xBCller \xE2\x82\xAC 5"}},
      // A length past the stored bytes is cut to them (another
      // document follows it).
      {"LONG.DOC", WordFile(0xA5DB, 100000, "Short text"), {"Short text"}},
  };
  ViewFolder f;
  std::vector<DOC> docs;
  for (const AreaCase& c : cases) docs.push_back(f.Add(c.name, c.bytes));
  f.Add("NEXT.TXT", "Next document");  // what a read past the last one would show
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(f.Lines(docs[i]), cases[i].lines) << cases[i].name;
}

TEST(ViewDocumentTest, WordProcessorIdentifierCountsOnlyWithDocExtension) {
  ViewFolder f;
  const std::string bytes = WordFile(0xA5DB, 4, "Text");
  TextArea area;
  DOC txt = f.Add("LETTER.TXT", bytes);
  ASSERT_TRUE(FindTextArea(f.folder(), txt, &area).ok());
  EXPECT_EQ(area.start, txt.lpPointer);
  EXPECT_EQ(area.length, bytes.size());
  DOC doc = f.Add("LETTER.DoC", bytes);
  ASSERT_TRUE(FindTextArea(f.folder(), doc, &area).ok());
  EXPECT_EQ(area.start, doc.lpPointer + 384);
  EXPECT_EQ(area.length, 4u);
}

TEST(ViewDocumentTest, ExternalDocumentShowsItsVolumeRecord) {
  ViewFolder f;
  DOC doc = f.Add("LETTER.TXT", "never read", true, "LETTERS");
  EXPECT_EQ(f.Lines(doc), (Lines{kViewExternalLine, "ARCHIVE1\\LETTERS\\"}));
}

// A document larger than one read block, with UTF-8 sequences cut by the
// block ends, breaks as the same text read at once.
TEST(ViewDocumentTest, LargeDocumentReadInBlocks) {
  std::string text = "X";  // puts the first block's end inside a "\xC3\xBC"
  while (text.size() < (9u << 17))
    text +=
        "Gr\xC3\xBC\xC3\x9F"
        "e an Herrn M\xC3\xBCller, \r\n";
  ViewFolder f;
  DOC doc = f.Add("BIG.TXT", text);
  std::u32string chars;
  TextDecoder decoder;
  decoder.Decode(ConstBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                 &chars);
  decoder.Finish(&chars);
  ViewLines expected = BreakText(chars, {40, 40}, CountCharacters);
  Lines lines = f.Lines(doc, 40);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << i;
}

TEST(TextDecoderTest, SequencesCutAcrossPiecesDecodeAsWhole) {
  // UTF-8 of 2, 3 and 4 bytes, a Windows-1252 byte, a lead byte without
  // its continuation, and a cut sequence at the very end.
  const std::string bytes = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x93\xA7\xE9t\xC3x\xE2\x82";
  const std::u32string expected = U"a\u00fc\u20ac\U0001F4E7\u00e9t\u00c3x\u00e2\u201a";
  auto span = [&](std::size_t from, std::size_t to) {
    return ConstBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + from, to - from);
  };
  for (std::size_t cut1 = 0; cut1 <= bytes.size(); ++cut1) {
    for (std::size_t cut2 = cut1; cut2 <= bytes.size(); ++cut2) {
      TextDecoder decoder;
      std::u32string out;
      decoder.Decode(span(0, cut1), &out);
      decoder.Decode(span(cut1, cut2), &out);
      decoder.Decode(span(cut2, bytes.size()), &out);
      decoder.Finish(&out);
      ASSERT_EQ(out, expected) << "cut at " << cut1 << ", " << cut2;
    }
  }
}

TEST(ViewDocumentTest, SelectedDocumentForView) {
  struct Case {
    int selected;
    std::size_t count;
    std::vector<std::size_t> list;
  } cases[] = {{-1, 3, {0}}, {0, 3, {0}}, {2, 3, {2}}, {3, 3, {}}, {-1, 0, {}}};
  for (const Case& c : cases) {
    std::optional<std::size_t> doc = SelectedDocument(c.selected, c.count);
    EXPECT_EQ(doc ? std::vector<std::size_t>{*doc} : std::vector<std::size_t>{}, c.list)
        << c.selected << " of " << c.count;
  }
}

}  // namespace
}  // namespace orv
