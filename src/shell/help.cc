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

std::string HelpFileLocation(const std::string& file, const std::string& program_dir) {
  if (file.find('/') != std::string::npos || program_dir.empty()) return file;
  return program_dir.back() == '/' ? program_dir + file : program_dir + "/" + file;
}

}  // namespace orv
