// Where a folder's index lives: one database per folder in the user's
// cache directory, named after the folder's identity.
//
// A folder is known by its absolute path (symbolic links resolved) with
// the device and inode of its file, so a folder moved or replaced by
// another file of the same name gets an index of its own, and a folder on
// read-only media is indexed all the same. The directory is made 0700 and
// the databases 0600: they hold the documents' text. A directory or a
// database of another user, a link, or one open to others is never used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace orv::index {

struct FolderKey {
  std::string path;  // absolute, links resolved
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FolderKey&) const = default;
};

// The key of the folder file at `folder_path`; NotFound when it is gone.
Status KeyOf(const std::string& folder_path, FolderKey* key);

// $XDG_CACHE_HOME/orvane, or ~/.cache/orvane without it.
std::string CacheDirectory();

// Makes the cache directory (mode 0700) when it is missing. A directory
// of another user, or a link, is refused (Refused): another user could
// read the documents' words in it, or plant answers.
Status MakeCacheDirectory();

// Refuses an index file at `fd` that is not a regular file of the user's
// own, closed to everyone else.
Status CheckIndexFile(int fd, const std::string& file);

// The refusal of `path`, as an IOError saying the program goes on
// without the index.
Status Refused(const std::string& path);

// The database file for `key` inside the cache directory.
std::string IndexFile(const FolderKey& key);

// The index databases in the cache directory, sorted by name.
std::vector<std::string> IndexFiles();

// Removes a database file with its write-ahead log, shared memory file and
// decoded texts (decoded_texts.h);
// *existed tells whether there was one.
Status RemoveIndexFile(const std::string& file, bool* existed);

}  // namespace orv::index
