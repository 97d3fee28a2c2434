/*
 * Carries out a folder file's reads, writes, syncs and size changes on one POSIX descriptor.
 * Appends that follow each other gather in a buffer, and the other file operations write that
 * buffer out before their own work, so each sees the effect of the calls before it. In return, a
 * failed append may be reported by a later, unrelated call.
 */
#include "store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace orv {

std::string ErrnoText(int err) { return std::strerror(err); }

// O_CREAT with O_EXCL makes the test and the creation one step, so of two processes only one gets
// the file.
Status CreateExclusive(const std::string& path, int* fd) {
  *fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (*fd >= 0) return Status::Ok();
  if (errno == EEXIST) return Status::AlreadyExists("?Open Failed, File already exits - " + path);
  if (errno == EMFILE || errno == ENFILE)
    return Status::IOError("?Open Failed, Too Many open files");
  return Status::IOError("?Open Failed for file - " + path);
}

namespace {
constexpr std::size_t kCopyBlock = 1 << 20;

Status TooLarge() { return Status::Full("the file would grow past 4 GiB"); }
Status SourceReadError(int err) {
  return Status::SourceUnreadable("read failed: " + ErrnoText(err));
}
}  // namespace

Status FileIo::CopyFrom(int source_fd, std::uint64_t offset, std::uint64_t limit,
                        std::uint64_t* copied) {
  std::vector<std::uint8_t> buffer(kCopyBlock);
  *copied = 0;
  for (;;) {
    ssize_t n = ::read(source_fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SourceReadError(errno);
    if (n == 0) return Status::Ok();
    // Tested before the write, so the limit is never passed, though it may be reached exactly.
    // Blocks already written stay: with offset 0, a limit of 1.5 MiB and full 1 MiB reads, *copied
    // is 1 MiB when the second block is refused.
    if (offset + *copied + static_cast<std::uint64_t>(n) > limit) return TooLarge();
    Status s = WriteAt(offset + *copied, ConstBytes(buffer.data(), static_cast<std::size_t>(n)));
    if (!s.ok()) return s;
    *copied += static_cast<std::uint64_t>(n);
  }
}

namespace {

class PosixFileIo final : public FileIo {
 public:
  explicit PosixFileIo(int fd) : fd_(fd) {}
  ~PosixFileIo() override {
    // An error is lost here; a caller that appended learns of it only by calling Sync or another
    // flushing operation first.
    WriteHeld();
    ::close(fd_);
  }

  Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) override {
    if (Status s = WriteHeld(); !s.ok()) return s;
    std::size_t done = 0;
    while (done < dst.size()) {
      // pread may give less than asked before the end of the file, so only a return of 0 ends the
      // loop early. On an error *got is not set.
      ssize_t n =
          ::pread(fd_, dst.data() + done, dst.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::IOError("read failed: " + ErrnoText(errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *got = done;
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, ConstBytes src) override {
    if (Status s = WriteHeld(); !s.ok()) return s;
    return Write(offset, src);
  }

  // Appends that follow each other are held back up to 1 MiB.
  Status AppendAt(std::uint64_t offset, ConstBytes src) override {
    if (!held_.empty() && (offset != held_at_ + held_.size() || held_.size() + src.size() > kHold))
      if (Status s = WriteHeld(); !s.ok()) return s;
    // held_ is empty by now: with anything held, a source this large would have failed the size
    // test above and forced it out. The direct write therefore keeps the order.
    if (src.size() >= kHold) return Write(offset, src);
    if (held_.empty()) {
      held_.reserve(kHold);
      held_at_ = offset;
    }
    held_.insert(held_.end(), src.begin(), src.end());
    return Status::Ok();
  }

  // Through a buffer of 256 KiB; each 8 MiB copied is sent on its way to
  // the disk at once (sync_file_range), so that the sync that follows the
  // copy has little left to wait for. (The kernel's copy, copy_file_range,
  // took a third longer wherever the document's place in the folder and in
  // its file differ by other than a multiple of 1 MiB, as they mostly do;
  // a buffer of 1 MiB was slower still where they do not.)
  Status CopyFrom(int source_fd, std::uint64_t offset, std::uint64_t limit,
                  std::uint64_t* copied) override {
    if (Status s = WriteHeld(); !s.ok()) return s;
    constexpr std::size_t kBlock = 256 << 10;
    constexpr std::uint64_t kChunk = 8 << 20;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBlock);
    *copied = 0;
    std::uint64_t sent = 0;  // bytes on their way to the disk
    for (;;) {
      ssize_t n = ::read(source_fd, buffer.get(), kBlock);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return SourceReadError(errno);
      if (n == 0) return Status::Ok();
      if (offset + *copied + static_cast<std::uint64_t>(n) > limit) return TooLarge();
      Status s = WriteAt(offset + *copied, ConstBytes(buffer.get(), static_cast<std::size_t>(n)));
      if (!s.ok()) return s;
      *copied += static_cast<std::uint64_t>(n);
      // This only starts the writing and makes nothing durable; Sync must still follow. With full
      // reads it happens every 32 rounds (32 x 256 KiB = 8 MiB).
      if (*copied - sent >= kChunk) {
        ::sync_file_range(fd_, static_cast<off_t>(offset + sent),
                          static_cast<off_t>(*copied - sent), SYNC_FILE_RANGE_WRITE);
        sent = *copied;
      }
    }
  }

  Status Sync() override {
    if (Status s = WriteHeld(); !s.ok()) return s;
    if (::fdatasync(fd_) != 0) return Status::IOError("sync failed: " + ErrnoText(errno));
    return Status::Ok();
  }

  Status Size(std::uint64_t* size) override {
    if (Status s = WriteHeld(); !s.ok()) return s;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::IOError("stat failed: " + ErrnoText(errno));
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    // Held bytes must go out before the cut; written after it, they could land past the new end
    // and grow the file again.
    if (Status s = WriteHeld(); !s.ok()) return s;
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      return Status::IOError("truncate failed: " + ErrnoText(errno));
    return Status::Ok();
  }

  // Does not write out held appends, so a direct fstat or read on this descriptor can miss them.
  int fd() const override { return fd_; }

 private:
  static constexpr std::size_t kHold = 1 << 20;

  // What AppendAt held back; it is dropped when the write fails.
  Status WriteHeld() {
    if (held_.empty()) return Status::Ok();
    Status s = Write(held_at_, held_);
    // The error reaches one caller only; the next call finds nothing held and goes on.
    held_.clear();
    return s;
  }

  Status Write(std::uint64_t offset, ConstBytes src) {
    std::size_t done = 0;
    while (done < src.size()) {
      ssize_t n =
          ::pwrite(fd_, src.data() + done, src.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::IOError("write failed: " + ErrnoText(errno));
      done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
  }

  int fd_;
  // The bytes meant for held_at_ onwards, never more than kHold; held_at_ has no meaning while
  // this is empty.
  std::vector<std::uint8_t> held_;
  std::uint64_t held_at_ = 0;
};

}  // namespace

std::unique_ptr<FileIo> NewPosixFileIo(int fd) { return std::make_unique<PosixFileIo>(fd); }

}  // namespace orv
