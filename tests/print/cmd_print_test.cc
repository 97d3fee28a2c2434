// orvtool print, run as the user runs it, on a folder made by the test.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/listing_line.h"
#include "print/pdf_text.h"
#include "store/folder.h"
#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;
using test::PdfPages;
using test::ReadFile;
using test::Squeezed;
using test::TempDir;

using test::Orvtool;
using test::ToolRun;

// Runs the print command on a folder and checks its exit status, both output streams and the PDF
// it leaves, read back through pdftotext. SetUp makes a new two-document folder in a temporary
// directory for each test, and the tests hand its path to the tool. The successful runs compare
// the page line by line, while the refused ones go through a table of command lines and then look
// at the files.
class OrvtoolPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    // The handle is local, so the folder object is gone when SetUp returns, before the tool works
    // on the same path.
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(folder_, &folder).ok());
    for (const char* name : {"MEMO.TXT", "OFFER.TXT"}) {
      PendingDocument doc;
      doc.path = dir_.Write(name, "Dear Ann,\n");
      doc.to = "Ann Smith";
      doc.subject = std::string("About ") + name;
      doc.day = {15, 3, 92};
      ASSERT_TRUE(folder->AddDocument(doc).ok());
    }
  }

  QString Q(const std::string& s) { return QString::fromStdString(s); }

  TempDir dir_;
  // Must stay declared after dir_, because members are initialised in declaration order and this
  // one calls dir_.path().
  std::string folder_ = dir_.path("MAIL.ORV");
};

TEST_F(OrvtoolPrintTest, PrintsTheListingIntoANewPdf) {
  std::string pdf = dir_.path("out.pdf");
  ToolRun r = Orvtool({"print", Q(folder_), "--pdf", Q(pdf), "--settings", "67"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, pdf + ": 1 page\n");
  // ID, Name and Subject (1 + 2 + 64) under the header, in list order.
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(folder_, &folder).ok());
  std::vector<std::vector<std::string>> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  // Page header, column headings and one row for each document from SetUp.
  ASSERT_EQ(pages[0].size(), 4u);
  // PdfPages squeezes blanks, so single ones are expected here. The date and time in the middle
  // change with each run, so only the two ends are compared.
  EXPECT_TRUE(pages[0][0].starts_with("ORV 2.16 FOLDER - " + folder_ + " ")) << pages[0][0];
  EXPECT_TRUE(pages[0][0].ends_with(" Page 1")) << pages[0][0];
  EXPECT_EQ(pages[0][1], "ID Name Subject");
  EXPECT_EQ(pages[0][2], Squeezed(ListingLine(folder->docs()[0], 67)));
  EXPECT_EQ(pages[0][3], Squeezed(ListingLine(folder->docs()[1], 67)));
}

// An empty folder goes to the PDF as the window's Print puts it there: one
// page of headings.
TEST_F(OrvtoolPrintTest, AnEmptyFolderPrintsItsHeadings) {
  const std::string empty = dir_.path("EMPTY.ORV"), pdf = dir_.path("empty.pdf");
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(empty, &folder).ok());
  // Lets go of the folder before the tool opens it.
  folder.reset();
  ToolRun r = Orvtool({"print", Q(empty), "--pdf", Q(pdf), "--settings", "67"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<std::string>> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 2u);
  EXPECT_EQ(pages[0][1], "ID Name Subject");
}

TEST_F(OrvtoolPrintTest, RefusesAndWritesNothing) {
  std::string existing = dir_.Write("old.pdf", "keep me");
  std::string pdf = dir_.path("new.pdf");
  // Status 1 is the default and only the usage error sets 2. 65536 is one past the range, and 12x
  // starts with a valid number but has a character left over.
  struct Case {
    QStringList args;
    std::string err;
    int status = 1;
  } cases[] = {
      {{"print", Q(folder_), "--pdf", Q(existing)},
       "?Open Failed, File already exits - " + existing},
      {{"print", Q(dir_.path("NONE.ORV")), "--pdf", Q(pdf)},
       "?Open failed for file " + dir_.path("NONE.ORV")},
      {{"print", Q(folder_), "--pdf", Q(pdf), "--settings", "65536"},
       "orvtool print: --settings takes a number from 0 to 65535"},
      {{"print", Q(folder_), "--pdf", Q(pdf), "--settings", "12x"},
       "orvtool print: --settings takes a number from 0 to 65535"},
      {{"print", Q(folder_)}, "usage: orvtool print FOLDER --pdf OUT.pdf [--settings N]", 2},
      {{"print", Q(folder_), "--pdf", Q(dir_.path("no/such/dir.pdf"))}, "?Can't Print."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ToolRun r = Orvtool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + "\n");
  }
  // Checked after the whole table: the refused target keeps its bytes, and none of the cases
  // naming new.pdf has created it.
  EXPECT_EQ(ReadFile(existing), "keep me");
  EXPECT_FALSE(FileExists(pdf));
}

}  // namespace
}  // namespace orv
