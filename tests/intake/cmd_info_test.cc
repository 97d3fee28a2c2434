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

TEST(OrvtoolInfoTest, PrintsKindAndRawFields) {
  test::TempDir dir;
  std::string path = dir.Write("memo.txt", "Subject: Offer\nTo: J. Jones\n");
  ToolRun r = Orvtool({"info", QString::fromStdString(path)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "kind=TEXT\n"
            "to=J. Jones            \n"
            "from=\n"
            "subject=Offer                                   \n");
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
