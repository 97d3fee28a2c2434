// orvtool print runs in a program of its own, orvtool-print, beside
// orvtool: printing needs Qt's GUI libraries, and loading them would slow
// every other command (a listing would take three times as long to start).
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "tool/commands.h"

namespace orv::tool {

namespace {

std::string SiblingProgram(const char* name) {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

int RelayPrint(const std::vector<std::string>& args) {
  std::string program = SiblingProgram("orvtool-print");
  std::vector<std::string> words{program, "print"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return Fail("?Can't Print. (" + program + " cannot be started)");
}

OrvtoolCommand relay({"print", "print FOLDER --pdf OUT.pdf [--settings N]", RelayPrint});

}  // namespace

}  // namespace orv::tool
