// Help: the help state, the help files' names and the engine that shows
// them.
//
// The help files hold HTML; a topic number N is the anchor "topic-N". The
// program's help and its release notes lie in the help directory (beside
// the program in the build tree, share/orvane/ when installed); the other
// files are named bare and found there too.
#pragma once

#include <optional>
#include <string>

namespace orv {

constexpr const char* kHelpFile = "ORV.HLP";  // the program's help
constexpr const char* kReleaseNotesFile = "ORVNOTES.HLP";
constexpr const char* kStartupHelpFile = "orv_strt.hlp";
constexpr const char* kUsingHelpFile = "WINHELP.HLP";  // help on using help

// The engine that shows help files: opens one at its index or at a topic,
// and is told when the program no longer needs one.
class HelpEngine {
 public:
  virtual ~HelpEngine() = default;
  virtual void Index(const std::string& file) = 0;
  virtual void Context(const std::string& file, int topic) = 0;
  virtual void Quit(const std::string& file) = 0;
};

struct HelpState {
  bool bHelpOpen = false;          // a help file was opened; zsHelpFile is closed at the end
  bool bHelpContext = false;       // help-pick mode: the next command shows its topic
  std::string zsHelpFile;          // the help file opened last
  std::string zsHelpFileName;      // ORV.HLP beside the program
  std::string zsHelpReleaseNotes;  // ORVNOTES.HLP beside the program
};

// Where the help files of a program in `program_dir` lie: beside it when
// ORV.HLP is there (the build tree), else in `program_dir`/../share/orvane/
// when ORV.HLP is there (an installation), else beside it. Ends in '/'
// unless `program_dir` is empty.
std::string HelpDirectory(const std::string& program_dir);

// MakeHelpPathName: the help directory of the program's directory (of
// `program_path` up to its last '/'; the whole text when it has none)
// followed by the two names.
void MakeHelpPathName(const std::string& program_path, HelpState* help);

// Opens `file` at its index and records it as the file to close at the end.
void OpenHelpIndex(HelpState& help, HelpEngine& engine, const std::string& file);

// The program-end step: tells the engine to close the file opened last.
void CloseHelp(HelpState& help, HelpEngine& engine);

// Tells the engine, naming `file`, that the program no longer needs help,
// when a help file was opened; afterwards none counts as open.
void CloseHelp(HelpState& help, HelpEngine& engine, const std::string& file);

// The topic of menu command `command` in ORV.HLP (its help context
// number); none for the Help menu's own commands and unknown numbers.
std::optional<int> HelpContextNumber(int command);

// Help-pick mode's answer to menu command `command`: the mode ends, and
// the command's topic opens in zsHelpFileName. False when the command has
// no topic (the mode has ended all the same).
bool ShowCommandHelp(HelpState& help, HelpEngine& engine, int command);

// Where the engine finds `file`: a name with a directory as it is, a bare
// name in `program_dir`.
std::string HelpFileLocation(const std::string& file, const std::string& program_dir);

}  // namespace orv
