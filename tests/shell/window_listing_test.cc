// The main window beyond the plain listing: its order, the filter, the
// recent folders, dragging a document out and the progress of a large drop,
// each worked as a user works them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QTest>
#include <QUrl>
#include <memory>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "print/pdf_text.h"
#include "shell/gui_support.h"
#include "shell/listing_view.h"
#include "shell/main_window.h"
#include "shell/window_fixture.h"
#include "shell/window_profile.h"
#include "support/temp_files.h"

namespace orv::ui {
namespace {

using test::ReadFile;

struct Letter {
  const char* name;
  const char* to;
  std::string text;
};

class WindowListingTest : public test::WindowTest {
 protected:
  // A folder of `letters` at `name` (made when it is not there), opened;
  // nothing selected.
  void OpenLetters(const std::string& name, const std::vector<Letter>& letters) {
    std::unique_ptr<Folder> f;
    if (!test::FileExists(root_ + "/" + name)) {
      ASSERT_TRUE(Folder::Create(root_ + "/" + name, &f).ok());
    }
    for (const Letter& l : letters) {
      PendingDocument p;
      p.path = dir_.Write(l.name, l.text);
      p.to = l.to;
      p.from = "Sender";
      p.subject = std::string("About ") + l.to;
      p.day = {1, 3, 92};
      ASSERT_TRUE(f->AddDocument(p).ok());
    }
    f.reset();
    state().folder.reset();
    ASSERT_TRUE(Folder::Open(root_ + "/" + name, &state().folder).ok());
    state().listing = {};
    window_->RepaintListing();
    window_->listing()->viewport()->grab();  // laid out: the window lines are known
  }
  // The To column of the lines shown, top to bottom.
  std::vector<std::string> ShownTo() {
    std::vector<std::string> to;
    const DocList& docs = state().folder->docs();
    for (int r = 0; r < state().shown_rows(); ++r) {
      std::string t(docs[state().rows.doc(r)].zsTo.view());
      to.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
    }
    return to;
  }
  void ClickLine(int k) {
    int h = window_->listing()->cellHeight();
    QTest::mouseClick(window_->listing()->viewport(), Qt::LeftButton, {}, QPoint(5, k * h + h / 2));
  }
  void ClickTitle(int character) {
    ListingView* v = window_->listing();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                      QPoint(character * v->cellWidth() + 1, v->cellHeight() / 2));
  }

