// The Print command on real widgets (offscreen), printing real PDF files
// that are read back with pdftotext.
#include "dialogs/print_command.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMetaObject>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "foundation/listing_line.h"
#include "print/pdf_text.h"
#include "print/listing_painter.h"
#include "print/pdf_output.h"
#include "dialogs/print_progress.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {
namespace {

using test::PdfPages;
using test::ReadFile;
using test::Squeezed;
using test::TempDir;

// Made before any widget of a test.
struct Application {
  Application() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char arg0[] = "print_test";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }
};

DocList Letters(int n) {
  DocList docs(n);
  for (int i = 0; i < n; ++i) {
    DOC& d = docs[i];
    d.iUDI = static_cast<std::uint16_t>(i + 1);
    d.cOldFileName = "LETTER" + std::to_string(i + 1) + ".DOC";
    d.ulByteCount = 1000 + i;
    d.iDay = 15, d.iMonth = 3, d.iYear = 92;
    d.zsTo = "Ann Smith";
    d.zsFrom = "Bob Jones";
    d.zsSubject = "Subject of letter " + std::to_string(i + 1);
  }
  return docs;
}

// A clock that moves one second on for every call, from 03/15/1992 14:05:09.
PrintClock Ticking() {
  auto calls = std::make_shared<int>(0);
  return [calls] {
    std::tm t{};
    t.tm_year = 92, t.tm_mon = 2, t.tm_mday = 15, t.tm_hour = 14, t.tm_min = 5;
    t.tm_sec = 9 + (*calls)++;
    return t;
  };
}

QWidget* ProgressWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "PRINT" && w->isVisible()) return w;
  return nullptr;
}

class PrintTest : public testing::Test {
 protected:
  void SetUp() override {
    SetMessageSinkForTesting([this](const QString& text, MessageIcon) {
      messages_.push_back(text.toStdString());
      return true;
    });
    owner_.show();
  }
  void TearDown() override { SetMessageSinkForTesting(nullptr); }

  PrintRequest Request(const DocList* docs, const std::string& pdf) {
    return {docs, settings::kAll, "MAIL.ORV", "Orvane PDF,PDF," + pdf, Ticking()};
  }

  // After every job: the owner usable, no progress window, the cursor back.
  void ExpectJobGone() {
    EXPECT_TRUE(owner_.isEnabled());
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  // Every name in the test's directory, hidden ones too.
  QStringList Entries() {
    return QDir(QString::fromStdString(dir_.path()))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  Application application_;
  TempDir dir_;
  QWidget owner_;
  std::vector<std::string> messages_;
};

TEST_F(PrintTest, PrintsHeaderColumnLineAndRowsOnEveryPage) {
  DocList docs = Letters(130);
  std::string pdf = dir_.Write("listing.pdf", "an older printout");  // each job replaces it
  Print(&owner_, Request(&docs, pdf));
  EXPECT_TRUE(messages_.empty());
  ExpectJobGone();

  std::vector<std::vector<std::string>> pages = PdfPages(pdf);
  ASSERT_GE(pages.size(), 2u);
  std::size_t rows = pages[0].size() - 2;
  EXPECT_EQ(pages.size(), (docs.size() + rows - 1) / rows);
  std::size_t next = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(testing::Message() << "page " << p + 1);
    const std::vector<std::string>& lines = pages[p];
    // A clock read for each page, once.
    char time[32];  // room for any page number, so the format cannot be cut
    std::snprintf(time, sizeof time, "14:05:%02zu", 9 + p);
    EXPECT_EQ(lines[0], "ORV 2.16 FOLDER - MAIL.ORV 03/15/1992 " + std::string(time) + " Page " +
                            std::to_string(p + 1));
    EXPECT_EQ(lines[1], Squeezed(ListingHeader(settings::kAll)));
    for (std::size_t k = 2; k < lines.size(); ++k)
      EXPECT_EQ(lines[k], Squeezed(ListingLine(docs[next++], settings::kAll)));
  }
  EXPECT_EQ(next, docs.size());  // every row whole, none cut off at the page's edge
}

// Nothing is cut off the page: every word lies inside it, for the column
// settings, with wide characters (their glyphs from a fallback font), on
// A4 and Letter; and a column after wide characters starts where it does
// after plain ones.
TEST_F(PrintTest, EveryWordLiesInsideThePageAndColumnsLineUp) {
  DocList docs = Letters(3);
  for (DOC& d : docs) d.zsFrom = "Zed";
  docs[0].zsSubject = std::string(39, 'W');
  docs[1].zsTo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x89\x8B\xE7\xB4\x99";
  docs[1].zsSubject =  // 御見積書送付の件山田商事様: 13 wide characters
      "\xE5\xBE\xA1\xE8\xA6\x8B\xE7\xA9\x8D\xE6\x9B\xB8\xE9\x80\x81\xE4\xBB\x98\xE3\x81"
      "\xAE\xE4\xBB\xB6\xE5\xB1\xB1\xE7\x94\xB0\xE5\x95\x86\xE4\xBA\x8B\xE6\xA7\x98";
  docs[2].zsTo = "\xEF\xBC\xAD\xEF\xBD\x89\xEF\xBD\x98";  // fullwidth Mix
  using S = std::uint16_t;
  const S all = settings::kAll;
  const S settings_cases[] = {all,
                              S(all & ~settings::kShowSize),
                              S(all & ~(settings::kShowId | settings::kShowName)),
                              S(settings::kShowTo | settings::kShowFrom | settings::kShowSubject),
                              settings::kShowSubject,
                              settings::kShowTo,
                              settings::kShowId};
  for (QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::Letter}) {
    for (S columns : settings_cases) {
      SCOPED_TRACE(testing::Message()
                   << (size == QPageSize::A4 ? "A4" : "Letter") << " columns " << columns);
      const std::string pdf = dir_.path("fit.pdf");
      {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(kPdfResolution);
        writer.setPageSize(QPageSize(size));
        PrintOutcome outcome;
        ASSERT_TRUE(
            PaintListing(&writer, {&docs, columns, "MAIL.ORV"}, {Ticking(), {}, {}}, &outcome)
                .ok());
      }
      std::vector<test::PdfWord> words = test::PdfWords(pdf);
      ASSERT_GT(words.size(), 10u);
      std::vector<double> zed;
      for (const test::PdfWord& w : words) {
        EXPECT_GE(w.x_min, 0) << w.text;
        EXPECT_LE(w.x_max, w.page_width) << w.text;
        EXPECT_LE(w.y_max, w.page_height) << w.text;
        if (w.text == "Zed") zed.push_back(w.x_min);
      }
      if (columns & settings::kShowFrom) {
        ASSERT_EQ(zed.size(), 3u);
        EXPECT_NEAR(zed[1], zed[0], 0.05);
        EXPECT_NEAR(zed[2], zed[0], 0.05);
      }
    }
  }
}

