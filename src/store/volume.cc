/*
 * Asks Qt which volume holds a directory, and builds the record text from that volume's label and
 * the directory's path relative to its root.
 */
#include "store/volume.h"

#include <QDir>
#include <QStorageInfo>
#include <QString>

namespace orv {

std::optional<VolumeInfo> GetVolume(const std::string& dir) {
  QStorageInfo storage(QString::fromStdString(dir));
  if (!storage.isValid()) return std::nullopt;
  QString label = storage.name();
  if (label.isEmpty()) return std::nullopt;
  return VolumeInfo{label.toStdString(), storage.rootPath().toStdString()};
}

std::string ExternalRecordText(const VolumeInfo& volume, const std::string& dir) {
  QString root = QDir::cleanPath(QString::fromStdString(volume.root));
  QString below = QDir(root).relativeFilePath(QDir::cleanPath(QString::fromStdString(dir)));
  // Qt gives "." for the root itself, which would otherwise appear in the record as a directory
  // name.
  if (below == ".") below.clear();
  below.replace('/', '\\');
  return volume.label + "\\" + below.toStdString() + "\\";
}

}  // namespace orv
