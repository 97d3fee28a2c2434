/*
 * Works on the bytes of a path alone, mostly by finding its last '/'.
 */
#include "base/paths.h"

namespace orv {

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string ResolvePath(const std::string& dir, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return JoinPath(dir, name);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Cutting at 0 would leave nothing, so "/x" gives "/".
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The size test spares the last '/': "///" becomes "/", and an empty path stays empty.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Path and name put together give the source again. *path is written before the source is read for
// *name, so path must not point to the source.
void SeperateFile(const std::string& source, std::string* path, std::string* name) {
  std::size_t slash = source.rfind('/');
  if (slash == std::string::npos) {
    path->clear();
    *name = source;
  } else {
    *path = source.substr(0, slash + 1);
    *name = source.substr(slash + 1);
  }
}

}  // namespace orv
