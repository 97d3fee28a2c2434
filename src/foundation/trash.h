// The desktop's Trash (the freedesktop.org trash): where "Delete Add File"
// and `orvtool add --delete` put a file once its addition is durable, so
// that a tick left on by mistake costs the user nothing.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"

namespace orv {

// The home trash: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
std::string HomeTrashDirectory();

// Moves the file `path` into a trash (the home trash, or the trash at the
// top of the file's own file system) and sets *trashed to where it went.
// The home trash's directories are made first (0700). When no trash takes
// the file it stays where it was and the status says why.
Status MoveToTrash(const std::string& path, std::string* trashed = nullptr);

// What happened to the files `paths` that were added with "Delete Add
// File", one line for all that went into the Trash and one for each kept:
//   "Moved LETTER.TXT to the Trash."  /  "Moved 3 added files to the Trash."
//   "?Kept LETTER.TXT: <why>"
std::vector<std::string> TrashAddedFiles(const std::vector<std::string>& paths);

}  // namespace orv
