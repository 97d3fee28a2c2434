// orvtool's commands. Each command lives in its own cmd_*.cc and registers
// itself with a static OrvtoolCommand, so that main.cc and the list of
// commands need no change. A new command still touches:
//   - src/tool/CMakeLists.txt: its cmd_*.cc in the sources of orvtool, or
//     of orvtool-volumes or orvtool-print when it needs their libraries;
//     such a command also gets its usage in relayed.h and a stand-in in
//     relay.cc, which runs it in that program;
//   - data/man/orvtool.1: its entry under COMMANDS;
//   - data/completion/orvtool only when an option of it takes a value of a
//     kind of its own, or a word of its usage is none of FOLDER, FILE,
//     OUTPUT and DIR (commands and options come from orvtool itself);
//   - its tests, in tests/tool/ (run as a program) or beside the module
//     that does its work.
//
// A command prints its results on standard output and the same texts the
// dialogs show on standard error; it returns the exit status below.
//
// `orvtool COMMAND --help` and `orvtool help COMMAND` print the command's
// usage without running it (main.cc).
#pragma once

#include <string>
#include <vector>

namespace orv::tool {

// The exit statuses of every orvtool command (orvtool.1 documents them).
constexpr int kExitDone = 0;     // done; check: sound (notes allowed); verify: nothing found;
                                 // salvage: every document saved
constexpr int kExitFailed = 1;   // failed, or found damage, a difference or a lost document;
                                 // also a well-formed value refused (a date that does not exist)
constexpr int kExitMisused = 2;  // unknown command or option, missing or extra arguments, a
                                 // value of the wrong form (a number expected, out of its range)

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

// Prints text and a newline on standard error; returns kExitFailed.
int Fail(const std::string& text);

// A command misused: prints `error` (when there is one) and "usage: orvtool
// <usage>" on standard error; returns kExitMisused.
int UsageError(const std::string& usage, const std::string& error = {});

}  // namespace orv::tool
