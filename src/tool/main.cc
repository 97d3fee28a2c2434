// orvtool: works on folders without a window.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/version.h"
#include "reader/recognition.h"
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
  return kExitFailed;
}

int UsageError(const std::string& usage, const std::string& error) {
  if (!error.empty()) std::cerr << "orvtool: " << error << '\n';
  std::cerr << "usage: orvtool " << usage << '\n';
  return kExitMisused;
}

}  // namespace orv::tool

namespace {

using orv::tool::CommandInfo;

const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo& c : orv::tool::Commands())
    if (name == c.name) return &c;
  return nullptr;
}

// The usage and every command's, in alphabetical order.
void PrintCommandList(std::ostream& out) {
  std::vector<CommandInfo> commands = orv::tool::Commands();
  std::sort(commands.begin(), commands.end(), [](const CommandInfo& a, const CommandInfo& b) {
    return std::string(a.name) < b.name;
  });
  std::string text =
      "usage: orvtool COMMAND [ARGUMENT...]\n"
      "       orvtool help COMMAND | orvtool COMMAND --help | orvtool --version\n"
      "commands:\n";
  for (const CommandInfo& c : commands) text += std::string("  orvtool ") + c.usage + '\n';
  out << text << std::flush;
}

int PrintUsage(const CommandInfo& c) {
  std::cout << "usage: orvtool " << c.usage << '\n' << std::flush;
  return std::cout ? orv::tool::kExitDone : orv::tool::kExitFailed;
}

int Misused(const std::string& error) {
  std::cerr << "orvtool: " << error << '\n';
  PrintCommandList(std::cerr);
  return orv::tool::kExitMisused;
}

// Whether `--help` is among a command's options (before any "--").
bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help") return true;
  }
  return false;
}

// --lang LANGUAGES (before any "--"), taken out of `args` for every
// command: the languages text recognition uses ("deu+eng"). A language
// without data is named, with its package, on standard error; the text is
// then recognised in the others. An error for a malformed value.
std::string TakeLanguages(std::vector<std::string>* args) {
  for (std::size_t i = 0; i < args->size(); ++i) {
    if ((*args)[i] == "--") break;
    if ((*args)[i] != "--lang") continue;
    if (i + 1 >= args->size() || !orv::SetRecognitionLanguages((*args)[i + 1]) ||
        (*args)[i + 1].empty())
      return "--lang takes languages such as deu+eng";
    if (std::string note = orv::MissingLanguagesNote((*args)[i + 1]); !note.empty())
      std::cerr << "orvtool: " << note << '\n';
    args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i) + 2);
    --i;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit then fails the write (EFBIG), which is reported,
  // instead of killing the program in the middle of an addition.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string name = argc < 2 ? "--help" : argv[1];
  std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  if (name == "--help" || name == "-h" || (name == "help" && args.empty())) {
    PrintCommandList(std::cout);
    return std::cout ? orv::tool::kExitDone : orv::tool::kExitFailed;
  }
  if (name == "--version") {
    std::cout << "orvtool (Orvane) " << orv::kVersionNumberMajor << '.' << orv::kVersionNumberMinor
              << '\n'
              << std::flush;
    return std::cout ? orv::tool::kExitDone : orv::tool::kExitFailed;
  }
  if (name == "help") {
    const CommandInfo* c = args.size() == 1 ? FindCommand(args[0]) : nullptr;
    if (!c)
      return Misused(args.size() == 1 ? "unknown command '" + args[0] + "'"
                                      : "help takes one command");
    return PrintUsage(*c);
  }
  const CommandInfo* c = FindCommand(name);
  if (!c)
    return Misused((name.starts_with("-") ? "unknown option '" : "unknown command '") + name + "'");
  if (AsksForHelp(args)) return PrintUsage(*c);
  if (std::string error = TakeLanguages(&args); !error.empty()) return Misused(error);
  return c->run(args);
}
