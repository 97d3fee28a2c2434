// Start-up and the program's run, in this order: a second copy hands its
// folder to the running one and ends (it is refused with "ORV already
// running" only when that fails),
// the main window is made with its menu and empty scroll bars, the profile
// is read, the folder on the command line (or else "DefaultFolder") is
// opened, the start-up help is opened at its index (unless "Show at
// start-up" was unticked: profile key StartupHelp=0), the profile is read
// again, the title is set and the window is shown in its normal state, where
// it was when last closed, with the help in front. The program-end clean-up follows the message
// loop.
#pragma once

#include <memory>
#include <string>

#include "foundation/profile.h"

namespace orv {
class HelpEngine;
}

namespace orv::ui {

class MainWindow;

struct StartupOptions {
  std::string command_line;  // the whole argument text: the folder's path
  ProfileStore profile;
  HelpEngine* help = nullptr;  // must outlive the window
  std::string program_path;    // the program file, for the help paths
};

// The question start-up asks of a folder on the command line that is not
// there (and whose directory is): Yes makes it.
std::string MissingFolderText(const std::string& name);

// Every step from making the window to showing it.
std::unique_ptr<MainWindow> StartUp(StartupOptions options);

// The whole program: returns the exit code.
int RunOrv(int argc, char** argv);

}  // namespace orv::ui
