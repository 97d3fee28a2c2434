// The user's cache directory for the program's derived data (the indexes,
// recognised text), and the rule by which a directory there is trusted:
// another user who could write into it could read what it holds or plant
// answers, so only a directory of the user's own that no one else may enter
// is used.
#pragma once

#include <string>

namespace orv {

// $XDG_CACHE_HOME/orvane when XDG_CACHE_HOME is an absolute path, else
// $HOME/.cache/orvane.
std::string UserCacheDirectory();

enum class PrivateDirectory {
  kOk,          // the user's own, closed to others (now)
  kNotMade,     // it could not be made (errno says why)
  kNotADirectory,  // something else is there, or a link
  kNotPrivate,  // another user's, or open to others and not to be closed
};

// Makes `dir` (and its missing parents) with mode 0700 and says whether it
// may be used: a directory, not a symbolic link, of the effective user,
// whose mode is set to 0700 when it is wider.
PrivateDirectory MakePrivateDirectory(const std::string& dir);

// Whether the open file `fd` is a regular file of the effective user that
// no one else may read or write.
bool IsPrivateFile(int fd);

}  // namespace orv