TEST_F(PrintTest, EmptyFolderPrintsOnePageWithHeaderAndColumnLine) {
  DocList docs;
  std::string pdf = dir_.path("empty.pdf");
  Print(&owner_, Request(&docs, pdf));
  EXPECT_TRUE(messages_.empty());
  std::vector<std::vector<std::string>> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 2u);
  EXPECT_EQ(pages[0][0], "ORV 2.16 FOLDER - MAIL.ORV 03/15/1992 14:05:09 Page 1");
}

TEST_F(PrintTest, FailuresSayWhyAndPrintNothing) {
  DocList docs = Letters(3), none;
  std::string pdf = dir_.path("out.pdf");
  const std::string empty = "?The folder is empty - nothing to print.";
  struct Case {
    const DocList* docs;
    std::optional<std::string> entry;
    std::string message;
  } cases[] = {
      {nullptr, "Orvane PDF,PDF," + pdf, "?No folder is open."},
      {&none, "No Such Printer,HPPCL5A,LPT1:", empty},  // decided before a printer is sought
      {&none, "HP LaserJet III", "?Can't Print."},
      {&docs, "No Such Printer,HPPCL5A,LPT1:", "?Can't Print."},
      {&docs, "HP LaserJet III", "?Can't Print."},
      {&docs, "", "?Can't Print."},
      {&docs, "Orvane PDF,PDF," + dir_.path("no/such/dir.pdf"), "?Can't Print."},
      {&docs, "Orvane PDF,PDF," + dir_.path(), "?Can't Print."},  // a directory
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Without an entry the default printer prints; without one, a PDF file
  // (below) takes the page of headings.
  if (!QPrinterInfo::defaultPrinter().isNull()) all.push_back({&none, std::nullopt, empty});
  for (const Case& c : all) {
    SCOPED_TRACE(c.entry.value_or("(no entry)"));
    messages_.clear();
    Print(&owner_, {c.docs, settings::kAll, "MAIL.ORV", c.entry, {}});
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    ExpectJobGone();
    EXPECT_EQ(Entries(), QStringList{});
  }
}

// A job that does not end well leaves no file, nor any temporary one.
TEST_F(PrintTest, UnfinishedPdfLeavesNothing) {
  std::string pdf = dir_.path("out.pdf");
  std::unique_ptr<PdfTarget> target;
  ASSERT_TRUE(PdfTarget::Open(pdf, PdfExisting::kRefuse, &target).ok());
  target->device()->write("%PDF-1.4 half");
  target.reset();  // a failed job: never committed
  EXPECT_EQ(Entries(), QStringList{});

  // A file that appears while orvtool prints is not replaced.
  ASSERT_TRUE(PdfTarget::Open(pdf, PdfExisting::kRefuse, &target).ok());
  target->device()->write("%PDF-1.4 whole");
  dir_.Write("out.pdf", "someone else's");
  EXPECT_EQ(target->Commit().message(), "?Open Failed, File already exits - " + pdf);
  target.reset();
  EXPECT_EQ(ReadFile(pdf), "someone else's");
  EXPECT_EQ(Entries(), QStringList{"out.pdf"});
}

// With no printer at all, a save dialog asks where the PDF goes (the
// folder's name with .pdf suggested), and Print says where it went;
// Cancel there prints nothing and says nothing.
TEST_F(PrintTest, WithoutAPrinterTheListingGoesToAPdfFileTheUserNames) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this system has a printer";
  const std::string folder = dir_.path("MAIL.ORV");
  const std::string chosen = dir_.path("listing.pdf");
  // An empty folder too: a PDF file costs no sheet, it gets the headings.
  for (auto [accept, count] : {std::pair(false, 3), std::pair(true, 3), std::pair(true, 0)}) {
    SCOPED_TRACE(accept ? "saved" : "cancelled");
    QFile::remove(QString::fromStdString(chosen));
    DocList docs = Letters(count);
    messages_.clear();
    QString suggested;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->acceptMode(), QFileDialog::AcceptSave);
      suggested = box->selectedFiles().value(0);
      if (!accept) return box->reject();
      box->selectFile(QString::fromStdString(chosen));
      static_cast<QDialog*>(box)->accept();
    });
    Print(&owner_, {&docs, settings::kAll, folder, std::nullopt, Ticking()});
    ExpectJobGone();
    EXPECT_EQ(suggested.toStdString(), dir_.path("MAIL.pdf"));
    if (!accept) {
      EXPECT_TRUE(messages_.empty());
      EXPECT_EQ(Entries(), QStringList{});
      continue;
    }
    EXPECT_EQ(messages_, std::vector<std::string>{SavedPdfText(chosen)});
    std::vector<std::vector<std::string>> pages = PdfPages(chosen);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), 2u + docs.size());
  }
}

