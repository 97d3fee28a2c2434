// orvtool's commands. Each command lives in its own cmd_*.cc and registers
// itself with a static OrvtoolCommand, so adding one touches no other file.
//
// A command prints its results on standard output and the same texts the
// dialogs show on standard error; it returns the exit status (0, or 1 on
// failure).
#pragma once

#include <string>
#include <vector>

namespace orv::tool {

using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandInfo {
  const char* name;
  const char* usage;  // one line, without "orvtool "
  CommandFn run;
};

// Registers a command at static-initialisation time.
struct OrvtoolCommand {
  explicit OrvtoolCommand(CommandInfo info);
};

const std::vector<CommandInfo>& Commands();

// Prints text and a newline on standard error; returns 1.
int Fail(const std::string& text);

}  // namespace orv::tool
