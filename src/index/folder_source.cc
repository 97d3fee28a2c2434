#include "index/folder_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/regular_file.h"
#include "base/unique_fd.h"
#include "store/file_io.h"
#include "store/folder.h"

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
  source->fd_ = fd.release();
  source->key_.device = static_cast<std::uint64_t>(st.st_dev);
  source->key_.inode = static_cast<std::uint64_t>(st.st_ino);
  s = Folder::Scan(source->key_.path, [&](std::span<const DOC> block) {
    source->docs_.insert(source->docs_.end(), block.begin(), block.end());
  });
  if (!s.ok()) return s;
  *out = std::move(source);
  return Status::Ok();
}

FolderSource::~FolderSource() {
  if (fd_ >= 0) ::close(fd_);
}

ReadFn FolderSource::reader() const { return PositionedReader(fd_); }

ReadFn PositionedReader(int fd) {
  return [fd](std::uint64_t offset, Bytes dst, std::size_t* got) {
    std::size_t n = 0;
    while (n < dst.size()) {
      ssize_t r = ::pread(fd, dst.data() + n, dst.size() - n, static_cast<off_t>(offset + n));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Status::IOError("?Read failed: " + ErrnoText(errno));
      if (r == 0) break;
      n += static_cast<std::size_t>(r);
    }
    *got = n;
    return Status::Ok();
  };
}

}  // namespace orv::index
