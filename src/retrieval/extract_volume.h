// Documents kept on an external volume: reading the volume record that the
// folder holds for them, finding the volume's mount directory, and the path
// of the document on it.
//
// The record is the volume's label, then the document's directory on the
// volume with a backslash before each part and one at the end
// ("ARCHIVE1\LETTERS\", "ARCHIVE1\\" for the root), then NUL and 0x1A.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/doc.h"
#include "base/status.h"

namespace orv {

class Folder;

// The record text at doc.lpPointer (Folder::ReadVolumeRecord), without
// its end bytes.
Status ReadVolumeRecord(const Folder& folder, const DOC& doc, std::string* text);

// The label: the record text before its first backslash (all of it when
// there is none).
std::string RecordLabel(const std::string& record);

// The document's path on the volume mounted at `mount_dir`: the record's
// directory parts (the text from its first backslash on) below it, then the
// document's display name. When no file has that name but exactly one file
// in the directory has doc.cOldFileName as its stored name (8 + 3 form)
// and that file's size is doc.ulByteCount, that file is taken, so a
// document whose name did not fit 8 + 3 is found, and another file of the
// same stored name (one renamed or replaced) never is.
// A part "." or ".." is refused, so the path never leaves the volume:
// *path is then still set, for the message, and the result is "Failed to
// open EXTERNAL file - <path>" (Code kNotFound). A directory or file that
// a symbolic link leads off the volume (outside `mount_dir` once resolved)
// is "?No such directory - <directory>" (kNotFound).
Status ExternalSourcePath(const std::string& mount_dir, const std::string& record, const DOC& doc,
                          std::string* path);

// The root of a mounted volume whose label is `label` (compared without
// regard to case), or nullopt.
using VolumeFinder = std::function<std::optional<std::string>(const std::string& label)>;
std::optional<std::string> MountedVolumeRoot(const std::string& label);

// The mount directory typed in the Mount Volume dialog (or given to
// orvtool): an existing directory, else "?No such directory - <text>".
Status CheckMountDirectory(const std::string& text);

}  // namespace orv
