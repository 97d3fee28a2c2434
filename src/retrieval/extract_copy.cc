#include "retrieval/extract_copy.h"
#include "base/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "store/file_io.h"
#include "store/folder.h"

namespace orv {

namespace {

// Large enough that a copy is a few thousand system calls per gigabyte.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

// The new name's directory entry is durable once its directory is synced.
// File systems that cannot sync a directory say so with EINVAL; that is no
// failure of the copy.
Status SyncDirectory(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Status::Ok();
  int rc = ::fsync(fd.get());
  int err = errno;
  fd.reset();
  if (rc != 0 && err != EINVAL && err != EROFS) return Status::IOError(ErrnoText(err));
  return Status::Ok();
}

}  // namespace

std::string ExtractFailedText(const std::string& output, const std::string& cause) {
  return "?Extract Failed for file - " + output + " (" + cause + "); the file was removed.";
}

Status OutputFile::Create(const std::string& path, std::unique_ptr<OutputFile>* out) {
  out->reset();
  int fd = -1;
  Status made = CreateExclusive(path, &fd);
  if (!made.ok()) return made;
  out->reset(new OutputFile(path, fd));
  return Status::Ok();
}

OutputFile::OutputFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
  struct stat st {};
  if (::fstat(fd_.get(), &st) == 0) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
}

OutputFile::~OutputFile() { Remove(); }

Status OutputFile::Append(ConstBytes data) {
  if (!fd_) return Status::IOError("the file is closed");
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd_.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::IOError(ErrnoText(errno));
    done += static_cast<std::size_t>(n);
  }
  written_ += data.size();
  // Each 8 MiB written is sent on its way to the disk now, without
  // waiting, so that the disk works while the copy goes on and Commit has
  // little left to do. Only a hint: Commit's fsync makes the file durable.
  // (Sent a megabyte at a time, the writes came in many small pieces and
  // a gigabyte took two to three times as long as cp and sync.)
  constexpr std::uint64_t kSendEvery = 8 << 20;
  if (written_ - sent_ >= kSendEvery) {
    ::sync_file_range(fd_.get(), static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                      SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
  }
  return Status::Ok();
}

Status OutputFile::Commit() {
  if (!fd_) return Status::IOError("the file is closed");
  if (!defer_sync_ && ::fsync(fd_.get()) != 0) return Status::IOError(ErrnoText(errno));
  if (!fd_.Close()) return Status::IOError(ErrnoText(errno));
  Status s = defer_sync_ ? Status::Ok() : SyncDirectory(DirectoryOf(path_));
  if (s.ok()) removable_ = false;
  return s;
}

void OutputFile::Remove() {
  fd_.reset();
  if (!removable_) return;
  removable_ = false;
  // Only the file made here is removed: if the name was meanwhile given to
  // another file, that one stays.
  struct stat now {};
  if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == dev_ && now.st_ino == ino_)
    ::unlink(path_.c_str());
}

Status WriteStoredDocument(const Folder& folder, const DOC& doc, OutputFile* out) {
  std::vector<std::uint8_t> buffer(std::min<std::size_t>(kCopyBlock, doc.ulByteCount));
  std::uint64_t done = 0;
  Status s;
  while (s.ok() && done < doc.ulByteCount) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), doc.ulByteCount - done));
    std::size_t got = 0;
    s = folder.ReadAt(std::uint64_t{doc.lpPointer} + done, Bytes(buffer.data(), want), &got);
    if (s.ok() && got == 0)
      s = Status::Corruption("the folder ends before document " + std::to_string(doc.iUDI) +
                             " does");
    if (s.ok()) s = out->Append(ConstBytes(buffer.data(), got));
    done += got;
  }
  if (s.ok()) s = out->Commit();
  if (!s.ok()) {
    out->Remove();
    return Status::IOError(ExtractFailedText(out->path(), s.message()));
  }
  return s;
}

Status WriteExternalDocument(const std::string& source, OutputFile* out) {
  // Non-blocking, so that a FIFO put in the document's place cannot hang
  // the open; only a regular file is read.
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    out->Remove();
    return Status::NotFound("Failed to open EXTERNAL file - " + source);
  }
  std::vector<std::uint8_t> buffer(kCopyBlock);
  Status s;
  while (s.ok()) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s = Status::IOError("reading " + source + ": " + ErrnoText(errno));
    if (n <= 0) break;
    s = out->Append(ConstBytes(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (s.ok()) s = out->Commit();
  if (!s.ok()) {
    out->Remove();
    return Status::IOError(ExtractFailedText(out->path(), s.message()));
  }
  return s;
}

}  // namespace orv
