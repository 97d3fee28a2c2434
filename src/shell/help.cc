#include "shell/help.h"

namespace orv {

void MakeHelpPathName(const std::string& program_path, HelpState* help) {
  std::size_t slash = program_path.rfind('/');
  std::string dir = slash == std::string::npos ? program_path : program_path.substr(0, slash + 1);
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
      {800, 11},   // New Folder
      {500, 12},   // Open Folder
      {1000, 13},  // Close Folder
      {600, 14},   // Print
      {2000, 15},  // Settings
      {700, 29},   // Exit
      {400, 30},   // About
      {4000, 31},  // Search
      {900, 33},   // Extract
      {3000, 34},  // Add
      {5000, 43},  // View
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
  help.zsHelpFile = help.zsHelpFileName;
  engine.Context(help.zsHelpFile, *topic);
  return true;
}

std::string HelpFileLocation(const std::string& file, const std::string& program_dir) {
  if (file.find('/') != std::string::npos || program_dir.empty()) return file;
  return program_dir.back() == '/' ? program_dir + file : program_dir + "/" + file;
}

}  // namespace orv