  const std::vector<Letter> kLetters = {{"A.TXT", "bravo", "first letter"},
                                        {"B.TXT", "\xC3\x89mile", "second letter"},
                                        {"C.TXT", "alpha", "third letter"},
                                        {"D.TXT", "Echo", "fourth letter"},
                                        {"E.TXT", "ALPHA", "fifth letter"}};
};

// A column dragged wider is kept in the profile and read back at the next
// start.
TEST_F(WindowListingTest, DraggedColumnWidthsAreKeptInTheProfile) {
  OpenLetters("F.ORV", kLetters);
  ListingView* v = window_->listing();
  const int y = v->cellHeight() / 2;
  const QPoint divider(static_cast<int>(8 * v->cellWidth()) - 1, y);
  QTest::mousePress(v->viewport(), Qt::LeftButton, {}, divider);
  QTest::mouseMove(v->viewport(), QPoint(static_cast<int>(15 * v->cellWidth()), y));
  QTest::mouseRelease(v->viewport(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(15 * v->cellWidth()), y));
  EXPECT_EQ(Key("ColumnWidths"), "id=15 name=13 size=11 date=11 to=21 from=21 subject=41 tags=25");
  EXPECT_EQ(Key("SortBy"), "<absent>");  // the drag sorted nothing
  AppState next{ProfileStore(DefaultProfilePath())};
  GetWinIniFile(next);
  EXPECT_EQ(next.column_widths[0], 15);
}

// Sorting moves lines, never the selection's meaning: the line clicked
// after a sort is the document a double click extracts.
TEST_F(WindowListingTest, SortedBySubjectTheClickedLineIsTheDocumentExtracted) {
  OpenLetters("F.ORV", kLetters);
  window_->Command(cmd::kSortBy + 7);  // Subject
  EXPECT_EQ(ShownTo(),
            (std::vector<std::string>{"alpha", "ALPHA", "bravo", "Echo", "\xC3\x89mile"}));
  EXPECT_EQ(Key("SortBy"), "subject");
  ClickLine(4);  // "Echo", the fourth letter
  EXPECT_EQ(state().listing.iSelectedRecord, 3);

  QDir().mkpath(QString::fromStdString(root_ + "/out"));
  state().zsPathName = root_ + "/out";
  state().wSettings = settings::kAll & ~(settings::kClickViews | settings::kLaunch);
  emit window_->listing()->doubleClicked();
  EXPECT_EQ(ReadFile(root_ + "/out/D.TXT"), "fourth letter");

  // Reversed, the same document stays selected on its new line.
  window_->Command(cmd::kSortDescending);
  EXPECT_EQ(ShownTo().front(), "\xC3\x89mile");
  EXPECT_EQ(state().listing.iSelectedRecord, 3);
  window_->listing()->viewport()->grab();
  EXPECT_EQ(state().listing.iSelectedLine, 2);
  EXPECT_EQ(Key("SortBy"), "subject descending");
  AppState next_start(state().profile);
  GetWinIniFile(next_start);
  EXPECT_EQ(next_start.rows.order(), (SortOrder{SortColumn::kSubject, true}));
  EXPECT_TRUE(messages_.texts.empty()) << messages_.texts.front();
}

// A click on a title sorts by it and marks it; a second click reverses; the
// order of addition is the plain listing again.
TEST_F(WindowListingTest, HeaderClicksSortAndReverse) {
  OpenLetters("F.ORV", kLetters);
  const int to_title = 8 + 13 + 11 + 9 + 10;  // inside "        To           "
  ClickTitle(to_title);
  EXPECT_EQ(state().rows.order(), (SortOrder{SortColumn::kTo, false}));
  EXPECT_EQ(ShownTo(),
            (std::vector<std::string>{"alpha", "ALPHA", "bravo", "Echo", "\xC3\x89mile"}));
  ClickTitle(to_title);
  EXPECT_EQ(state().rows.order(), (SortOrder{SortColumn::kTo, true}));
  EXPECT_EQ(MarkedHeader(settings::kShowTo, state().rows.order()), "        To\u25BC          ");
  ClickTitle(2);  // ID
  EXPECT_EQ(state().rows.order(), (SortOrder{SortColumn::kId, false}));
  window_->Command(cmd::kSortBy + 8);  // Order of Addition
  EXPECT_TRUE(state().rows.all());
  EXPECT_EQ(MarkedHeader(settings::kAll, state().rows.order()), ListingHeader(settings::kAll));
  EXPECT_EQ(Key("SortBy"), "addition");
}

// Print follows what is shown and says so under the column line.
TEST_F(WindowListingTest, PrintListsTheSortedFilteredLinesAndSaysSo) {
  OpenLetters("F.ORV", kLetters);
  std::string pdf = root_ + "/out.pdf";
  ASSERT_TRUE(state().profile.WriteKey("windows", "device", "PDF,PDF," + pdf).ok());
  state().wSettings = settings::kShowId | settings::kShowTo;
  window_->Command(cmd::kSortBy + 5);  // To
  window_->Command(cmd::kSortDescending);
  window_->Command(cmd::kFilter);
  window_->filterEdit()->setText("alpha");
  window_->ApplyFilter();
  window_->Command(cmd::kPrint);
  auto pages = test::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], (std::vector<std::string>{
                          pages[0][0], "ID To",
                          "Sorted by To, descending; 2 of 5 documents matching \"alpha\"",
                          "3 alpha", "5 ALPHA"}));  // equal: in list order either way
}

// Ctrl+F and "/" open the filter; typing narrows after a pause; Escape ends
// help-pick mode first, then clears the filter and brings back the full
// listing and the document selected before.
TEST_F(WindowListingTest, FilterNarrowsAndEscapeRestores) {
  OpenLetters("F.ORV", kLetters);
  state().listing.iSelectedRecord = 1;  // Émile
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(window_->filterEdit()->isVisible());
  QTest::keyClicks(window_->filterEdit(), "ALPHA");
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->filterCount()->text() == "2 of 5 documents"; }))
      << window_->filterCount()->text().toStdString();
  EXPECT_EQ(ShownTo(), (std::vector<std::string>{"alpha", "ALPHA"}));
  EXPECT_EQ(state().listing.iSelectedRecord, 2);  // the hidden selection gave way

  window_->filterEdit()->clear();
  QTest::keyClicks(window_->filterEdit(), "emile 3/1/1992");  // accents, case, the full date
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->filterCount()->text() == "1 of 5 documents"; }))
      << window_->filterCount()->text().toStdString();
  QTest::keyClicks(window_->filterEdit(), " nothing");
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->filterCount()->text() == "0 of 5 documents"; }))
      << window_->filterCount()->text().toStdString();

  window_->SetHelpPick(true);
  QTest::keyClick(window_->filterEdit(), Qt::Key_Escape);
  EXPECT_FALSE(state().help.bHelpContext);
  EXPECT_TRUE(window_->filterEdit()->isVisible());
  QTest::keyClick(window_->filterEdit(), Qt::Key_Escape);
  EXPECT_FALSE(window_->filterEdit()->isVisible());
  EXPECT_TRUE(state().rows.all());
  EXPECT_EQ(state().shown_rows(), 5);
  EXPECT_EQ(state().listing.iSelectedRecord, 1);

  QTest::keyClick(window_.get(), Qt::Key_Slash);
  EXPECT_TRUE(window_->filterEdit()->isVisible());
  EXPECT_TRUE(window_->filterEdit()->text().isEmpty());
}

