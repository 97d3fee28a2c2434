// Writing an extracted document: the output file, created exclusively and
// never over an existing one, and the two copies into it (the bytes stored
// in the folder, or a file on an external volume).
//
// A copy moves large blocks, then makes the new file durable (fsync of the
// file and of its directory) before it reports success. Every failure
// removes the new file, so a failed extraction leaves nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/coding.h"
#include "store/doc.h"
#include "base/status.h"
#include "base/unique_fd.h"

namespace orv {

class Folder;

class OutputFile {
 public:
  // Creates `path` only if no file (or link, or directory) of that name
  // exists, with read and write permission for all that the umask allows.
  // Failures, by cause: "?Open Failed, File already exits - <path>" (Code
  // kAlreadyExists), "?Open Failed, Too Many open files", "?Open Failed for
  // file - <path>".
  static Status Create(const std::string& path, std::unique_ptr<OutputFile>* out);

  // Removes the file unless Commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }

  // Writes all of `data` behind what was written so far.
  Status Append(ConstBytes data);
  // Makes the file durable and closes it; from then on it stays.
  Status Commit();
  // Commit then only closes the file: the caller makes many files durable
  // at once afterwards (an export, with one syncfs for thousands of files).
  void DeferSync() { defer_sync_ = true; }
  // Closes the file and removes it, if it still is the file created here
  // and was not committed.
  void Remove();

 private:
  OutputFile(std::string path, int fd);

  std::string path_;
  UniqueFd fd_;
  bool removable_ = true;  // until committed or removed
  bool defer_sync_ = false;
  std::uint64_t dev_ = 0;  // identity of the file created
  std::uint64_t ino_ = 0;
  std::uint64_t written_ = 0;  // bytes appended so far
  std::uint64_t sent_ = 0;     // of them, those sent on to the disk
};

// Copies exactly doc.ulByteCount bytes from doc.lpPointer of the folder
// (never the 0x1A behind them) into `out` and commits it. On failure `out`
// is removed and the message names the output file and the cause.
Status WriteStoredDocument(const Folder& folder, const DOC& doc, OutputFile* out);

// Copies the regular file `source` to its end into `out` and commits it.
// A source that cannot be opened, or is no regular file, gives "Failed to
// open EXTERNAL file - <source>" (Code kNotFound); other failures as above.
// Either way `out` is removed.
Status WriteExternalDocument(const std::string& source, OutputFile* out);

// "?Extract Failed for file - <output> (<cause>); the file was removed."
std::string ExtractFailedText(const std::string& output, const std::string& cause);

}  // namespace orv
