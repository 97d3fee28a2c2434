/*
 * Finds the user's cache directory and checks what is kept there through open descriptors, so that
 * the owner and mode tested belong to the very object opened.
 */
#include "base/user_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/paths.h"
#include "base/unique_fd.h"

namespace orv {

std::string UserCacheDirectory() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return JoinPath(cache, "orvane");
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.cache/orvane";
}

PrivateDirectory MakePrivateDirectory(const std::string& dir) {
  // The parents (~/.cache) may be missing too.
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1))
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
  // Failures of the parents go unchecked above because a missing parent makes this call fail too;
  // EEXIST passes, and the checks below judge what is there.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return PrivateDirectory::kNotMade;
  // O_NOFOLLOW makes open fail when dir itself is a link, which ends as kNotADirectory.
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode))
    return PrivateDirectory::kNotADirectory;
  if (st.st_uid != ::geteuid()) return PrivateDirectory::kNotPrivate;
  if ((st.st_mode & 0777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
    return PrivateDirectory::kNotPrivate;
  return PrivateDirectory::kOk;
}

bool IsPrivateFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace orv
