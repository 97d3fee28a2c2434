// The folder's catalogue through orvtool, run as a user runs it: tags and
// notes written, whole names and fields kept by add, and the catalogue
// kept by digest, salvage, export and check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::ReadFile;
using test::RunOrvtool;
using test::SetBytes;
using test::TempDir;

class OrvtoolCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Run({"new", "F"}).status, 0);
    dir_.Write("Correspondence 2026-03.docx", "the March letters\n");
    dir_.Write("RENT.TXT", "rent\n");
    auto r = Run({"add", "F.ORV", "Correspondence 2026-03.docx", "RENT.TXT", "--to",
                  "Bestellannahme der Firma M\xC3\xBCller", "--from", "Anna", "--subject", "Rent",
                  "--date", "3/4/2026"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, "added 1\nadded 2\n");
  }
  test::ToolRun Run(const std::vector<std::string>& args) { return RunOrvtool(args, dir_.path()); }
  std::vector<std::string> Json(const std::string& folder = "F.ORV") {
    auto r = Run({"list", folder, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(r.out.substr(at, end - at));
    return lines;
  }
  static std::string Member(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return "(none)";
    const std::size_t start = at + key.size() + 3;
    std::size_t end = start;
    if (json[start] == '[')
      end = json.find(']', start) + 1;
    else if (json[start] == '"')
      end = json.find('"', start + 1) + 1;
    else
      end = json.find_first_of(",}", start);
    return json.substr(start, end - start);
  }

  TempDir dir_;
};

TEST_F(OrvtoolCatalogueTest, AddKeepsWhatTheEntriesCutInOneCatalogue) {
  auto all = Run({"list", "F.ORV", "--all"});
  EXPECT_NE(all.out.find("_CATALOGTXT"), std::string::npos);
  EXPECT_NE(all.out.find("Orvane"), std::string::npos);
  EXPECT_EQ(Run({"list", "F.ORV"}).out.find("_CATALOGTXT"), std::string::npos);
  const std::vector<std::string> docs = Json();
  ASSERT_EQ(docs.size(), 2u);  // the catalogue, document 3, is left out
  EXPECT_EQ(Member(docs[0], "name"), "\"Correspo.doc\"");
  EXPECT_EQ(Member(docs[0], "name_full"), "\"Correspondence 2026-03.docx\"");
  EXPECT_EQ(Member(docs[1], "name_full"), "\"RENT.TXT\"");
  EXPECT_EQ(Member(docs[1], "to"), "\"Bestellannahme der\"");  // FieldText drops the blank
  EXPECT_EQ(Member(docs[1], "to_full"), "\"Bestellannahme der Firma M\xC3\xBCller\"");
  EXPECT_EQ(Member(docs[1], "from_full"), "\"Anna\"");
  EXPECT_EQ(Member(docs[1], "tags"), "[]");
  // Nothing lost, no catalogue.
  dir_.Write("SHORT.TXT", "short\n");
  auto r = Run({"add", "F.ORV", "SHORT.TXT", "--to", "Bob", "--from", "Anna", "--subject", "Hi",
                "--date", "3/4/2026"});
  EXPECT_EQ(r.out, "added 4\n");
  EXPECT_EQ(Run({"list", "F.ORV", "--all", "--json"}).out.find("\"id\":5"), std::string::npos);
  // A text's To line longer than the field: its whole value, not the cut.
  dir_.Write("LONG.TXT", "To: Residents of Mill Lane and Upper Road\r\nFrom: Anna\r\n\r\nDear all\r\n");
  EXPECT_EQ(Run({"add", "F.ORV", "LONG.TXT"}).status, 0);
  const std::vector<std::string> now = Json();
  EXPECT_EQ(Member(now.back(), "to_full"), "\"Residents of Mill Lane and Upper Road\"");
  EXPECT_EQ(Member(now.back(), "from_full"), "\"Anna\"");
  // Cut by one character before a blank: still a cut, kept whole.
  dir_.Write("ONE.TXT", "one\n");
  EXPECT_EQ(Run({"add", "F.ORV", "ONE.TXT", "--to", "Residents of Mill LZ ", "--from", "Anna",
                 "--subject", "Hi", "--date", "3/4/2026"})
                .status,
            0);
  EXPECT_EQ(Member(Json().back(), "to_full"), "\"Residents of Mill LZ\"");
}

// A mail's whole To, From and Subject, as its reader read them.
TEST_F(OrvtoolCatalogueTest, AMailsWholeFieldsAreKept) {
  const std::string subject = "Your order of 3 April: the second delivery and its invoice";
  dir_.Write("order.eml", "From: Accounts Department of the Supplier <a@example.org>\r\n"
                          "To: Anna <anna@example.org>\r\nSubject: " + subject +
                              "\r\nDate: Fri, 3 Apr 2026 10:00:00 +0200\r\n\r\nHello\r\n");
  auto r = Run({"add", "F.ORV", "order.eml"});
  ASSERT_EQ(r.out, "added 4\n") << r.err;
  const std::vector<std::string> docs = Json();
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(Member(docs[2], "subject_full"), "\"" + subject + "\"");
  EXPECT_EQ(Member(docs[2], "subject").size(), 39u + 2);
  EXPECT_EQ(Member(docs[2], "from_full"), "\"Accounts Department of the Supplier\"");
  EXPECT_EQ(Member(docs[2], "to_full"), "\"Anna\"");
}

TEST_F(OrvtoolCatalogueTest, TagsAndNotesAcrossThreeEdits) {
  const std::string before = Run({"digest", "F.ORV"}).out;
  EXPECT_EQ(Run({"tag", "F.ORV", "1", "2", "+tax", "+draft"}).out, "catalogue 4\n");
  EXPECT_EQ(Run({"tag", "F.ORV", "1", "-draft", "+2026"}).out, "catalogue 5\n");
  EXPECT_EQ(Run({"note", "F.ORV", "2", "paid", "on", "3", "April"}).out, "catalogue 6\n");
  const std::vector<std::string> docs = Json();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(Member(docs[0], "tags"), "[\"tax\",\"2026\"]");
  EXPECT_EQ(Member(docs[1], "tags"), "[\"tax\",\"draft\"]");
  EXPECT_EQ(Member(docs[1], "notes"), "[\"paid on 3 April\"]");
  // The digest covers the catalogues, as the documents they are.
  const std::string after = Run({"digest", "F.ORV"}).out;
  EXPECT_EQ(before.substr(0, 2), "3 ");
  EXPECT_EQ(after.substr(0, 2), "6 ");
  EXPECT_EQ(Run({"check", "F.ORV"}).out, "ok\n");
  // Search finds no catalogue, by its fields or its text.
  for (const char* text : {"Orvane", "draft"}) {
    auto found = Run({"search", "F.ORV", text});
    EXPECT_EQ(found.out.find("_CATALOG"), std::string::npos) << text << found.out;
  }
}

TEST_F(OrvtoolCatalogueTest, RefusedTagsAndDocuments) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"tag", "F.ORV", "1", "+two words"}, 2},
      {{"tag", "F.ORV", "1", "+a,b"}, 2},
      {{"tag", "F.ORV", "+tax"}, 2},
      {{"tag", "F.ORV", "1"}, 2},
      {{"tag", "F.ORV", "+tax", "1"}, 2},
      {{"tag", "F.ORV", "9", "+tax"}, 1},
      {{"tag", "F.ORV", "3", "+tax"}, 1},  // the catalogue itself
      {{"note", "F.ORV", "1", " "}, 2},
      {{"note", "F.ORV", "9", "text"}, 1},
  };
  const std::string folder = ReadFile(dir_.path("F.ORV"));
  for (const auto& c : cases) {
    auto r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(ReadFile(dir_.path("F.ORV")), folder);
}

