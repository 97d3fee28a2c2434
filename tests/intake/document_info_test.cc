#include "intake/document_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "intake/document_readers.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::Le16;
using test::Le32;

constexpr std::uint32_t kTableAt = 400;

// A length-prefixed DOC table string.
std::string Str(const std::string& s) { return char(s.size()) + s; }

std::string Concat(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += p;
  return out;
}

// A DOC file: identifier, table pointer at its place, table at `table_at`.
std::string Doc(std::uint16_t id, std::size_t pointer_at, std::uint32_t table_at,
                const std::string& table) {
  std::string bytes(kTableAt, '\0');
  bytes.replace(0, 2, Le16(id));
  bytes.replace(pointer_at, 4, Le32(table_at));
  return bytes + table;
}

// Version 1: 2 bytes, 2 skipped strings, title, subject, 2 skipped, author.
std::string DocV1(const std::string& title, const std::string& subject, const std::string& author) {
  return Doc(0xA59B, 268, kTableAt,
             "\x01\x02" + Concat({Str("s1"), Str("s2"), Str(title), Str(subject), Str("keywords"),
                                  Str("comment"), Str(author)}));
}

// Version 2: 1 byte, 3 skipped strings, then as version 1.
std::string DocV2(const std::string& title, const std::string& subject, const std::string& keywords,
                  const std::string& comment, const std::string& author) {
  return Doc(0xA5DB, 280, kTableAt,
             "\x07" + Concat({Str("s1"), Str("s2"), Str("s3"), Str(title), Str(subject),
                              Str(keywords), Str(comment), Str(author)}));
}

// A found text value: exactly `width` bytes.
std::string Pad(const std::string& s, std::size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}
std::string To(const std::string& s) { return Pad(s, kToWidth); }
std::string From(const std::string& s) { return Pad(s, kFromWidth); }
std::string Subj(const std::string& s) { return Pad(s, kSubjectWidth); }

struct Case {
  const char* name;
  std::string path;
  std::string bytes;
  Kind kind;
  std::string to, from, subject;
};

