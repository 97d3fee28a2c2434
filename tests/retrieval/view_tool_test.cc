// orvtool view, run as a user runs it.
#include <gtest/gtest.h>

#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::RunOrvtool;
using test::TempDir;

// Runs the orvtool program's view command in a temporary directory and compares its exit status,
// output and error text. SetUp makes an empty F.ORV, Add writes a file there and puts it into the
// folder, and View asks for a document by the ID given as its first argument. IDs follow the order
// of the Add calls, so the first file is document 1.
class OrvtoolViewTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so the tests can count on
  // F.ORV being there.
  void SetUp() override { ASSERT_EQ(RunOrvtool({"new", "F.ORV"}, dir_.path()).status, 0); }

  void Add(const std::string& name, const std::string& bytes) {
    dir_.Write(name, bytes);
    auto r = RunOrvtool({"add", "F.ORV", name, "--date", "3/7/92"}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }

  test::ToolRun View(std::vector<std::string> args) {
    args.insert(args.begin(), {"view", "F.ORV"});
    return RunOrvtool(args, dir_.path());
  }

  TempDir dir_;
};

TEST_F(OrvtoolViewTest, PrintsTheViewersLines) {
  Add("LETTER.TXT",
      "Dear Sir,\r\n\r\nThe quick brown fox jumps over the lazy dog and runs far away.\r\n");
  Add("EMPTY.TXT", "");
  // The line has 50 + 1 + 10 = 61 characters, too many for the default of 56, so it breaks at its
  // blank.
  Add("WIDE.TXT", std::string(50, 'a') + " " + std::string(10, 'b') + "\r\n");

  auto r = View({"1", "--width", "20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Dear Sir,\nThe quick brown fox\njumps over the lazy\ndog and runs far\naway.\n");
  r = View({"2"});
  // A document of no bytes prints this one line, not an empty output.
  EXPECT_EQ(r.out, ".... Document Deleted ....\n");
  r = View({"3"});  // 56 characters by default
  EXPECT_EQ(r.out, std::string(50, 'a') + "\n" + std::string(10, 'b') + "\n");
}

// A mail's empty lines show whatever its lines end with.
TEST_F(OrvtoolViewTest, AMailKeepsItsEmptyLinesWhateverItsLineEnds) {
  const std::string mail =
      "Date: Thu, 24 Dec 2026 10:00:00 +0000\nFrom: anna@example.org\n"
      "Subject: Garden\n\n"
      "The roses are out.\n\nSee you on Sunday.\n";
  std::string crlf;
  // Turns each LF into CR LF, so the two documents hold the same mail and differ in their line
  // ends alone.
  for (char c : mail) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Add("LF.EML", mail);
  Add("CRLF.EML", crlf);
  auto lf = View({"1"});
  ASSERT_EQ(lf.status, 0) << lf.err;
  // The empty line of a mail comes out as a line holding one blank, while plain text such as
  // LETTER.TXT above loses its empty lines.
  EXPECT_NE(lf.out.find("The roses are out.\n \nSee you on Sunday.\n"), std::string::npos)
      << lf.out;
  EXPECT_EQ(View({"2"}).out, lf.out);
}

TEST_F(OrvtoolViewTest, RefusesWhatItCannotShow) {
  Add("LETTER.TXT", "Hello");
  struct Case {
    std::vector<std::string> args;
    std::string err;
    // Status 1 stands for a request that is well formed but fails, such as a missing document;
    // misuse sets 2 and adds the usage line.
    int status = 1;
  } cases[] = {
      {{"2"}, "?No document 2 in F.ORV\n"},
      // A value of the wrong form is misuse.
      {{"x"}, "orvtool: ?Document ID must be a number from 1 to 65535\nusage: orvtool view FOLDER ID [--width N]\n", 2},
      {{"0"}, "orvtool: ?Document ID must be a number from 1 to 65535\nusage: orvtool view FOLDER ID [--width N]\n", 2},
      {{"1", "--width", "0"}, "orvtool: ?Width must be a number from 1 to 32767\nusage: orvtool view FOLDER ID [--width N]\n", 2},
      {{"1", "--width", "12abc"}, "orvtool: ?Width must be a number from 1 to 32767\nusage: orvtool view FOLDER ID [--width N]\n", 2},
      {{}, "usage: orvtool view FOLDER ID [--width N]\n", 2},
  };
  for (const Case& c : cases) {
    auto r = View(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // A refusal leaves the normal output empty and puts its text in err.
    EXPECT_EQ(r.out, "");
  }
  auto r = RunOrvtool({"view", "MISSING.ORV", "1"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("MISSING.ORV"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orv
