// orvtool search, run as a user runs it.
#include <gtest/gtest.h>

#include "foundation/listing_line.h"
#include "store/folder.h"
#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::RunOrvtool;
using test::TempDir;

// Searches a folder of two documents through the orvtool program and compares its output, messages
// and exit status. "Rent" occurs in the name and text of the first document but only in the To
// field of the second, so each switch changes which lines are printed. SetUp keeps the document
// list in docs_ before the folder closes, and Line builds the expected output from it.
class SearchToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder).ok());
    for (auto [name, to, text] : {std::tuple{"RENT.TXT", "Landlord", "Dear Sir,\r\nthe Rent.\r\n"},
                                  std::tuple{"NOTE.TXT", "Rent Office", "no text\r\n"}}) {
      PendingDocument doc;
      doc.path = dir_.Write(name, text);
      doc.to = to;
      doc.day = {7, 3, 92};
      ASSERT_TRUE(folder->AddDocument(doc).ok());
    }
    docs_ = folder->docs();
  }
  // ListingLine builds the expected lines, so these tests check which documents and columns appear
  // and do not pin the layout. The default mask has all 16 column bits set.
  std::string Line(std::size_t i, std::uint16_t columns = 0xFFFF) {
    return ListingLine(docs_[i], columns) + "\n";
  }

  TempDir dir_;
  DocList docs_;
};

TEST_F(SearchToolTest, OptionsAndColumns) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string none = ".... No Match ....\n";
  const Case cases[] = {
      {{"rent"}, Line(0) + Line(1)},  // index and text, without case
      {{"the rent", "--text"}, Line(0)},
      {{"the rent", "--index"}, none},
      {{"Rent", "--index", "--case"}, Line(1)},  // RENT.TXT is stored upper case
      {{"the Rent", "--text", "--case"}, Line(0)},
      {{"rent", "--case"}, none},                   // neither index nor text
      {{"office", "--settings", "1"}, Line(1, 1)},  // the ID column only
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"search", dir_.path("F.ORV")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunOrvtool(args);
    // A search without a match also ends with status 0.
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

TEST_F(SearchToolTest, Failures) {
  auto r = RunOrvtool({"search", dir_.path("NONE.ORV"), "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "?Open failed for file " + dir_.path("NONE.ORV") + "\n");
  r = RunOrvtool({"search", dir_.path("F.ORV"), "x", "--settings", "70000"});
  EXPECT_EQ(r.status, 2);  // a value of the wrong form
  // Only the first line of the message is compared, with its line feed. Without a line feed, npos
  // + 1 wraps to 0 and the comparison fails on an empty string.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "orvtool: ?Settings must be a number from 0 to 65535\n");
  r = RunOrvtool({"search", dir_.path("F.ORV")});
  EXPECT_EQ(r.status, 2);  // misused
  EXPECT_EQ(r.err,
            "usage: orvtool search FOLDER TEXT [--index] [--text] [--case] [--settings N] "
            "[--json]\n");
}

}  // namespace
}  // namespace orv
