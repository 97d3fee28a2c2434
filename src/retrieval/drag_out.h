// Dragging a document out of the listing: the document is extracted into a
// private temporary directory (mode 0700, made on the first drag and
// removed when this object goes) under the name Extract would offer, and
// the drag carries that file's URL. Each drag gets a directory of its own
// inside it, so a file is never overwritten and keeps its proposed name;
// the receiver decides where the copy goes and settles its own conflicts.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "store/doc.h"
#include "base/status.h"

class QMimeData;

namespace orv {

class Folder;

class DragOutFiles {
 public:
  DragOutFiles();
  ~DragOutFiles();

  // Extracts `doc` of `folder` and gives the file's path. A document kept
  // on an external volume is copied from its volume when that is mounted.
  Status Extract(const Folder& folder, const DOC& doc, std::string* file);

  // The private directory, empty before the first drag.
  std::string directory() const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  unsigned next_ = 0;
};

// The data of a drag that offers `file` (a local path): its URL.
QMimeData* FileDragData(const std::string& file);

}  // namespace orv
