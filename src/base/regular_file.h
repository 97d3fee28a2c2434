// Opening a file that must be a regular one (a folder, a document to add,
// an mbox to split) without ever blocking: a FIFO would wait in open() for
// a writer and a device for its medium, with whatever locks the caller
// holds. The file is opened with O_NONBLOCK and O_CLOEXEC, then fstat says
// what it is; anything but a regular file is closed at once. (O_NONBLOCK
// changes nothing for the reads and writes of a regular file.)
#pragma once

#include <sys/stat.h>

#include <string>

#include "base/status.h"
#include "base/unique_fd.h"

namespace orv {

// Opens `path` with `flags` (O_RDONLY, O_RDWR ...). Fails NotFound with
// the system's words when it cannot be opened (errno is the open's), and
// InvalidArgument "not a regular file" (errno EINVAL) for a directory, a
// FIFO, a device or a socket. *st, when given, is the file's fstat.
Status OpenRegularFile(const std::string& path, int flags, UniqueFd* fd,
                       struct stat* st = nullptr);

}  // namespace orv
