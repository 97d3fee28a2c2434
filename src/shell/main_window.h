// The main window: the menu, the listing of the open folder, and one
// handler per menu command.
//
// Beyond the listing of the document list, the window sorts it ("Sort by"
// in the Listing menu, or a click on a column's title), narrows it with a
// filter typed above it (Ctrl+F or "/"), offers the folders opened last in
// the File menu, and lets a document be dragged out as a file. Until one of
// these is used the window is the plain listing. (main_window_listing.cc)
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
#include <vector>

#include "foundation/ids.h"
#include "foundation/listing_order.h"
#include "retrieval/drag_out.h"
#include "dialogs/view_dialog.h"
#include "shell/app_state.h"
#include "shell/catalogue_reader.h"
#include "shell/listing_filter.h"

class QLabel;
class QLineEdit;
class QMimeData;
class QTimer;

namespace orv {
class HelpEngine;
}

namespace orv::ui {

class FolderIndexer;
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
  // A failure to open the folder at `path`: shown, and for a damaged
  // folder the offer "Salvage its documents into a new folder?", then the
  // New Folder box for the folder they go into.
  void ShowOpenStatus(const Status& s, const std::string& path);

  // The size and position the window had when last closed ("MainWindow"),
  // when that still lies on a screen; else a comfortable size, centred.
  void PlaceAtStart();
  // Remembers the window's normal size and position in the profile.
  void SavePlace();
  // The open folder changed (opened, made, closed, or grown by an
  // addition): its index is built or extended in the background.
  void FolderChanged();
  // After a folder was opened or made, or none is open now: the recent
  // folders, the index, the title and the listing follow.
  void FolderOpened();
  // A second copy of the program handed `folder` over (empty: none): it is
  // opened, and the window comes to the front.
  void TakeHandedFolder(const std::string& folder);
  FolderIndexer& indexer() { return *indexer_; }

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
  // through the details form; a form not accepted stops the rest. Many
  // files show a progress window whose Cancel stops them too; what was
  // already written is reported.
  void DragFiles(const std::vector<std::string>& paths);

  // The listing's order, kept in the profile.
  void SetSortOrder(const SortOrder& order);
  // A click on a column's title: sorted by it, a second click reverses.
  void onHeaderClicked(SortColumn column);
  // The filter line above the listing (Ctrl+F, "/"), its text applied
  // after a pause in typing, and Escape: the filter cleared, the whole
  // listing and the selection back.
  void OpenFilter();
  void ApplyFilter();
  void CloseFilter();
  // Tags...: the tags of the selected document, or of every document the
  // filter shows, edited in the tags dialog; kept pending (catalogue_state.h).
  void onTags();
  // Listing > Show Catalogue Documents.
  void onShowCatalogues();
  // The pending names, tags and notes written now, as one catalogue.
  void WritePendingCatalogue();
  // Edits kept pending; the timer runs from the last change.
  void KeepCatalogueLines(const std::vector<catalogue::Line>& lines);
  // The viewer's notes: the catalogue's, and a note added kept pending.
  ViewNotes CatalogueNotes();
  // Waits for the catalogues being read and shows them (for tests).
  void WaitForCatalogue();
  QLineEdit* filterEdit() const { return filter_edit_; }
  QLabel* filterCount() const { return filter_count_; }
  // Recent folder i (from 0, the last opened first), opened as Open Folder
  // does; one no longer there is dropped from the list with a message.
  void onRecentFolder(int i);
  // The open folder goes to the front of the recent folders.
  void NoteOpenedFolder();
  // The document goes out as a file: extracted, and the data of the drag
  // naming it; null (the failure shown) when it cannot be.
  QMimeData* DragOutData(std::size_t doc);
  void onDragOut(std::size_t doc);
  const DragOutFiles& dragFiles() const { return drag_files_; }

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
  // Escape in the filter line.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Add and drops on a read-only folder: "?Folder is read-only - <path>";
  // on one that hides documents behind a free entry, that it is damaged,
  // and the offer to salvage it.
  bool RefuseReadOnly();
  void CreateMenus();
  // The document View and Extract act on (iSelectedRecord's meaning).
  int SelectedRecord() const;
  // The accepted files of a drop, written with the progress window.
  // `notes[i]`, when there, is told once document i is in (AddToFolder).
  // `reads[i]`, when there, is what the details form read of document i:
  // what the entry cuts of it goes into a catalogue written after the batch.
  void AddDropped(const std::vector<PendingDocument>& batch,
                  const std::vector<std::string>& notes = {},
                  const std::vector<DocumentInfo>& reads = {});
  void CreateListingMenu();
  QWidget* CreateFilterBar();
  void RebuildRecentMenu();
  // The commands of the Listing menu and the recent folders; false for
  // any other number.
  bool ListingCommand(int id);
  // The sort menu's marks follow the order.
  void ShowSortOrder();
  // The listing scrolled so that the selected document's line shows.
  void ScrollToSelection();
  // The documents shown, for printing, and the note saying how.
  std::string ShownNote() const;
  void UpdateFilterCount();
  // At OK in the details form: a document already in the folder is named,
  // and added only when the user says so.
  bool ConfirmAddition(QWidget* form, const PendingDocument& doc);

  AppState state_;
  HelpEngine* help_;
  ListingView* listing_;
  FolderIndexer* indexer_;
  std::optional<QCursor> help_cursor_;
  std::unique_ptr<MessageHook> hook_;  // the dialogs' key filter, for the whole run
  bool ended_ = false;

  QMenu* file_menu_ = nullptr;
  QAction* recent_end_ = nullptr;  // the separator after the recent folders
  std::vector<QAction*> recent_actions_;
  std::vector<QAction*> sort_actions_;  // in kSortColumns order
  QAction* descending_action_ = nullptr;
  QWidget* filter_bar_ = nullptr;
  QLineEdit* filter_edit_ = nullptr;
  QLabel* filter_count_ = nullptr;
  QTimer* filter_timer_ = nullptr;  // the pause after a keystroke
  ListingFilter filter_;
  bool filter_partial_ = false;
  std::string filter_error_;
  int filter_selection_ = -1;  // the selection to come back to when the filter closes
  DragOutFiles drag_files_;
  QTimer* catalogue_timer_ = nullptr;  // kPendingDelay after the last pending edit
  CatalogueReader catalogue_reader_;
  int catalogue_generation_ = 0;  // a read for an older state is dropped
  QAction* show_catalogues_action_ = nullptr;
};

}  // namespace orv::ui
