/*
 * Opens first and then judges the open descriptor, so the check holds for the very file the caller
 * goes on to use.
 */
#include "base/regular_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace orv {

Status OpenRegularFile(const std::string& path, int flags, UniqueFd* fd, struct stat* st) {
  fd->reset(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
  if (!*fd) return Status::NotFound(std::strerror(errno));
  struct stat own {};
  struct stat& s = st ? *st : own;
  if (::fstat(fd->get(), &s) != 0) {
    // Closing may overwrite errno, so fstat's value is put back afterwards.
    const int err = errno;
    fd->reset();
    errno = err;
    return Status::NotFound(std::strerror(err));
  }
  if (!S_ISREG(s.st_mode)) {
    fd->reset();
    errno = EINVAL;
    return Status::InvalidArgument("not a regular file");
  }
  return Status::Ok();
}

}  // namespace orv
