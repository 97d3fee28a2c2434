/*
 * Asks QStorageInfo for mounted file systems and hands labels and mount directories on as plain
 * strings.
 */
#include "volumes/volume.h"

#include <QFile>
#include <QStorageInfo>
#include <QString>

namespace orv {

std::vector<MountedVolume> ListMountedVolumes() {
  std::vector<MountedVolume> out;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    std::string root = QFile::encodeName(v.rootPath()).toStdString();
    out.push_back({v.name().toStdString(), root, root == "/" || v.device().startsWith("/dev/")});
  }
  return out;
}

std::optional<VolumeInfo> GetVolume(const std::string& dir) {
  QStorageInfo storage(QString::fromStdString(dir));
  if (!storage.isValid()) return std::nullopt;
  QString label = storage.name();
  // A volume with no label counts as no volume here, though ListMountedVolumes still lists it with
  // an empty one.
  if (label.isEmpty()) return std::nullopt;
  return VolumeInfo{label.toStdString(), storage.rootPath().toStdString()};
}

}  // namespace orv