std::vector<Case> Cases() {
  using K = Kind;
  const std::string s25(25, 't'), s60(60, 's'), s30 = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string letter = "From: A. Smith\r\nTo: J. Jones\r\nSubject: Offer\r\n";
  const std::string x130(130, 'x');
  const std::string v2 = DocV2("Title", "Subj", "", "", "Author");
  return {
      // DOC files.
      {"doc1", "/home/jo/LETTER.DOC", DocV1("Title", "Subj", "Author"), K::kDoc1, "Title", "Author",
       "Subj"},
      {"doc1_long_title", "/l.DOC", DocV1(s25, "Subj", "Author"), K::kDoc1, s25.substr(0, 20),
       "Author", "Subj"},
      {"doc1_long_subject", "/l.Doc", DocV1("T", s60, "Author"), K::kDoc1, "T", "Author",
       s60.substr(0, 40)},
      {"doc1_empty_strings", "/l.doc", DocV1("", "", ""), K::kDoc1, "", "", ""},
      {"doc1_nul_ends_field", "/l.doc", DocV1(std::string("Ab\0cd", 5), "S", "A"), K::kDoc1, "Ab",
       "A", "S"},
      {"doc2_lower_ext_empty_keywords", "/home/jo/LETTER.doc", v2, K::kDoc2, "Title", "Author",
       "Subj"},
      {"doc2_table_past_end", "/l.doc", Doc(0xA5DB, 280, 0xFFFFFF00u, Str("x") + Str("y")),
       K::kDoc2, "", "", ""},
      {"doc2_cut_in_title", "/l.doc", v2.substr(0, v2.find("Title") + 3), K::kDoc2, "Tit", "", ""},
      {"doc1_cut_before_pointer", "/l.doc", std::string("\x9B\xA5\x00", 3), K::kDoc1, "", "", ""},

      // The extension test looks at the text after the path's first ".".
      {"doc_ext_with_mhs_id", "/LETTER.DOC", "\x03\nTo: Y\r\n", K::kMhs, To("Y"), "", ""},
      {"doc_id_ext_doc_bak", "/LETTER.DOC.BAK", DocV1("T", "S", "A"), K::kText, "", "", ""},
      {"doc_id_dotted_directory", "/home/jo/win.31/LETTER.DOC", DocV1("T", "S", "A"), K::kText, "",
       "", ""},
      {"doc_id_no_dot", "/home/jo/LETTER", DocV1("T", "S", "A"), K::kText, "", "", ""},
      {"doc_id_other_ext", "/l.txt", DocV2("T", "S", "", "", "A"), K::kText, "", "", ""},
      {"doc_ext_unknown_id", "/l.doc", letter, K::kText, To("J. Jones"), From("A. Smith"),
       Subj("Offer")},
      {"doc_ext_one_byte", "/l.doc", "\x9B", K::kText, "", "", ""},

      // MHS messages: "To:" is searched from behind the identifier, "From:"
      // and "Subject:" from offset 0, where 0x03 0x0A is a line of its own.
      {"mhs_from_on_first_line", "/m", "\x03\nFrom: X\r\nTo: Y\r\nSubject: Z\r\n", K::kMhs, To("Y"),
       From("X"), Subj("Z")},
      {"mhs_to_on_first_line", "/m", "\x03\nTo: Y\r\n", K::kMhs, To("Y"), "", ""},
      {"mhs_identifier_only", "/m", "\x03\n", K::kMhs, "", "", ""},

      // Plain text.
      {"crlf_any_order", "/l.txt", letter, K::kText, To("J. Jones"), From("A. Smith"),
       Subj("Offer")},
      {"lf_only", "/l", "Subject: Offer\nTo: J. Jones\nFrom: A. Smith\n", K::kText, To("J. Jones"),
       From("A. Smith"), Subj("Offer")},
      {"cr_only", "/l", "To: J. Jones\rFrom: A. Smith\rSubject: Offer\r", K::kText, To("J. Jones"),
       From("A. Smith"), Subj("Offer")},
      {"unended_last_line", "/l", "To: A\r\nSubject: Last", K::kText, To("A"), "", Subj("Last")},
      {"spaces_skipped_empty_and_long", "/l", "To:    Jane\nFrom:\nSubject: " + x130, K::kText,
       To("Jane"), From(""), Subj(x130)},
      {"long_value_cut", "/l", "To: " + s30, K::kText, s30.substr(0, 20), "", ""},
      // 山田太郎商事株式会社: ten characters of three bytes; six fit whole.
      {"utf8_value_cut_before_a_character", "/l",
       "From: \xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE5\x95\x86\xE4\xBA\x8B"
       "\xE6\xA0\xAA\xE5\xBC\x8F\xE4\xBC\x9A\xE7\xA4\xBE\n",
       K::kText, "",
       From("\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE5\x95\x86\xE4\xBA\x8B"), ""},
      {"tab_after_colon", "/l", "To:\tJane\n", K::kText, To("\tJane"), "", ""},
      {"first_of_two_wins", "/l", "To: First\nTo: Second\n", K::kText, To("First"), "", ""},
      {"anchored_case_sensitive", "/l", "to: a\n To: b\nFrom:Jane\n", K::kText, "", From("Jane"),
       ""},
      {"keyword_past_long_line_cut", "/l", x130 + "To: X\n", K::kText, "", "", ""},
      {"nul_ends_value", "/l", std::string("To: Jo\0hn\n", 10), K::kText, To("Jo"), "", ""},
      {"empty_file", "/l.doc", "", K::kText, "", "", ""},
      {"binary", "/l", std::string("\xFF\x00\x0D\xFE\x1A", 5), K::kText, "", "", ""},
  };
}

TEST(GetDocumentInfoTest, KindsAndFields) {
  for (const Case& c : Cases()) {
    MemoryStream stream(c.bytes);
    DocumentInfo info = GetDocumentInfo(c.path, stream);
    EXPECT_EQ(KindName(info.kind), std::string(KindName(c.kind))) << c.name;
    EXPECT_EQ(info.to, c.to) << c.name;
    EXPECT_EQ(info.from, c.from) << c.name;
    EXPECT_EQ(info.subject, c.subject) << c.name;
  }
}

TEST(GetDocumentInfoTest, ReaderLeavesFieldsItDoesNotFind) {
  DocumentInfo info;
  info.from = "kept";
  const std::string bytes = "To: A\n";
  MemoryStream stream(bytes);
  GetFileInfo(stream, &info);
  EXPECT_EQ(info.to, To("A"));
  EXPECT_EQ(info.from, "kept");
}

