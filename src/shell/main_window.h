// The main window: the menu, the listing of the open folder, and one
// handler per menu command.
//
// Every menu command arrives at Command(id), the one place that dispatches
// them (help-pick mode takes the command first); each command has its own
// handler below, named after it. A handler reaches what it needs through
// state() (the open folder, the settings word, the file boxes' names and
// directories, the selection), and afterwards calls RepaintListing(),
// UpdateTitle() or SaveSettings() as its work requires.
#pragma once

#include <QCursor>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "foundation/ids.h"
#include "shell/app_state.h"

namespace orv {
class HelpEngine;
}

namespace orv::ui {

class ListingView;
class MessageHook;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `help` must outlive the window.
  MainWindow(ProfileStore profile, HelpEngine* help, QWidget* parent = nullptr);
  ~MainWindow() override;

  AppState& state() { return state_; }
  HelpEngine& help() { return *help_; }
  ListingView* listing() const { return listing_; }
  // The cursor of help-pick mode, when its image loaded.
  const std::optional<QCursor>& helpCursor() const { return help_cursor_; }

  // Help-pick mode on or off: the help cursor over the window and its
  // menus, or the arrow again; helpPickChanged tells the dialogs that show
  // the help cursor.
  void SetHelpPick(bool on);
  // `dialog` shows the help cursor while help-pick mode is on, from now
  // until it is destroyed (the About box and the Add details form).
  void ShowHelpCursorIn(QWidget* dialog);

  // The listing follows the folder, the settings word and the offsets.
  void RepaintListing();
  // "Orvane - <folder>" or "Orvane".
  void UpdateTitle();
  // Writes wSettings to the profile (after a dialog changed it); a failure
  // is shown.
  void SaveSettings();
  // A dialog's word becomes the settings word; written when it changed.
  void TakeSettings(std::uint16_t wSettings);
  // Shows a failure's message, if there is one.
  void ShowStatus(const Status& s);

  // Carries out menu command `id`.
  void Command(int id);

  // The program-end clean-up: the folder closed, the help file closed,
  // the dialogs' key filter removed.
  void EndProgram();

  // Command handlers.
  void onNewFolder();
  void onOpenFolder();
  void onCloseFolder();
  void onPrint();
  void onSettings();
  void onExit();
  void onAbout();
  void onView();
  void onSearch();
  void onAdd();
  // `request` as the extraction takes it: 0 from the menu, 9993 from a
  // double click (accepted at once with the default name), 9994 for the
  // document `hDOC` (a list position; Search's extraction).
  void onExtract(int request = 0, std::size_t hDOC = 0);
  void onHelpIndex();
  void onHelpUsing();
  // A command while help-pick mode is on: its help topic instead.
  void onHelpPick(int id);
  // A double click on the listing: view or extract the selected document.
  void onDoubleClick();
  // DragFiles: files dropped on the window (full paths as bytes), each
  // through the details form; a form not accepted stops the rest.
  void DragFiles(const std::vector<std::string>& paths);

 signals:
  void helpPickChanged(bool on);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Local files dragged from a file manager are taken as a copy.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The help-index request (HelpIndexRequest) of the dialogs' key filter.
  bool event(QEvent* event) override;
  // Escape ends help-pick mode, Shift+F1 starts it, F1 opens the help index.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateMenus();

  AppState state_;
  HelpEngine* help_;
  ListingView* listing_;
  std::optional<QCursor> help_cursor_;
  std::unique_ptr<MessageHook> hook_;  // the dialogs' key filter, for the whole run
  bool ended_ = false;
};

}  // namespace orv::ui
