// The volumes mounted on the running system, through Qt: which labelled
// volume holds a directory, and the list the file boxes and extraction use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/volume_record.h"

namespace orv {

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

// The resolver of the running system (QStorageInfo of the directory), for
// FolderOptions::volumes.
std::optional<VolumeInfo> GetVolume(const std::string& dir);


}  // namespace orv
