// The program's state, in one record that the main window owns and hands
// to every command and dialog, and the folder commands that work on it
// without a window: reading the profile, opening a folder at start-up or
// from the Open Folder box, making one with New Folder, closing it.
//
// Each command returns the message to show (ok when there is none); the
// window shows it, sets the title from WindowTitle and repaints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/profile.h"
#include "shell/help.h"
#include "shell/listing_columns.h"
#include "shell/catalogue_state.h"
#include "shell/listing_rows.h"
#include "shell/listing_state.h"
#include "volumes/file_box.h"
#include "store/folder.h"
#include "store/salvage.h"

namespace orv {

// The file boxes' part (FileBoxState) is handed to them and taken back.
struct AppState : FileBoxState {
  // The open folder with its document list; null when none is open
  // ("a folder is open" means this is set). It is held by its absolute
  // path: the Add box changes the current directory.
  std::unique_ptr<Folder> folder;
  // The open folder's name as it was given (typed, chosen or on the
  // command line), for the title, messages and the printout.
  std::string folder_name;

  // The profile file every value below is read from and written to.
  ProfileStore profile;

  // The settings word (settings.h). Dialogs hand a changed word back; the
  // main window stores it here and calls WriteSettingsProfile.
  std::uint16_t wSettings = settings::kNewProfile;

  std::string zsDefFolderExt;  // extension added to a new folder's name without a dot

  // The viewer's size as the user last left it ("ViewerSize"); 0 for the
  // template's.
  int viewer_width = 0;
  int viewer_height = 0;

  // The listing's scroll offsets, sizes and selection (iSelectedRecord is
  // what View, Extract and the double click act on).
  ListingState listing;
  // The documents the listing shows, in its order and under its filter.
  ListingRows rows;
  // The listing's column widths in cells, as the user dragged them
  // ("ColumnWidths").
  ColumnWidths column_widths = DefaultColumnWidths();
  // The folder's catalogue, and the edits not yet written (catalogue_state.h).
  CatalogueState catalogue;
  // Why the pending names, tags and notes could not be written when the
  // last folder closed (ok: they were, or there were none); the window
  // shows it once and clears it.
  Status unwritten_catalogue;

  HelpState help;

  explicit AppState(ProfileStore store = ProfileStore()) : profile(std::move(store)) {}

  bool folder_open() const { return folder != nullptr; }
  int iLinesDOC() const { return folder ? static_cast<int>(folder->docs().size()) : 0; }
  // The number of listing lines below the header: iLinesDOC until a sort
  // or a filter is used.
  int shown_rows() const { return folder ? rows.count(folder->docs()) : 0; }
};

// GetWinIniFile: every value of section [ORV] into the state; zsPathName
// becomes zsDefPath. Always overwrites, also wSettings and the listing's
// order.
void GetWinIniFile(AppState& state);

// WriteSettingsProfile: wSettings into "SETTINGS".
Status WriteSettingsProfile(AppState& state);

// The viewer's size as it was left becomes the state and, when it
// changed, "ViewerSize".
Status KeepViewerSize(AppState& state, int width, int height);

// What a file box left (`left`) becomes the state; a size the user gave it
// is written to "FileBoxSize", a directory it moved to to "DefaultPath".
Status KeepFileBoxSize(AppState& state, const FileBoxState& left);

// The open folder's name as given (folder_name), else its path.
std::string FolderName(const AppState& state);

// "Orvane - <folder>" while a folder is open, else "Orvane"; " (read-only)"
// after a folder that may not be written.
std::string WindowTitle(const AppState& state);

// Start-up: opens the folder on the command line (the whole argument text;
// written to "DefaultFolder" when it opens) or else "DefaultFolder".
Status OpenStartupFolder(AppState& state, const std::string& command_line);

// A folder another copy of the program handed over (an absolute path):
// closes the open folder, opens that one, writes "DefaultFolder", scrolls
// to the top and selects the first document. On failure none is open.
Status OpenHandedFolder(AppState& state, const std::string& path);

// Close Folder: the folder is closed, nothing is selected; the scroll
// offsets stay.
void CloseFolder(AppState& state);

// Open Folder, after the Open Folder box ended with zsOpenName (the name
// typed or chosen, openable from the current directory) and zsPathName:
// closes the open folder, opens the chosen one, writes "DefaultFolder"
// and "DefaultPath", scrolls to the top and selects the first document.
// On failure no folder is open.
Status OpenChosenFolder(AppState& state);

// A folder named on the command line that is not there, in a directory
// that is: start-up offers to make it.
bool StartupFolderMissing(const std::string& command_line);
// Makes that folder (as named, never over a file), opens it and writes
// "DefaultFolder". On failure no folder is open.
Status CreateStartupFolder(AppState& state, const std::string& command_line);

// A typed name with its leading "~" (alone or before '/') as $HOME.
std::string ExpandHome(const std::string& typed);
// The directory New Folder makes the folder `typed` in: the current one
// for a bare name (the Add box may have changed it).
std::string NewFolderDirectory(const std::string& typed);

// New Folder with the name typed in its box: closes the open folder,
// expands a leading "~", adds zsDefFolderExt to a name without a dot,
// creates the folder (never over an existing file), writes
// "DefaultFolder", scrolls to the top and selects nothing. On failure no
// folder is open.
Status NewFolder(AppState& state, const std::string& typed);

// The "DefaultFolder" value for a folder opened by the Open Folder box:
// the shown directory and the name joined by one '/'; a name that has its
// own full path stands alone.
std::string DefaultFolderPath(const std::string& path_name, const std::string& open_name);

// How the desktop program opens folders: beside readers and other desktop
// programs, read-only where it may not write (store/folder.h).
FolderOptions DesktopFolderOptions();

// Salvage, from the New Folder box: closes the open folder, copies what
// can be read of `damaged` into the folder named as New Folder names it
// (store/salvage.h), opens that and writes "DefaultFolder". *documents
// tells what became of each document.
Status SalvageFolder(AppState& state, const std::string& damaged, const std::string& typed,
                     std::vector<SalvagedDocument>* documents);

}  // namespace orv