// Salvage renumbers the documents behind a lost one: the tags and names
// follow them to their new IDs, and check notes the old lines it ignores.
TEST_F(OrvtoolCatalogueTest, SalvageKeepsTheCatalogue) {
  ASSERT_EQ(Run({"tag", "F.ORV", "2", "+tax"}).status, 0);
  // Document 1's end byte (its bytes start behind the header and the
  // first block) is broken: salvage loses it.
  const std::size_t first = 16644, size = std::string("the March letters\n").size();
  SetBytes(dir_.path("F.ORV"), first + size, "X");
  auto r = Run({"salvage", "F.ORV", "NEW"});
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("saved 2 as 1\n"), std::string::npos) << r.out;
  const std::vector<std::string> docs = Json("NEW.ORV");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(Member(docs[0], "id"), "1");
  EXPECT_EQ(Member(docs[0], "name_full"), "\"RENT.TXT\"");
  EXPECT_EQ(Member(docs[0], "to_full"), "\"Bestellannahme der Firma M\xC3\xBCller\"");
  EXPECT_EQ(Member(docs[0], "tags"), "[\"tax\"]");
  auto check = Run({"check", "NEW.ORV"});
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.out.find("note: catalogue "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("ignored"), std::string::npos) << check.out;
}

TEST_F(OrvtoolCatalogueTest, ExportNamesFilesByTheWholeName) {
  ASSERT_EQ(Run({"tag", "F.ORV", "1", "+tax", "+2026"}).status, 0);
  ASSERT_EQ(Run({"note", "F.ORV", "1", "paid"}).status, 0);
  auto r = Run({"export", "F.ORV", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_.path("out/Correspondence 2026-03 (1).docx")), "the March letters\n");
  const std::string manifest = ReadFile(dir_.path("out/manifest.csv"));
  EXPECT_NE(manifest.find(",Correspondence 2026-03.docx,tax 2026,paid\r\n"), std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("\r\n3,"), std::string::npos);  // the catalogues are documents too
}

}  // namespace
}  // namespace orv
