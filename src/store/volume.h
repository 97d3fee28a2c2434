// Volume labels: which removable volume holds a document kept outside the
// folder, and the record text that names it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct VolumeInfo {
  std::string label;  // the file system's label; never empty
  std::string root;   // the directory the volume is mounted on
};

// Finds the labelled volume holding `dir` (an existing directory), or
// nullopt when the file system there has no label.
using VolumeResolver = std::function<std::optional<VolumeInfo>(const std::string& dir)>;

// A volume mounted on the running system.
struct MountedVolume {
  std::string label;  // the file system's label; may be empty
  std::string root;   // the mount directory, as path bytes
  bool on_device;     // on a block device (a disk, stick or card) or the system's root
};

// Every mounted volume that is valid and ready, in the system's order: the
// one list that the file boxes, extraction and the Mount Volume dialog
// choose from.
std::vector<MountedVolume> ListMountedVolumes();

// The resolver of the running system (QStorageInfo of the directory).
std::optional<VolumeInfo> GetVolume(const std::string& dir);

// The external volume record text for a document in `dir` on `volume`:
// the label, a backslash, the directory below the volume's root with
// backslashes between its parts, and a closing backslash. A document in
// LETTERS on ARCHIVE1 gives "ARCHIVE1\LETTERS\", one at the root
// "ARCHIVE1\\". `dir` must lie inside volume.root.
std::string ExternalRecordText(const VolumeInfo& volume, const std::string& dir);

}  // namespace orv