// The text pass that reads whole only the lines that may carry a keyword
// takes the same fields and whole values as the one that reads every line:
// texts of keywords, near-keywords, long and cut lines, NUL bytes, UTF-8
// across the cut and every kind of line end, small and across buffer loads.
TEST(GetDocumentInfoTest, TextPassTakesWhatEveryLineGives) {
  std::mt19937 random(33);
  const std::string pieces[] = {
      "\n", "\r", "\r\n", "To:", "From:", "Subject:", "To: Harold ", "Subject:   ",
      "T", "Fro", "Subj", "S", " ", std::string(1, '\0'), "\xE6\x97\xA5", std::string(60, 'v'),
      "The letter ", "From the ", std::string(130, 'w'), "\xC3"};
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t size = round % 10 == 0 ? 70 * 1024 + random() % (140 * 1024) : random() % 600;
    while (bytes.size() < size) bytes += pieces[random() % std::size(pieces)];
    // Keywords are rare in some texts, so a large one has them late or not at all.
    if (round % 10 == 0 && round % 20 != 0) bytes += "\nSubject: late\rTo: late\n";
    DocumentInfo fast, plain;
    MemoryStream a(bytes), b(bytes);
    GetFileInfo(a, &fast);
    GetFileInfoByLines(b, &plain);
    ASSERT_EQ(fast.to, plain.to) << "round " << round;
    ASSERT_EQ(fast.from, plain.from) << "round " << round;
    ASSERT_EQ(fast.subject, plain.subject) << "round " << round;
    ASSERT_EQ(fast.whole_to, plain.whole_to) << "round " << round;
    ASSERT_EQ(fast.whole_from, plain.whole_from) << "round " << round;
    ASSERT_EQ(fast.whole_subject, plain.whole_subject) << "round " << round;
  }
}

TEST(GetDocumentInfoTest, FromFiles) {
  test::TempDir dir;
  std::string doc = dir.Write("letter.doc", DocV2("Title", "Subj", "k", "c", "Author"));
  DocumentInfo info = GetDocumentInfo(doc);
  EXPECT_TRUE(info.opened);
  EXPECT_EQ(info.kind, Kind::kDoc2);
  EXPECT_EQ(info.from, "Author");

  // A relative path is tested as the full path it names.
  std::string old = QDir::currentPath().toStdString();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
  EXPECT_EQ(GetDocumentInfo("./letter.doc").kind, Kind::kDoc2);
  QDir::setCurrent(QString::fromStdString(old));

  // Nothing to read: no fields, and the caller is told.
  ASSERT_EQ(::mkfifo(dir.path("pipe.txt").c_str(), 0600), 0);
  for (const std::string& path : {dir.path(), dir.path("missing.txt"), dir.path("pipe.txt")}) {
    info = GetDocumentInfo(path);
    EXPECT_FALSE(info.opened) << path;
    EXPECT_EQ(info.to + info.from + info.subject, "") << path;
  }
}

// A batch gives each file what reading it alone gives, in its place: mails
// and damaged PDFs for the helpers, the older kinds, short texts (bytes
// held inside their string) and missing files between them, taken by
// several workers that each prepare a file while the helper reads the last.
TEST(GetDocumentInfoTest, ABatchReadsEachFileAsReadingItAloneDoes) {
  test::TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 80; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0:
        paths.push_back(dir.Write("m" + n + ".eml", "From: Ann <a@example.org>\nTo: Bo " + n +
                                                        " <b@example.org>\nSubject: Note " + n +
                                                        "\nDate: Mon, 3 Jun 2024 10:00:00 +0000\n\nHi\n"));
        break;
      case 1:
        paths.push_back(dir.Write("t" + n + ".txt", "To: " + n));
        break;
      case 2:
        paths.push_back(dir.Write("d" + n + ".doc", DocV2("Title", "Subj " + n, "k", "c", "Author")));
        break;
      case 3:
        paths.push_back(dir.Write("p" + n + ".pdf", "%PDF-1.4\n" + std::string(i, 'x')));
        break;
      default:
        paths.push_back(dir.path("missing" + n + ".txt"));
    }
  }
  const std::vector<DocumentInfo> batch = GetDocumentInfos(paths);
  ASSERT_EQ(batch.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const DocumentInfo alone = GetDocumentInfo(paths[i]);
    const DocumentInfo& b = batch[i];
    EXPECT_EQ(std::tie(b.kind, b.to, b.from, b.subject, b.opened, b.dated, b.read_failure),
              std::tie(alone.kind, alone.to, alone.from, alone.subject, alone.opened, alone.dated,
                       alone.read_failure))
        << paths[i];
    EXPECT_EQ(std::tie(b.own_date.d, b.own_date.m, b.own_date.y),
              std::tie(alone.own_date.d, alone.own_date.m, alone.own_date.y))
        << paths[i];
  }
  EXPECT_EQ(batch[0].subject, "Note 0");
  EXPECT_FALSE(batch[3].read_failure.empty());  // the damaged PDF, told
}

}  // namespace
}  // namespace orv
