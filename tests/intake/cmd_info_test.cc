// orvtool info, run as the user runs it.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::Orvtool;
using test::ToolRun;

// The fields as add stores them: at most 19, 19 and 39 bytes.
TEST(OrvtoolInfoTest, PrintsKindAndRawFields) {
  test::TempDir dir;
  std::string path = dir.Write("memo.txt", "Subject: Offer\nTo: J. Jones\n");
  ToolRun r = Orvtool({"info", QString::fromStdString(path)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "kind=TEXT\n"
            "to=J. Jones           \n"
            "from=\n"
            "subject=Offer                                  \n");
}

// A date a folder cannot hold (the year is one byte after 1900) is never
// wrapped: info leaves it out and says so, add stores the file's date.
TEST(OrvtoolInfoTest, ADateOutsideTheFoldersYearsIsNotUsed) {
  for (const char* year : {"2300", "2412"}) {
    test::TempDir dir;
    std::string path = dir.Write(
        "far.eml", std::string("From: Anna <a@example.org>\r\nTo: Bo <b@example.org>\r\n"
                               "Subject: Far\r\nDate: Thu, 2 Mar ") +
                       year + " 10:00:00 +0000\r\nMessage-ID: <far@example.org>\r\n\r\nbody\r\n");
    ToolRun r = Orvtool({"info", QString::fromStdString(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("date="), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "far.eml is dated 3/2/" + std::string(year) +
                         ", outside the years 1900-2155 that a folder holds: it was added with "
                         "the file's date.\n");

    const std::string folder = dir.path("F.ORV");
    ASSERT_EQ(Orvtool({"new", QString::fromStdString(folder)}).status, 0);
    r = Orvtool({"add", QString::fromStdString(folder), QString::fromStdString(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("far.eml is dated 3/2/" + std::string(year)), std::string::npos) << r.err;
    r = Orvtool({"list", QString::fromStdString(folder), "--json"});
    EXPECT_EQ(r.out.find("-03-02\""), std::string::npos) << r.out;  // no wrapped year
  }
}

TEST(OrvtoolInfoTest, FileThatCannotBeOpened) {
  test::TempDir dir;
  ToolRun r = Orvtool({"info", QString::fromStdString(dir.path("missing.txt"))});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "?Open failed for - " + dir.path("missing.txt") + "\n");
}

}  // namespace
}  // namespace orv
