#include "shell/app_state.h"
#include "base/paths.h"

#include <QDir>
#include <QFile>

#include "shell/window_profile.h"
#include "volumes/dir_list.h"
#include "volumes/volume.h"

namespace orv {

namespace {

// The listing of a folder just opened: from the top, `selected` chosen.
void ResetListing(AppState& state, int selected) {
  state.listing.iLineOffset = 0;
  state.listing.iCharacterOffset = 0;
  state.listing.iSelectedLine = 0;
  state.listing.iSelectedRecord = selected;
}

}  // namespace

void GetWinIniFile(AppState& state) {
  Profile p = state.profile.Read();
  state.zsDefExt = p.zsDefExt;
  state.zsDefSpec = p.zsDefSpec;
  state.zsDefFolderExt = p.zsDefFolderExt;
  state.wSettings = p.wSettings;
  state.zsOpenName = p.zsOpenName;
  state.zsDefPath = p.zsDefPath;
  state.zsPathName = state.zsDefPath;
  state.rows.SetOrder(ReadSortOrder(state.profile));
  if (std::optional<WindowPlace> viewer = state.profile.ReadPlace(kViewerKey, false)) {
    state.viewer_width = viewer->width;
    state.viewer_height = viewer->height;
  }
  if (std::optional<WindowPlace> box = state.profile.ReadPlace(kFileBoxKey, false)) {
    state.box_width = box->width;
    state.box_height = box->height;
  }
}

Status KeepViewerSize(AppState& state, int width, int height) {
  if (width <= 0 || height <= 0 || (width == state.viewer_width && height == state.viewer_height))
    return Status::Ok();
  state.viewer_width = width;
  state.viewer_height = height;
  return state.profile.WritePlace(kViewerKey, {0, 0, width, height}, false);
}

Status KeepFileBoxSize(AppState& state, const FileBoxState& left) {
  const bool changed = left.box_width != state.box_width || left.box_height != state.box_height;
  static_cast<FileBoxState&>(state) = left;
  if (!changed || state.box_width <= 0 || state.box_height <= 0) return Status::Ok();
  return state.profile.WritePlace(kFileBoxKey, {0, 0, state.box_width, state.box_height}, false);
}

Status WriteSettingsProfile(AppState& state) {
  return state.profile.WriteSettings(state.wSettings);
}

std::string WindowTitle(const AppState& state) {
  if (!state.folder) return "Orvane";
  return "Orvane - " + state.folder->path() + (state.folder->read_only() ? " (read-only)" : "");
}

FolderOptions DesktopFolderOptions() {
  return {.access = FolderAccess::kDesktop, .volumes = GetVolume};
}

Status OpenStartupFolder(AppState& state, const std::string& command_line) {
  if (!command_line.empty()) {
    state.zsOpenName = command_line;
    Status s = Folder::Open(state.zsOpenName, &state.folder, DesktopFolderOptions());
    if (!s.ok()) return s;
    return state.profile.WriteDefaultFolder(AbsolutePath(state.zsOpenName));
  }
  if (state.zsOpenName.empty()) return Status::Ok();
  return Folder::Open(state.zsOpenName, &state.folder, DesktopFolderOptions());
}

void CloseFolder(AppState& state) {
  // The pending names, tags and notes go in with the folder's closing.
  if (state.folder) state.catalogue.Write(*state.folder);
  state.catalogue.Clear();
  state.folder.reset();
  state.rows.Clear();
  state.listing.iSelectedRecord = -1;
  state.listing.iSelectedLine = 0;
}

Status OpenChosenFolder(AppState& state) {
  CloseFolder(state);
  Status s = Folder::Open(state.zsOpenName, &state.folder, DesktopFolderOptions());
  if (!s.ok()) return s;
  ResetListing(state, 0);
  s = state.profile.WriteDefaultFolder(DefaultFolderPath(state.zsPathName, state.zsOpenName));
  if (s.ok()) s = state.profile.WriteDefaultPath(state.zsPathName);
  return s;
}

Status NewFolder(AppState& state, const std::string& typed) {
  CloseFolder(state);
  Status s = NewFolderPath(typed, state.zsDefFolderExt, &state.zsOpenName);
  if (!s.ok()) return s;
  s = Folder::Create(state.zsOpenName, &state.folder, DesktopFolderOptions());
  if (!s.ok()) return s;
  ResetListing(state, -1);
  return state.profile.WriteDefaultFolder(AbsolutePath(state.zsOpenName));
}

Status SalvageFolder(AppState& state, const std::string& damaged, const std::string& typed,
                     std::vector<SalvagedDocument>* documents) {
  CloseFolder(state);
  Status s = NewFolderPath(typed, state.zsDefFolderExt, &state.zsOpenName);
  if (s.ok()) s = Salvage(damaged, state.zsOpenName, documents);
  if (s.ok()) s = Folder::Open(state.zsOpenName, &state.folder, DesktopFolderOptions());
  if (!s.ok()) return s;
  ResetListing(state, 0);
  return state.profile.WriteDefaultFolder(AbsolutePath(state.zsOpenName));
}

std::string DefaultFolderPath(const std::string& path_name, const std::string& open_name) {
  return ResolvePath(path_name, open_name);
}

}  // namespace orv
