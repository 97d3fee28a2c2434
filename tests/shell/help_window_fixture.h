// A main window for the tests of settings, help and the About box: a fresh
// profile, help files named beside /opt/orvane/bin, a help engine that
// records its requests, the message boxes captured, and helpers that press
// keys where a user presses them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "shell/main_window.h"
#include "support/temp_files.h"

namespace orv::test {

class HelpWindowTest : public ::testing::Test {
 protected:
  static constexpr const char* kHelp = "/opt/orvane/bin/ORV.HLP";
  static constexpr const char* kNotes = "/opt/orvane/bin/ORVNOTES.HLP";

  void SetUp() override {
    EnsureApplication();
    setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    window_ = std::make_unique<ui::MainWindow>(ProfileStore(), &help_);
    MakeHelpPathName("/opt/orvane/bin/orv", &state().help);
    window_->resize(400, 300);
    window_->show();
  }

  AppState& state() { return window_->state(); }
  std::string Key(const std::string& key) {
    return state().profile.ReadKey("ORV", key).value_or("<absent>");
  }
  void OpenFolder(int documents) {
    MakeFolder(dir_, dir_.path("LETTERS.ORV"), documents);
    ASSERT_TRUE(Folder::Open(dir_.path("LETTERS.ORV"), &state().folder).ok());
    window_->RepaintListing();
  }

  // A key pressed while `dialog` is in front: it goes to the dialog's focus.
  static void Press(QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(focus, key, mods);
  }

  // Runs menu command `id` as the menu runs it; true when it opened a modal
  // dialog (which is then closed).
  bool CommandOpensDialog(int id) {
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        opened = true;
        d->reject();
      }
    });
    window_->findChild<QAction*>(QString::number(id))->trigger();
    QCoreApplication::processEvents();
    return opened;
  }

  static bool ShowsHelpCursor(const QWidget* w) {
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::BitmapCursor;
  }

  TempDir dir_;
  RecordingHelp help_;
  CapturedMessages messages_;
  std::unique_ptr<ui::MainWindow> window_;
};

// Records the key presses that reach the widgets it watches.
class KeySpy : public QObject {
 public:
  void Watch(QWidget* w) { w->installEventFilter(this); }
  std::vector<int> keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
};

}  // namespace orv::test
