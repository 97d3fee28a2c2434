// orv's command line: `orv [--] [FOLDER]`, `orv --help`, `orv --version`.
//
// The folder's path is the whole text of the other arguments, joined by
// single blanks, as it always was; "--" ends the options so that a folder
// whose name starts with "-" can be named. Qt's own options (-platform
// NAME, -display NAME, -style NAME, -reverse, ...) are left to Qt. Anything
// else starting with "-" is refused with a short usage, before any window
// or display is needed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv {

struct OrvArguments {
  enum class Action { kRun, kHelp, kVersion, kMisused };
  Action action = Action::kRun;
  std::string folder;  // kRun: the folder's path, empty for none
  std::string error;   // kMisused: what was wrong
  int qt_argc = 1;     // the leading arguments (with the program's name) for Qt: those before "--"
  std::string platform;  // Qt's -platform NAME, empty without
};

// `argv` as main() receives it.
OrvArguments ParseOrvArguments(int argc, const char* const* argv);

// For --help and --version, prints the text on standard output; for a
// misused command line, the error and the usage on standard error. Returns
// the exit status (0, or 2 when misused), or nullopt when the program is to
// run.
std::optional<int> AnswerWithoutWindow(const OrvArguments& arguments);

// Whether the window has somewhere to go: Qt's platform (-platform, else
// QT_QPA_PLATFORM; the first of a list) draws without a display unless it
// is xcb or wayland, which need DISPLAY or WAYLAND_DISPLAY. Nullopt when
// it can start, else what orv says on standard error before it ends with
// status 1 (Qt would abort).
std::optional<std::string> MissingDisplayText(const std::string& platform_option,
                                              const char* qpa_platform, const char* display,
                                              const char* wayland_display);

// The usage (two lines), the --help text and the --version line, each
// ending in a newline.
std::string OrvUsage();
std::string OrvHelp();
std::string OrvVersion();

}  // namespace orv
