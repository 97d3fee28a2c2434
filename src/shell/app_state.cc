/*
 * Carries out the folder commands on the shared AppState and keeps the profile in step with it.
 * The commands that replace the open folder run much the same course: CloseFolder, a name put into
 * zsOpenName, OpenFolderNamed, ResetListing, then the profile write. A failed open ends the
 * command before that write, so the stored default folder stays what it was. GetWinIniFile fills
 * in the values the commands start from, and the Keep functions write back sizes and directories
 * the user changed.
 */
#include "shell/app_state.h"
#include "base/paths.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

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

// Opens (or creates) the folder `name` names from the current directory,
// held by its absolute path.
Status OpenFolderNamed(AppState& state, const std::string& name, bool create) {
  const std::string path = AbsolutePath(name);
  Status s = create ? Folder::Create(path, &state.folder, DesktopFolderOptions())
                    : Folder::Open(path, &state.folder, DesktopFolderOptions());
  state.folder_name = s.ok() ? name : std::string();
  // A failure names the folder as the user named it.
  std::string told = s.message();
  // Each path found gives way to the name as given: with path "/home/u/a" and name "a", "cannot
  // open /home/u/a" becomes "cannot open a". The search goes on behind the inserted name;
  // otherwise a name that itself contains the path would be found again without end.
  if (path != name)
    for (std::size_t at = told.find(path); at != std::string::npos; at = told.find(path, at))
      told.replace(at, path.size(), name), at += name.size();
  return s.ok() ? s : s.WithMessage(told);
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
  state.column_widths = ReadColumnWidths(state.profile);
  // A size the profile does not hold leaves the one in the state as it is.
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
  // Sizes of 0 or less are not kept, since 0 in the state stands for the template's size. An
  // unchanged size costs no profile write.
  if (width <= 0 || height <= 0 || (width == state.viewer_width && height == state.viewer_height))
    return Status::Ok();
  state.viewer_width = width;
  state.viewer_height = height;
  return state.profile.WritePlace(kViewerKey, {0, 0, width, height}, false);
}

Status KeepFileBoxSize(AppState& state, const FileBoxState& left) {
  // Both comparisons need the old values, so they come before the assignment that overwrites them.
  // An empty directory in `left` does not count as a move.
  const bool changed = left.box_width != state.box_width || left.box_height != state.box_height;
  const bool moved = !left.zsDefPath.empty() && left.zsDefPath != state.zsDefPath;
  // Assigns the FileBoxState part alone; the folder, the profile and the rest of the record stay
  // as they are.
  static_cast<FileBoxState&>(state) = left;
  // The directory is kept whatever follows (a cancelled form, a folder that
  // fails to open): the next start begins there.
  Status s = moved ? state.profile.WriteDefaultPath(state.zsDefPath) : Status::Ok();
  if (!changed || state.box_width <= 0 || state.box_height <= 0) return s;
  // The size is written even when writing the directory failed; if both fail, the directory's
  // failure is the one returned.
  Status placed =
      state.profile.WritePlace(kFileBoxKey, {0, 0, state.box_width, state.box_height}, false);
  return s.ok() ? placed : s;
}

Status WriteSettingsProfile(AppState& state) {
  return state.profile.WriteSettings(state.wSettings);
}

std::string FolderName(const AppState& state) {
  if (!state.folder) return {};
  return state.folder_name.empty() ? state.folder->path() : state.folder_name;
}

std::string WindowTitle(const AppState& state) {
  if (!state.folder) return "Orvane";
  return "Orvane - " + FolderName(state) + (state.folder->read_only() ? " (read-only)" : "");
}

FolderOptions DesktopFolderOptions() {
  return {.access = FolderAccess::kDesktop, .volumes = GetVolume};
}

// A command line wins over the stored name, and zsOpenName takes it over even when the open then
// fails. With neither given, nothing is opened and the status is ok. A name that came from the
// profile is not written back.
Status OpenStartupFolder(AppState& state, const std::string& command_line) {
  if (!command_line.empty()) {
    state.zsOpenName = command_line;
    Status s = OpenFolderNamed(state, state.zsOpenName, false);
    if (!s.ok()) return s;
    return state.profile.WriteDefaultFolder(AbsolutePath(state.zsOpenName));
  }
  if (state.zsOpenName.empty()) return Status::Ok();
  return OpenFolderNamed(state, state.zsOpenName, false);
}

