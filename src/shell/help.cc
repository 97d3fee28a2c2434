/*
 * Works out where the help files lie, keeps in HelpState which one is open, and passes requests to
 * a HelpEngine. MakeHelpPathName has to fill zsHelpFileName before ShowCommandHelp can open a
 * topic from it. Opening sets bHelpOpen and zsHelpFile; CloseHelp does nothing unless the flag is
 * set and clears it, so a second call does not reach the engine.
 */
#include "shell/help.h"

#include <unistd.h>

#include "foundation/ids.h"
#include "base/paths.h"

namespace orv {

namespace {
bool HoldsHelp(const std::string& dir) {
  return ::access(JoinPath(dir, kHelpFile).c_str(), R_OK) == 0;
}
}  // namespace

std::string HelpDirectory(const std::string& program_dir) {
  if (program_dir.empty()) return program_dir;
  std::string installed = JoinPath(program_dir, "../share/orvane/");
  // The program's own directory wins when both hold the help, and it is also the answer when
  // neither does.
  if (!HoldsHelp(program_dir) && HoldsHelp(installed)) return installed;
  return JoinPath(program_dir, "");
}

void MakeHelpPathName(const std::string& program_path, HelpState* help) {
  std::string dir, name;
  SeperateFile(program_path, &dir, &name);
  dir = dir.empty() ? program_path : HelpDirectory(dir);
  // Plain appending works because a directory from HelpDirectory ends in '/'.
  help->zsHelpFileName = dir + kHelpFile;
  help->zsHelpReleaseNotes = dir + kReleaseNotesFile;
}

void OpenHelpIndex(HelpState& help, HelpEngine& engine, const std::string& file) {
  help.bHelpOpen = true;
  help.zsHelpFile = file;
  engine.Index(file);
}

void CloseHelp(HelpState& help, HelpEngine& engine) {
  if (!help.bHelpOpen) return;
  engine.Quit(help.zsHelpFile);
  help.bHelpOpen = false;
}

void CloseHelp(HelpState& help, HelpEngine& engine, const std::string& file) {
  if (!help.bHelpOpen) return;
  engine.Quit(file);
  help.bHelpOpen = false;
}

std::optional<int> HelpContextNumber(int command) {
  struct Topic {
    int command;
    int topic;
  };
  static constexpr Topic kTopics[] = {
      {cmd::kNewFolder, 11}, {cmd::kOpenFolder, 12}, {cmd::kCloseFolder, 13},
      {cmd::kPrint, 14},     {cmd::kSettings, 15},   {cmd::kExit, 29},
      {cmd::kAbout, 30},     {cmd::kSearch, 31},     {cmd::kExtract, 33},
      {cmd::kAdd, 34},       {cmd::kView, 43},       {cmd::kExportFolder, 44},
  };
  for (const Topic& t : kTopics)
    if (t.command == command) return t.topic;
  return std::nullopt;
}

bool ShowCommandHelp(HelpState& help, HelpEngine& engine, int command) {
  help.bHelpContext = false;
  std::optional<int> topic = HelpContextNumber(command);
  if (!topic) return false;
  help.bHelpOpen = true;
  // Recorded so that CloseHelp can name this file later; kPrint, for one, opens topic 14 in it.
  help.zsHelpFile = help.zsHelpFileName;
  engine.Context(help.zsHelpFile, *topic);
  return true;
}

std::string HelpFileLocation(const std::string& file, const std::string& program_dir) {
  // "ORV.HLP" with "/opt/orv" becomes "/opt/orv/ORV.HLP", while "docs/ORV.HLP" stays as it is.
  if (file.find('/') != std::string::npos || program_dir.empty()) return file;
  return JoinPath(program_dir, file);
}

}  // namespace orv
