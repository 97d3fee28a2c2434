// orvtool: works on folders without a window.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tool/commands.h"

namespace orv::tool {

namespace {
std::vector<CommandInfo>& Registry() {
  static std::vector<CommandInfo> commands;
  return commands;
}
}  // namespace

OrvtoolCommand::OrvtoolCommand(CommandInfo info) { Registry().push_back(info); }

const std::vector<CommandInfo>& Commands() { return Registry(); }

int Fail(const std::string& text) {
  std::cerr << text << '\n';
  return 1;
}

}  // namespace orv::tool

namespace {

int Usage() {
  std::cerr << "usage:\n";
  for (const auto& c : orv::tool::Commands()) std::cerr << "  orvtool " << c.usage << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit then fails the write (EFBIG), which is reported,
  // instead of killing the program in the middle of an addition.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) return Usage();
  std::string name = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : orv::tool::Commands())
    if (name == c.name) return c.run(args);
  std::cerr << "orvtool: unknown command '" << name << "'\n";
  return Usage();
}
