// The main window's menu and its folder commands, run as the menu runs
// them, with the dialogs worked while they are open.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "foundation/settings.h"
#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "shell/listing_view.h"
#include "shell/window_fixture.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"

namespace orv::ui {
namespace {

// The base fixture supplies the window, its state, the directory root_ and the recorders messages_
// and help_. Where a test compares a recorder's whole list, an unexpected extra message fails it
// too.
class MainWindowTest : public test::WindowTest {
 protected:
  // Types `text` in the dialog's edit field `field` and presses OK.
  static void TypeAndOk(QDialog* d, int field, const QString& text) {
    // Field 502 takes the name in the Open Folder dialog and 802 in the New Folder dialog, so the
    // number has to suit the dialog that is open.
    Control<QLineEdit>(d, field)->setText(text);
    Control<QPushButton>(d, kIdOk)->click();
  }
};

TEST_F(MainWindowTest, TheWholeMenu) {
  QList<QAction*> bar = window_->menuBar()->actions();
  std::vector<std::string> top;
  for (QAction* a : bar) top.push_back(a->text().toStdString());
  // Order and exact text both count, including the & before each access key.
  EXPECT_EQ(top, (std::vector<std::string>{"&File", "&View", "&Search", "&Add", "&Extract",
                                           "&Listing", "&Help"}));
  std::vector<std::string> file;
  for (QAction* a : bar[0]->menu()->actions())
    if (a->isVisible())  // the recent folders' separator shows only with recent folders
      file.push_back(
          a->isSeparator() ? "-" : a->objectName().toStdString() + " " + a->text().toStdString());
  EXPECT_EQ(file, (std::vector<std::string>{
                      "800 &New Folder ...", "500 &Open Folder...", "1000 &Close Folder", "-",
                      "600 &Print", "6000 Export &Folder…", "6100 Fetch &Mail…",
                      "2000 &Settings ...", "-", "700 E&xit", "400 A&bout ORV..."}));
  // An action's object name is its command number in decimal. findChild searches the whole tree
  // under the window, so this pins that the commands exist, not which menu holds them.
  for (int id : {5000, 4000, 3000, 900, 403, 404, 6201, 6208, 6210, 6220})
    EXPECT_NE(window_->findChild<QAction*>(QString::number(id)), nullptr) << id;
}

TEST_F(MainWindowTest, OpenFolderListsItFromTheTopWithTheFirstDocumentSelected) {
  test::MakeFolder(dir_, root_ + "/LETTERS.ORV", 40);
  // A leftover offset, so that the check for 0 below proves that opening resets it.
  state().listing.iLineOffset = 12;
  // The dialog's handler has to be set before the command, which doesn't return while the modal
  // dialog is open.
  test::WhenModal([](QDialog* d) { TypeAndOk(d, 502, "LETTERS"); });
  window_->Command(cmd::kOpenFolder);
  ASSERT_TRUE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane - LETTERS.ORV");
  EXPECT_EQ(state().listing.iLineOffset, 0);
  EXPECT_EQ(state().listing.iSelectedRecord, 0);
  // The typed name LETTERS gains its extension, and the profile keeps the full path although the
  // title shows just the file name.
  EXPECT_EQ(Key("DefaultFolder"), root_ + "/LETTERS.ORV");
  EXPECT_EQ(Key("DefaultPath"), root_);
  window_->listing()->viewport()->grab();
  EXPECT_EQ(state().listing.iSelectedLine, 1);
  EXPECT_EQ(window_->listing()->verticalScrollBar()->maximum(), 40);
  EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(MainWindowTest, OpenFolderThatFailsClosesTheOneBefore) {
  test::MakeFolder(dir_, root_ + "/LETTERS.ORV", 3);
  dir_.Write("BROKEN.ORV", std::string(300, '\x7f'));
  ASSERT_TRUE(Folder::Open("LETTERS.ORV", &state().folder).ok());
  test::WhenModal([](QDialog* d) { TypeAndOk(d, 502, "BROKEN"); });
  // The answer to the salvage question is no, so no New Folder dialog follows and no second
  // handler is needed.
  messages_.answer = false;  // no salvage
  window_->Command(cmd::kOpenFolder);
  EXPECT_FALSE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane");
  ASSERT_EQ(messages_.texts.size(), 2u);
  // rfind from position 0 tests for a prefix; the reason for the damage that follows the name is
  // left open.
  EXPECT_EQ(messages_.texts[0].rfind("?Damaged folder BROKEN.ORV", 0), 0u) << messages_.texts[0];
  EXPECT_EQ(messages_.texts[1], "Salvage its documents into a new folder?");
  // A folder that didn't open must not become the default.
  EXPECT_EQ(Key("DefaultFolder"), "<absent>");
}

TEST_F(MainWindowTest, OpenFolderCancelledChangesNothing) {
  test::MakeFolder(dir_, root_ + "/LETTERS.ORV", 3);
  ASSERT_TRUE(Folder::Open("LETTERS.ORV", &state().folder).ok());
  // The folder was put straight into the state, past the commands that set the title, so the title
  // is brought up to date by hand.
  window_->UpdateTitle();
  test::WhenModal([](QDialog* d) { Control<QPushButton>(d, kIdCancel)->click(); });
  window_->Command(cmd::kOpenFolder);
  EXPECT_TRUE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane - LETTERS.ORV");
}

TEST_F(MainWindowTest, NewFolderThenCloseFolder) {
  test::WhenModal([](QDialog* d) { TypeAndOk(d, 802, "FRESH"); });
  window_->Command(cmd::kNewFolder);
  ASSERT_TRUE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane - FRESH.ORV");
  // A new folder has no document to select, unlike an opened one, which starts at record 0.
  EXPECT_EQ(state().listing.iSelectedRecord, -1);
  EXPECT_EQ(Key("DefaultFolder"), root_ + "/FRESH.ORV");

  window_->Command(cmd::kCloseFolder);
  EXPECT_FALSE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane");
  EXPECT_EQ(window_->listing()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(window_->listing()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(MainWindowTest, NewFolderThatFailsLeavesNoneOpen) {
  test::MakeFolder(dir_, root_ + "/LETTERS.ORV", 3);
  ASSERT_TRUE(Folder::Open("LETTERS.ORV", &state().folder).ok());
  // The name stands for the folder that is already there, so creating it fails. The folder open
  // before is closed all the same.
  test::WhenModal([](QDialog* d) { TypeAndOk(d, 802, "LETTERS"); });
  window_->Command(cmd::kNewFolder);
  EXPECT_FALSE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane");
  EXPECT_EQ(messages_.texts,
            std::vector<std::string>{"?Open Failed, File already exits - LETTERS.ORV"});
}

// A damaged folder: the offer to salvage it, the New Folder box for the
// folder its documents go into, what became of each, and the new folder open.
TEST_F(MainWindowTest, DamagedFolderIsOfferedForSalvage) {
  test::MakeFolder(dir_, root_ + "/BAD.ORV", 3);
  // Only the index block's position is overwritten, with 10 in four bytes; the documents stay
  // whole, so salvage can save all three.
  test::SetBytes(root_ + "/BAD.ORV", 2, test::Le32(10));  // the first block inside the header
  // The steps answer the dialogs in the order they open. The salvage question isn't one of them:
  // it goes through messages_, which answers yes unless a test sets it otherwise.
  test::DialogScript script;
  script.Then([](QDialog* d) { TypeAndOk(d, 502, "BAD.ORV"); });
  script.Then([](QDialog* d) { TypeAndOk(d, 802, "SAVED"); });
  window_->Command(cmd::kOpenFolder);
  // Shows that both dialogs did open; the checks after it rely on the salvage having run.
  EXPECT_TRUE(script.done());
  ASSERT_TRUE(state().folder_open());
  EXPECT_EQ(state().folder->docs().size(), 3u);
  EXPECT_EQ(window_->windowTitle(), "Orvane - SAVED.ORV");
  EXPECT_EQ(messages_.texts, (std::vector<std::string>{
                                 "?Damaged folder BAD.ORV - index block at 10 overlaps the header",
                                 "Salvage its documents into a new folder?",
                                 "saved 1 as 1\nsaved 2 as 2\nsaved 3 as 3\n"}));
}

// A folder that hides documents behind a free entry lists what a reader
// sees; Add says it is damaged, before any dialog, and offers the salvage
// that copies the hidden documents too.
TEST_F(MainWindowTest, FolderHidingDocumentsRefusesAddAndOffersSalvage) {
  test::MakeFolder(dir_, root_ + "/HIDES.ORV", 3);
  // An ID of 0 makes the entry a free one, and the list ends there. Documents 2 and 3 are still in
  // the file, but docs() is empty.
  test::SetBytes(root_ + "/HIDES.ORV", 260, test::Le16(0));  // document 1's ID
  ASSERT_TRUE(
      Folder::Open("HIDES.ORV", &state().folder, {.access = FolderAccess::kDesktop}).ok());
  EXPECT_EQ(state().folder->docs().size(), 0u);
  test::DialogScript script;
  // The one dialog expected is New Folder, for the salvage; Add's own must not open.
  script.Then([](QDialog* d) { TypeAndOk(d, 802, "SAVED"); });
  window_->Command(cmd::kAdd);
  EXPECT_TRUE(script.done());
  ASSERT_EQ(messages_.texts.size(), 3u);
  EXPECT_EQ(messages_.texts[0],
            "?Damaged folder HIDES.ORV - document 2 (entry at 388) stands after a free entry and "
            "is not listed (and 1 more); nothing is added to it: orvtool salvage (or the salvage "
            "the desktop program offers) copies what it holds into a new folder");
  // Salvage numbers the documents anew from 1. Document 1 is not among them, since its entry now
  // counts as free.
  EXPECT_EQ(messages_.texts[2], "saved 2 as 1\nsaved 3 as 2\n");
  ASSERT_TRUE(state().folder_open());
  EXPECT_EQ(state().folder->docs().size(), 2u);
}

// A folder that may not be written opens read-only: so titled, and Add
// says so before any dialog.
TEST_F(MainWindowTest, ReadOnlyFolderIsTitledAndRefusesAdd) {
  test::MakeFolder(dir_, root_ + "/LETTERS.ORV", 1);
  // Tests run as root, for whom permissions make no file read-only (the
  // reliability tests open one on a read-only mount): opened for reading.
  ASSERT_TRUE(Folder::Open("LETTERS.ORV", &state().folder, {.access = FolderAccess::kRead}).ok());
  window_->UpdateTitle();
  EXPECT_EQ(window_->windowTitle(), "Orvane - LETTERS.ORV (read-only)");
  // No handler is set for a dialog, so one that opened here would keep the command from returning.
  window_->Command(cmd::kAdd);
  EXPECT_EQ(messages_.texts, std::vector<std::string>{"?Folder is read-only - LETTERS.ORV"});
}

// With no folder open the commands that work on one open no dialog and
// write nothing: each says there is nothing, or does nothing.
TEST_F(MainWindowTest, WithoutAFolderTheFolderCommandsOpenNoDialog) {
  // An empty message list means that the command must do nothing without a word.
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> messages;
  };
  // The lambdas copy the number or mode, because they run in the loop below, long after these
  // calls have returned.
  auto menu = [this](int id) { return [this, id] { window_->Command(id); }; };
  auto double_click = [this](std::uint16_t mode) {
    return [this, mode] {
      // kClickViews decides whether a double click views or extracts, so both settings are tried.
      state().wSettings = mode;
      emit window_->listing()->doubleClicked();
    };
  };
  const Case cases[] = {
      {"View", menu(cmd::kView), {}},
      {"Extract", menu(cmd::kExtract), {"?No document to extract"}},
      {"Print", menu(cmd::kPrint), {"?No folder is open."}},
      {"Search", menu(cmd::kSearch), {"?No folder is open."}},
      {"double click, view", double_click(settings::kAll), {}},
      {"double click, extract", double_click(settings::kAll & ~settings::kClickViews), {}},
  };
  for (const Case& c : cases) {
    messages_.texts.clear();
    std::string dialog;
    // Queued before the command runs: if a modal dialog did open, its event loop would fire the
    // timer, which notes the title and closes it, so the test fails instead of hanging.
    QTimer::singleShot(0, [&dialog] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog = d->windowTitle().toStdString();
        d->reject();
      }
    });
    c.run();
    // With no dialog the timer is still waiting. It has to fire now, while the dialog string it
    // refers to exists and before the next case starts.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog, "") << c.what;
    EXPECT_EQ(messages_.texts, c.messages) << c.what;
  }
  // None of the commands may leave a file behind.
  EXPECT_TRUE(QDir(QString::fromStdString(root_)).entryList(QDir::Files).isEmpty());
}

// The keys a desktop user expects: Ctrl+N, Ctrl+O, Ctrl+P, F1 and Ctrl+Q.
TEST_F(MainWindowTest, TheStandardKeysRunTheirCommands) {
  // Shortcuts reach the active window only, and a dialog from the case before may have taken the
  // activation, so each case asks for it again.
  auto activate = [this] {
    window_->activateWindow();
    return QTest::qWaitForWindowActive(window_.get());
  };
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::string dialog;
    std::vector<std::string> messages, requests;
  } kCases[] = {
      {Qt::Key_N, Qt::ControlModifier, "New Folder", {}, {}},
      {Qt::Key_O, Qt::ControlModifier, "Open Folder", {}, {}},
      {Qt::Key_P, Qt::ControlModifier, "", {"?No folder is open."}, {}},
      {Qt::Key_F1, Qt::NoModifier, "", {}, {"index " + state().help.zsHelpFileName}},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(activate());
    messages_.texts.clear();
    help_.requests.clear();
    std::string dialog;
    if (!c.dialog.empty())
      test::WhenModal([&dialog](QDialog* d) {
        dialog = d->windowTitle().toStdString();
        d->reject();
      });
    QTest::keyClick(window_.get(), c.key, c.modifiers);
    if (!c.dialog.empty()) {
      // Waits until the handler has seen the dialog, in case it opens only after the key click
      // returns.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.empty(); }));
    }
    EXPECT_EQ(dialog, c.dialog) << c.key;
    EXPECT_EQ(messages_.texts, c.messages) << c.key;
    EXPECT_EQ(help_.requests, c.requests) << c.key;
  }
  ASSERT_TRUE(activate());
  // The key has to arrive once exec is running, because a quit before that has no effect. Exit
  // code 0 then means Ctrl+Q worked, while the timer after it would end the loop with 1.
  QTimer::singleShot(0, [this] { QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier); });
  QTimer::singleShot(3000, [] { QApplication::exit(1); });  // Ctrl+Q did nothing
  EXPECT_EQ(QApplication::exec(), 0);
}

// A folder handed over by a second copy opens and becomes the default.
TEST_F(MainWindowTest, AHandedFolderOpens) {
  test::MakeFolder(dir_, root_ + "/LETTERS.ORV", 2);
  window_->TakeHandedFolder(root_ + "/LETTERS.ORV");
  ASSERT_TRUE(state().folder_open());
  EXPECT_EQ(state().iLinesDOC(), 2);
  // The title shows the name the folder was opened by, here the full path.
  EXPECT_EQ(window_->windowTitle().toStdString(), "Orvane - " + root_ + "/LETTERS.ORV");
  EXPECT_EQ(Key("DefaultFolder"), root_ + "/LETTERS.ORV");
  // A handed folder that can't be opened still closes the one before, and the failure is reported.
  window_->TakeHandedFolder(root_ + "/GONE.ORV");
  EXPECT_FALSE(state().folder_open());
  EXPECT_EQ(messages_.texts,
            std::vector<std::string>{"?Open failed for file " + root_ + "/GONE.ORV"});
}

TEST_F(MainWindowTest, ExitClosesTheFolderAndTheHelp) {
  test::MakeFolder(dir_, root_ + "/LETTERS.ORV", 1);
  ASSERT_TRUE(Folder::Open("LETTERS.ORV", &state().folder).ok());
  // Opens the help first, so that there is something for the end of the program to quit.
  OpenHelpIndex(state().help, help_, "orv_strt.hlp");
  QTimer::singleShot(0, [this] { window_->Command(cmd::kExit); });
  EXPECT_EQ(QApplication::exec(), 0);
  // Called after the loop has returned; by the end of it the folder is closed and the help has had
  // its quit request.
  window_->EndProgram();
  EXPECT_FALSE(state().folder_open());
  EXPECT_EQ(help_.requests, (std::vector<std::string>{"index orv_strt.hlp", "quit orv_strt.hlp"}));
  // Opening the file a second time shows that the closed folder keeps no hold on it.
  std::unique_ptr<Folder> again;
  EXPECT_TRUE(Folder::Open("LETTERS.ORV", &again).ok());
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheLoopLikeExit) {
  // No timer ends the loop here, so the test finishes only if closing the window does.
  QTimer::singleShot(0, [this] { window_->close(); });
  EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace orv::ui
