#include "index/folder_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/regular_file.h"
#include "base/unique_fd.h"
#include "store/file_io.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "base/unique_fd.h"

namespace orv::index {

Status FolderSource::Open(const std::string& path, std::unique_ptr<FolderSource>* out) {
  std::unique_ptr<FolderSource> source(new FolderSource);
  Status s = KeyOf(path, &source->key_);
  if (!s.ok()) return s;
  // Opened first, so that the file read is the file scanned.
  UniqueFd fd;
  struct stat st;
  Status opened = OpenRegularFile(source->key_.path, O_RDONLY, &fd, &st);
  if (opened.code() == Status::Code::kInvalidArgument)
    return Status::InvalidArgument("?Open failed for file " + path + " (not a regular file)");
  if (!opened.ok()) return Status::NotFound("?Open failed for file " + path);
  source->file_ = NewPosixFileIo(fd.release());
  source->key_.device = static_cast<std::uint64_t>(st.st_dev);
  source->key_.inode = static_cast<std::uint64_t>(st.st_ino);
  // Room for as many entries as the file could hold, so that the list
  // never moves while it grows (pages that stay unused cost nothing).
  source->docs_.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(kMaxDocumentId, static_cast<std::uint64_t>(st.st_size) / kEntrySize)));
  s = Folder::Scan(source->key_.path, [&](std::span<const DOC> block) {
    source->docs_.insert(source->docs_.end(), block.begin(), block.end());
  });
  if (!s.ok()) return s;
  *out = std::move(source);
  return Status::Ok();
}

FolderSource::~FolderSource() = default;

ReadFn FolderSource::reader() const { return ReaderOf(*file_); }

}  // namespace orv::index