// The last folders opened, newest first, at most eight; one chosen opens
// as Open Folder opens; one that is gone is dropped with a message.
TEST_F(WindowListingTest, RecentFoldersOpenAndMissingOnesAreDropped) {
  std::vector<std::string> paths;
  for (int i = 1; i <= 9; ++i) {
    OpenLetters("F" + std::to_string(i) + ".ORV", {{"A.TXT", "x", "x"}});
    window_->NoteOpenedFolder();
    paths.insert(paths.begin(), root_ + "/F" + std::to_string(i) + ".ORV");
  }
  OpenLetters("F3.ORV", {});  // again: to the front, once
  window_->NoteOpenedFolder();
  std::vector<std::string> want = {root_ + "/F3.ORV", paths[0], paths[1], paths[2],
                                   paths[3],          paths[4], paths[5], paths[7]};
  EXPECT_EQ(ReadRecentFolders(state().profile), want);

  emit window_->menuBar()->actions()[0]->menu()->aboutToShow();
  auto* item = window_->findChild<QAction*>(QString::number(cmd::kRecentFolder + 3));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "&3 " + paths[1]);
  item->trigger();
  EXPECT_EQ(window_->windowTitle().toStdString(), "Orvane - " + paths[1]);
  EXPECT_EQ(state().listing.iSelectedRecord, 0);
  EXPECT_EQ(Key("DefaultFolder"), paths[1]);
  EXPECT_EQ(ReadRecentFolders(state().profile).front(), paths[1]);

  ASSERT_EQ(::unlink(paths[0].c_str()), 0);  // F9.ORV
  window_->Command(cmd::kRecentFolder + 3);
  EXPECT_EQ(messages_.texts, std::vector<std::string>{"?The folder " + paths[0] +
                                                      " is no longer there; it was taken off "
                                                      "the recent folders."});
  EXPECT_EQ(ReadRecentFolders(state().profile).size(), 7u);
  EXPECT_EQ(window_->windowTitle().toStdString(), "Orvane - " + paths[1]);
}

// What a file manager would receive: a drop naming a file in a private
// directory whose bytes are the document's. A second drag never
// overwrites the first file.
class DropTarget : public QWidget {
 public:
  QList<QUrl> urls;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    urls = e->mimeData()->urls();
    e->acceptProposedAction();
  }
};

TEST_F(WindowListingTest, DraggedOutTheDropNamesAByteIdenticalCopy) {
  std::string bytes("binary\0\x1A\xFF text", 14);
  OpenLetters("F.ORV", {{"A.TXT", "x", "first"}, {"REPORT.DAT", "y", bytes}});
  DropTarget target;
  target.setAcceptDrops(true);
  target.show();
  std::vector<std::string> files;
  for (int drag = 0; drag < 2; ++drag) {
    std::unique_ptr<QMimeData> data(window_->DragOutData(1));
    ASSERT_NE(data, nullptr);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&target, &drop);
    ASSERT_EQ(target.urls.size(), 1u);
    ASSERT_TRUE(target.urls[0].isLocalFile());
    files.push_back(target.urls[0].toLocalFile().toStdString());
    EXPECT_EQ(ReadFile(files.back()), bytes);
    EXPECT_EQ(QFileInfo(QString::fromStdString(files.back())).fileName(), "REPORT.DAT");
  }
  EXPECT_NE(files[0], files[1]);
  EXPECT_EQ(ReadFile(files[0]), bytes);
  struct stat st;
  ASSERT_EQ(::stat(window_->dragFiles().directory().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(messages_.texts.empty());
}

// Cancel in the progress of a large drop: the part in hand is finished, the
// rest is not written, and what went in is said.
TEST_F(WindowListingTest, ADropCancelledMidwayKeepsAndReportsWhatWentIn) {
  OpenLetters("F.ORV", {});
  state().wSettings = settings::kAll & ~(settings::kExternal | settings::kDeleteAdded);
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i)  // messages: the details form accepts them at once
    paths.push_back(dir_.Write("M" + std::to_string(i) + ".MHS",
                               "\x03\x0A"
                               "From: a\nTo: b\nSubject: " +
                                   std::to_string(i) + "\n"));
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [this] {
    auto* p = window_->findChild<QProgressDialog*>("progress");
    if (p && p->value() > 0) p->cancel();
  });
  cancel.start(0);
  window_->DragFiles(paths);
  ASSERT_EQ(state().iLinesDOC(), 8);
  EXPECT_EQ(state().folder->docs()[7].iUDI, 8);
  EXPECT_EQ(messages_.texts,
            std::vector<std::string>{"Cancelled: 8 of the 20 dropped files were added; the rest "
                                     "were not."});
  std::unique_ptr<Folder> reread;
  state().folder.reset();
  ASSERT_TRUE(Folder::Open(root_ + "/F.ORV", &reread).ok());
  EXPECT_EQ(reread->docs().size(), 8u);
}

}  // namespace
}  // namespace orv::ui
