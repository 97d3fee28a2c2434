/*
 * Ties a folder file to the files of its index. KeyOf turns a path into an identity, IndexFile
 * hashes that identity into a name in the cache directory, and IndexFiles finds such names again
 * by their suffix. The directory and file checks share Refused as their answer to anything not
 * private to the user. Nothing is held between calls, so the same key gives the same name in every
 * run.
 */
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
#include "base/user_cache.h"
#include "store/file_io.h"

namespace orv::index {

namespace {

constexpr char kSuffix[] = ".orvidx";

// FNV-1a, 64 bits: names the file; the key itself is checked inside it.
std::uint64_t Hash64(const std::string& bytes) {
  // The bytes are taken as unsigned char: a signed one above 0x7F would extend its sign into the
  // upper bits and give another name.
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

std::string CacheDirectory() { return UserCacheDirectory(); }

Status MakeCacheDirectory() {
  const std::string dir = CacheDirectory();
  switch (MakePrivateDirectory(dir)) {
    case PrivateDirectory::kOk:
      return Status::Ok();
    case PrivateDirectory::kNotMade:
      return Status::IOError("?Index: cannot make " + dir + " (" + ErrnoText(errno) + ")");
    case PrivateDirectory::kNotADirectory:
      return Status::IOError("?Index: " + dir + " is not a directory");
    // Leaves the switch for the refusal below, where any value without a case ends up too.
    case PrivateDirectory::kNotPrivate:
      break;
  }
  return Refused(dir);
}

Status CheckIndexFile(int fd, const std::string& file) {
  return IsPrivateFile(fd) ? Status::Ok() : Refused(file);
}

std::string IndexFile(const FolderKey& key) {
  char name[32];
  // The NULs keep the parts apart: without them device 1, inode 23 and device 12, inode 3 would
  // both add "123" to the path. 16 hex digits and the final NUL fit in 32 bytes.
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
  // These go first and their failures are ignored; while the database itself remains, IndexFiles
  // still lists it and the removal can be repeated.
  for (const char* extra : {"-wal", "-shm", "-journal", ".seal", ".seal.new", ".texts"})
    ::unlink((file + extra).c_str());
  if (::unlink(file.c_str()) != 0 && errno != ENOENT)
    return Status::IOError("?Index: cannot remove " + file + " (" + ErrnoText(errno) + ")");
  return Status::Ok();
}

}  // namespace orv::index
