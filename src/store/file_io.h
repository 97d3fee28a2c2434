// The seam between the folder store and the file it works on.
//
// Every read, write, sync and size change of a folder file goes through a
// FileIo, so that tests can put a wrapper in between that fails the k-th
// write or sync, or cuts the file short, and watch the store cope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/coding.h"
#include "base/status.h"

namespace orv {

class FileIo {
 public:
  virtual ~FileIo() = default;

  // Reads up to dst.size() bytes at offset; *got is how many were read,
  // fewer only at the end of the file.
  virtual Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) = 0;
  // Writes all of src at offset, or fails.
  virtual Status WriteAt(std::uint64_t offset, ConstBytes src) = 0;
  // Writes src at offset as WriteAt does, where the file may hold it back
  // to write it with the appends that follow it (a batch of small
  // documents in one write): a failure may then show only at a later call.
  // Every other call writes what is held back first. This default is
  // WriteAt.
  virtual Status AppendAt(std::uint64_t offset, ConstBytes src) { return WriteAt(offset, src); }
  // Appends the rest of the open file `source_fd` (from its current
  // position to its end) at `offset`, stopping with Full before the file
  // would pass `limit`. *copied counts the bytes written. A read error of
  // the source is kSourceUnreadable. This default moves
  // 1 MiB blocks through ReadAt's counterpart read() and WriteAt.
  virtual Status CopyFrom(int source_fd, std::uint64_t offset, std::uint64_t limit,
                          std::uint64_t* copied);
  // Makes every write so far durable (fdatasync).
  virtual Status Sync() = 0;
  virtual Status Size(std::uint64_t* size) = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  // The descriptor underneath, for locking and identity checks.
  virtual int fd() const = 0;
};

// A FileIo on an open descriptor; it takes ownership and closes it.
std::unique_ptr<FileIo> NewPosixFileIo(int fd);

// Creates `path` for reading and writing only if no file of that name
// exists (O_EXCL; a link is never followed), and sets *fd. Failures carry
// the texts the user sees: "?Open Failed, File already exits - <path>"
// (kAlreadyExists), "?Open Failed, Too Many open files", or "?Open Failed
// for file - <path>".
Status CreateExclusive(const std::string& path, int* fd);

// "No space left on device" and the like, for messages.
std::string ErrnoText(int err);

}  // namespace orv
