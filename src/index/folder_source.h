// A folder read for its index: its document list, read block by block as
// Folder::Scan reads it (so a folder on read-only media serves), and its
// file held open for reading the stored bytes.
//
// The list is the folder as it was when it was read; documents another
// program appends afterwards are indexed the next time.
#pragma once

#include <memory>
#include <string>

#include "index/document_text.h"
#include "index/index_location.h"
#include "store/doc.h"
#include "store/file_io.h"
#include "base/status.h"

namespace orv::index {

class FolderSource {
 public:
  // Fails as Folder::Scan fails (missing, damaged, in use by another
  // program).
  static Status Open(const std::string& path, std::unique_ptr<FolderSource>* out);
  ~FolderSource();
  FolderSource(const FolderSource&) = delete;
  FolderSource& operator=(const FolderSource&) = delete;

  const DocList& docs() const { return docs_; }
  const FolderKey& key() const { return key_; }
  // Reads the file; safe from several threads.
  ReadFn reader() const;

 private:
  FolderSource() = default;
  DocList docs_;
  FolderKey key_;
  std::unique_ptr<FileIo> file_;
};

}  // namespace orv::index
