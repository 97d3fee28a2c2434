// orvtool's command-line conventions: help and version on standard output,
// misuse on standard error with exit status 2, and --json for scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::RunOrvtool;
using test::TempDir;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(OrvtoolConventionsTest, HelpVersionAndMisuse) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_has, err_has;  // empty: that stream must be empty
  } cases[] = {
      {{}, 0, "  orvtool verify FOLDER N DIGEST\n", ""},
      {{"--help"}, 0, "  orvtool export FOLDER DIR\n", ""},
      {{"help"}, 0, "commands:\n", ""},
      {{"--version"}, 0, "orvtool (Orvane) 2.16\n", ""},
      {{"help", "list"}, 0,
       "usage: orvtool list FOLDER [--settings N] [--json] [--all] [--sort COLUMN [--reverse]]\n", ""},
      {{"add", "--help"}, 0, "usage: orvtool add FOLDER FILE...", ""},  // run by orvtool-volumes
      {{"view", "F.ORV", "--help"}, 0, "usage: orvtool view FOLDER ID", ""},
      {{"help", "nosuch"}, 2, "", "orvtool: unknown command 'nosuch'\n"},
      {{"nosuch"}, 2, "", "  orvtool new FOLDER\n"},
      {{"--bogus"}, 2, "", "orvtool: unknown option '--bogus'\n"},
      {{"list"}, 2, "", "usage: orvtool list FOLDER"},
      {{"list", "F.ORV", "--wide"}, 2, "", "orvtool: unknown option --wide\nusage: orvtool list"},
      {{"export", "F.ORV"}, 2, "", "usage: orvtool export FOLDER DIR\n"},
      {{"verify", "F.ORV", "1", "beef"}, 2, "", "DIGEST must be 64 hexadecimal digits"},
  };
  for (const Case& c : cases) {
    auto r = RunOrvtool(c.args, dir.path());
    std::string shown = c.args.empty() ? "(alone)" : c.args[0] + " ...";
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
    if (c.out_has.empty())
      EXPECT_EQ(r.out, "") << shown;
    else
      EXPECT_TRUE(Has(r.out, c.out_has)) << shown << ": " << r.out;
    if (c.err_has.empty())
      EXPECT_EQ(r.err, "") << shown;
    else
      EXPECT_TRUE(Has(r.err, c.err_has)) << shown << ": " << r.err;
  }
}

TEST(OrvtoolConventionsTest, JsonLinesDecodeEveryField) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  dir.Write("RENT.TXT", "rent");
  ASSERT_EQ(RunOrvtool({"add", "F.ORV", "RENT.TXT", "--to", "Bob \"B\"\tX", "--from", "Mxller",
                        "--subject", "Rent", "--date", "3/7/92"},
                       dir.path())
                .status,
            0);
  // A Windows-1252 From, as an older folder holds it: the entry's From is at 260 + 26.
  test::SetBytes(dir.path("F.ORV"), 287, "\xFC");
  // The tab, a control character of an index field, is shown as '?' there
  // as everywhere a field is shown.
  const std::string line =
      "{\"id\":1,\"date\":\"1992-03-07\",\"to\":\"Bob "
      "\\\"B\\\"?X\",\"from\":\"M\xC3\xBCller\","
      "\"subject\":\"Rent\",\"name\":\"RENT.TXT\",\"size\":4,\"status\":0,\"external\":false}\n";
  // The listing adds what the folder's catalogue keeps (here nothing).
  const std::string listed = line.substr(0, line.size() - 2) +
                             ",\"name_full\":\"RENT.TXT\",\"to_full\":\"Bob \\\"B\\\"?X\","
                             "\"from_full\":\"M\xC3\xBCller\",\"subject_full\":\"Rent\","
                             "\"tags\":[],\"notes\":[]}\n";
  EXPECT_EQ(RunOrvtool({"list", "F.ORV", "--json"}, dir.path()).out, listed);
  EXPECT_EQ(RunOrvtool({"search", "F.ORV", "rent", "--json"}, dir.path()).out, line);
  EXPECT_EQ(RunOrvtool({"search", "F.ORV", "nothing", "--json"}, dir.path()).out, "");
  dir.Write("NOTE.TXT", "To: Anna\nSubject: Keys\n\nthe keys\n");
  auto info = RunOrvtool({"info", "NOTE.TXT", "--json"}, dir.path());
  EXPECT_TRUE(Has(info.out, "\"to\":\"Anna\"")) << info.out;
  EXPECT_TRUE(Has(info.out, "\"subject\":\"Keys\"")) << info.out;
}

}  // namespace
}  // namespace orv
