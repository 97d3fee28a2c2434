#include "index/index_location.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/paths.h"
#include "base/unique_fd.h"
#include "store/file_io.h"

namespace orv::index {

namespace {

constexpr char kSuffix[] = ".orvidx";

// FNV-1a, 64 bits: names the file; the key itself is checked inside it.
std::uint64_t Hash64(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

Status Refused(const std::string& path) {
  return Status::IOError("?Index: " + path +
                         " is another user's or open to others: going on without the index");
}

Status KeyOf(const std::string& folder_path, FolderKey* key) {
  char resolved[PATH_MAX];
  if (::realpath(folder_path.c_str(), resolved) == nullptr)
    return Status::NotFound("?Open failed for file " + folder_path);
  struct stat st;
  if (::stat(resolved, &st) != 0) return Status::NotFound("?Open failed for file " + folder_path);
  key->path = resolved;
  key->device = static_cast<std::uint64_t>(st.st_dev);
  key->inode = static_cast<std::uint64_t>(st.st_ino);
  return Status::Ok();
}

std::string CacheDirectory() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return JoinPath(cache, "orvane");
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.cache/orvane";
}

Status MakeCacheDirectory() {
  const std::string dir = CacheDirectory();
  // The parent (~/.cache) may be missing too.
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1))
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return Status::IOError("?Index: cannot make " + dir + " (" + ErrnoText(errno) + ")");
  // Taken only when it is the user's own directory (not a link to one)
  // that no one else may enter.
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Status::IOError("?Index: " + dir + " is not a directory");
  if (st.st_uid != ::geteuid()) return Refused(dir);
  if ((st.st_mode & 0777) != 0700 && ::fchmod(fd.get(), 0700) != 0) return Refused(dir);
  return Status::Ok();
}

Status CheckIndexFile(int fd, const std::string& file) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return Refused(file);
  return Status::Ok();
}

std::string IndexFile(const FolderKey& key) {
  char name[32];
  std::snprintf(
      name, sizeof name, "%016llx",
      static_cast<unsigned long long>(
          Hash64(key.path + '\0' + std::to_string(key.device) + '\0' + std::to_string(key.inode))));
  return JoinPath(CacheDirectory(), std::string(name) + kSuffix);
}

std::vector<std::string> IndexFiles() {
  std::vector<std::string> files;
  const std::string dir = CacheDirectory();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > std::strlen(kSuffix) && name.ends_with(kSuffix))
      files.push_back(JoinPath(dir, name));
  }
  ::closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

Status RemoveIndexFile(const std::string& file, bool* existed) {
  *existed = ::access(file.c_str(), F_OK) == 0;
  for (const char* extra : {"-wal", "-shm", "-journal", ".seal", ".seal.new"})
    ::unlink((file + extra).c_str());
  if (::unlink(file.c_str()) != 0 && errno != ENOENT)
    return Status::IOError("?Index: cannot remove " + file + " (" + ErrnoText(errno) + ")");
  return Status::Ok();
}

}  // namespace orv::index