// Presses Cancel (or a key) in the progress window while page 2 is printed:
// the check runs whenever the job lets events through.
TEST_F(PrintTest, CancelDuringPageTwoEndsTheJobAfterIt) {
  struct Case {
    const char* how;
    std::function<void(QWidget*)> cancel;
  } cases[] = {
      {"Cancel", [](QWidget* w) { Control<QPushButton>(w, kIdCancel)->click(); }},
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    DocList docs = Letters(400);
    std::string pdf = dir_.path(std::string(c.how) + ".pdf");
    auto watching = std::make_shared<bool>(true);
    auto saw = std::make_shared<std::vector<std::string>>();
    std::function<void()> watch;
    watch = [&, watching, saw] {
      if (!*watching) return;
      QWidget* w = ProgressWindow();
      QString page = w ? Control<QLabel>(w, Printing::kIdPage)->text() : QString();
      if (page == "Page 2") {
        saw->push_back(w->windowTitle().toStdString());
        saw->push_back(Control<QLabel>(w, Printing::kIdPrinter)->text().toStdString());
        saw->push_back(owner_.isEnabled() ? "owner enabled" : "owner disabled");
        w->close();  // the Close item is greyed: nothing happens
        saw->push_back(w->isVisible() ? "still open" : "closed");
        c.cancel(w);
        saw->push_back(owner_.isEnabled() ? "owner enabled" : "owner disabled");
        *watching = false;
        return;
      }
      QMetaObject::invokeMethod(qApp, watch, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, watch, Qt::QueuedConnection);
    Print(&owner_, Request(&docs, pdf));
    *watching = false;

    EXPECT_EQ(*saw, (std::vector<std::string>{"Print - MAIL.ORV", "Orvane PDF, PDF, " + pdf,
                                              "owner disabled", "still open", "owner enabled"}));
    EXPECT_TRUE(messages_.empty());
    ExpectJobGone();
    std::vector<std::vector<std::string>> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2u);  // pages 1 and 2 printed, the job ended properly
    EXPECT_TRUE(pages[1][0].ends_with("Page 2"));
  }
}

}  // namespace
}  // namespace orv::ui
