// About: the About box (template "AboutBox"), with the program's name and
// version and a button that opens the release notes. The version line
// ("Version 0.0" in the template) is set from version.h when the box
// opens. In help-pick mode the box shows the help cursor.
//
// Closing it (OK, Escape, the window's close button) tells the help engine,
// when a help file was opened, that the program no longer needs it, and
// from then on no help counts as open. The release-notes button opens
// ORVNOTES.HLP at its index and leaves the box open.
#pragma once

#include <QDialog>

#include "foundation/ids.h"

class QPushButton;

namespace orv::ui {

class MainWindow;

class About : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdName = kAboutIdName;
  static constexpr int kIdVersion = kAboutIdVersion;
  static constexpr int kIdNotes = kAboutIdNotes;

  // `owner` is the main window: its help state, help engine and help-pick
  // mode; it must outlive the box.
  explicit About(MainWindow* owner);

  void done(int result) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void FollowHelpPick(bool on);

  MainWindow* owner_;
  QPushButton* ok_;
};

}  // namespace orv::ui
