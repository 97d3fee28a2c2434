/*
 * Finds helper programs relative to the running binary instead of through the current directory.
 */
#include "foundation/program_files.h"

#include <unistd.h>

#include <climits>

#include "base/paths.h"

namespace orv {

std::string ProgramDirectory() {
  char self[PATH_MAX];
  // readlink adds no closing NUL, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  return DirectoryOf(std::string(self, static_cast<std::size_t>(n)));
}

std::string HelperProgramPath(std::string_view name) {
  std::string dir = ProgramDirectory();
  if (dir.empty()) return std::string(name);
  std::string beside = JoinPath(dir, std::string(name));
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  std::string installed = JoinPath(dir, "../libexec/orvane/" + std::string(name));
  if (::access(installed.c_str(), X_OK) == 0) return installed;
  return beside;
}

}  // namespace orv