void CloseFolder(AppState& state) {
  // The pending names, tags and notes go in with the folder's closing;
  // when they cannot, the window says so (never lost without a word).
  if (state.folder && state.catalogue.pending()) {
    // Has to come before the folder and the catalogue are dropped below: Write needs the open
    // folder, and the message takes its path and the edit count. That count is still whole after a
    // failure, because Write clears the pending edits only on success.
    Status s = state.catalogue.Write(*state.folder);
    if (!s.ok())
      state.unwritten_catalogue = Status::IOError(
          "?The tags, notes and names of " + std::to_string(state.catalogue.pending_count()) +
          " edits could not be written to " + state.folder->path() + ": " + s.message());
  }
  state.catalogue.Clear();
  state.folder.reset();
  state.folder_name.clear();
  state.rows.Clear();
  state.listing.iSelectedRecord = -1;
  state.listing.iSelectedLine = 0;
}

Status OpenHandedFolder(AppState& state, const std::string& path) {
  CloseFolder(state);
  state.zsOpenName = path;
  Status s = OpenFolderNamed(state, path, false);
  if (!s.ok()) return s;
  ResetListing(state, 0);
  // Written as it came, without AbsolutePath, so the caller must hand over an absolute path.
  return state.profile.WriteDefaultFolder(path);
}

Status OpenChosenFolder(AppState& state) {
  CloseFolder(state);
  Status s = OpenFolderNamed(state, state.zsOpenName, false);
  if (!s.ok()) return s;
  ResetListing(state, 0);
  // The folder was opened by its name from the current directory, but the profile gets that name
  // joined to the directory the box showed. The directory itself is written only when this write
  // went well.
  s = state.profile.WriteDefaultFolder(DefaultFolderPath(state.zsPathName, state.zsOpenName));
  if (s.ok()) s = state.profile.WriteDefaultPath(state.zsPathName);
  return s;
}

// With HOME "/home/u", "~/mail" becomes "/home/u/mail" and "~" becomes "/home/u"; "~bob/mail" is
// returned unchanged, as other users' homes are not looked up. Without HOME the "~" is simply
// dropped: "~/mail" gives "/mail".
std::string ExpandHome(const std::string& typed) {
  if (typed != "~" && typed.rfind("~/", 0) != 0) return typed;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + typed.substr(1);
}

std::string NewFolderDirectory(const std::string& typed) {
  const std::string path = AbsolutePath(ExpandHome(typed));
  const std::size_t slash = path.rfind('/');
  if (typed.empty() || slash == std::string::npos) return AbsolutePath(".");
  // "/home/u/new" gives "/home/u". For "/new" the slash is at 0 and the cut would leave an empty
  // string, so the root is named outright.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool StartupFolderMissing(const std::string& command_line) {
  if (command_line.empty()) return false;
  struct stat st;
  // lstat looks at the name itself, so a link whose target is gone still counts as there. An error
  // other than ENOENT, such as a denied search, does not prove the folder missing and gives false.
  if (::lstat(command_line.c_str(), &st) == 0 || errno != ENOENT) return false;
  const std::string dir = NewFolderDirectory(command_line);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status CreateStartupFolder(AppState& state, const std::string& command_line) {
  CloseFolder(state);
  state.zsOpenName = command_line;
  Status s = OpenFolderNamed(state, command_line, true);
  if (!s.ok()) return s;
  // -1 selects nothing: a folder just made has no first document to choose.
  ResetListing(state, -1);
  return state.profile.WriteDefaultFolder(AbsolutePath(command_line));
}

Status NewFolder(AppState& state, const std::string& typed) {
  CloseFolder(state);
  // The completed name lands in zsOpenName, and the steps below use that instead of `typed`.
  Status s = NewFolderPath(ExpandHome(typed), state.zsDefFolderExt, &state.zsOpenName);
  if (!s.ok()) return s;
  s = OpenFolderNamed(state, state.zsOpenName, true);
  if (!s.ok()) return s;
  ResetListing(state, -1);
  return state.profile.WriteDefaultFolder(AbsolutePath(state.zsOpenName));
}

Status SalvageFolder(AppState& state, const std::string& damaged, const std::string& typed,
                     std::vector<SalvagedDocument>* documents) {
  CloseFolder(state);
  Status s = NewFolderPath(ExpandHome(typed), state.zsDefFolderExt, &state.zsOpenName);
  // Each step runs only if those before it succeeded. The folder opened and remembered is the
  // copy, not `damaged`.
  if (s.ok()) s = Salvage(damaged, state.zsOpenName, documents);
  if (s.ok()) s = OpenFolderNamed(state, state.zsOpenName, false);
  if (!s.ok()) return s;
  ResetListing(state, 0);
  return state.profile.WriteDefaultFolder(AbsolutePath(state.zsOpenName));
}

std::string DefaultFolderPath(const std::string& path_name, const std::string& open_name) {
  return ResolvePath(path_name, open_name);
}

}  // namespace orv
