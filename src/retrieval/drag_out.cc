/*
 * Writes a dragged document into a numbered directory of its own and wraps the path as a URL.
 * Extract chooses the source by the external flag, a mounted volume's file or the folder's own
 * data; FileDragData then takes the path it gave.
 */
#include "retrieval/drag_out.h"

#include <sys/stat.h>

#include <cerrno>

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "base/paths.h"
#include "retrieval/extract.h"
#include "retrieval/extract_copy.h"
#include "retrieval/extract_volume.h"
#include "store/doc.h"
#include "store/file_io.h"
#include "store/folder.h"
#include "store/folder_format.h"

namespace orv {

DragOutFiles::DragOutFiles() = default;
DragOutFiles::~DragOutFiles() = default;

std::string DragOutFiles::directory() const {
  return dir_ ? QFile::encodeName(dir_->path()).toStdString() : std::string();
}

Status DragOutFiles::Extract(const Folder& folder, const DOC& doc, std::string* file) {
  if (!dir_) {
    // QTemporaryDir makes its directory 0700.
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
      return Status::IOError("?The document could not be dragged out: no temporary directory (" +
                             dir->errorString().toStdString() + ")");
    // Kept only once valid, so a drag after a failed attempt tries to make the directory again.
    dir_ = std::move(dir);
  }
  // Counted up before mkdir, so a failed drag uses up its number too: the first gets 1, the next
  // 2.
  std::string sub = JoinPath(directory(), std::to_string(++next_));
  if (::mkdir(sub.c_str(), 0700) != 0)
    return Status::IOError("?Open Failed for file - " + sub + " (" + ErrnoText(errno) + ")");
  std::string path = JoinPath(sub, DisplayName(doc.cOldFileName.view()));
  std::unique_ptr<OutputFile> out;
  Status s = OutputFile::Create(path, &out);
  if (!s.ok()) return s;
  if (doc.wDocStatus & kStatusExternal) {
    std::string record, source;
    // Each step runs only while s is ok, so the first failure is the one returned and *root is
    // read only when a volume was found.
    s = ReadVolumeRecord(folder, doc, &record);
    std::optional<std::string> root;
    if (s.ok()) root = MountedVolumeRoot(RecordLabel(record));
    if (s.ok() && !root)
      s = Status::NotFound("?The document is kept on the volume " + RecordLabel(record) +
                           ", which is not mounted.");
    if (s.ok()) s = ExternalSourcePath(*root, record, doc, &source);
    if (s.ok()) s = WriteExternalDocument(source, out.get());
  } else {
    s = WriteStoredDocument(folder, doc, out.get());
  }
  if (s.ok()) *file = path;
  return s;
}

QMimeData* FileDragData(const std::string& file) {
  // It has no parent: the caller owns it until a QDrag takes it over.
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QFile::decodeName(file.c_str()))});
  return data;
}

}  // namespace orv
