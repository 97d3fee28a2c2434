#include "store/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv {

std::string ErrnoText(int err) { return std::strerror(err); }

namespace {

class PosixFileIo final : public FileIo {
 public:
  explicit PosixFileIo(int fd) : fd_(fd) {}
  ~PosixFileIo() override { ::close(fd_); }

  Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) override {
    std::size_t done = 0;
    while (done < dst.size()) {
      ssize_t n = ::pread(fd_, dst.data() + done, dst.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::IOError("read failed: " + ErrnoText(errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *got = done;
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, ConstBytes src) override {
    std::size_t done = 0;
    while (done < src.size()) {
      ssize_t n = ::pwrite(fd_, src.data() + done, src.size() - done,
                           static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::IOError("write failed: " + ErrnoText(errno));
      done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (::fdatasync(fd_) != 0) return Status::IOError("sync failed: " + ErrnoText(errno));
    return Status::Ok();
  }

  Status Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::IOError("stat failed: " + ErrnoText(errno));
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      return Status::IOError("truncate failed: " + ErrnoText(errno));
    return Status::Ok();
  }

  int fd() const override { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileIo> NewPosixFileIo(int fd) { return std::make_unique<PosixFileIo>(fd); }

}  // namespace orv
