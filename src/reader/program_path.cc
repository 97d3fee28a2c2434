/*
 * Resolves a helper's path from the directory of the running executable, so the current directory
 * and PATH play no part once /proc/self/exe can be read.
 */
#include "reader/program_path.h"

#include <unistd.h>

#include <climits>

namespace orv {

std::string HelperProgramPath(std::string_view name) {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  // The slash is kept: "/opt/bin/app" gives "/opt/bin/". With no slash, npos + 1 wraps to 0 and
  // dir is empty.
  dir = dir.substr(0, dir.rfind('/') + 1);
  std::string beside = dir + std::string(name);
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  std::string installed = dir + "../libexec/orvane/" + std::string(name);
  if (::access(installed.c_str(), X_OK) == 0) return installed;
  return beside;
}

}  // namespace orv
