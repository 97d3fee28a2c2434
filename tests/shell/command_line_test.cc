// orv's command line: what it asks for, and the program answering --help,
// --version and a misused option without a display.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>
#include <vector>

namespace orv {
namespace {

using Action = OrvArguments::Action;

// The parser and the display check are called directly with tables of arguments; then the built
// program is run and its exit status and both output streams are compared. Words that are not
// options join with spaces into one folder name, and after -- even words that look like options
// belong to that name. The run reuses MissingDisplayText, checked just before it, for the text
// expected when no display is found.
TEST(OrvArgumentsTest, FolderOptionsAndQtsOwn) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    Action action;
    std::string folder;
    // Words left for Qt, counting the program's name and stopping at --: orv and A.ORV give 2
    // although --help and x follow.
    int qt_argc;
  } cases[] = {
      {{}, Action::kRun, "", 1},
      {{"My", "Letters.ORV"}, Action::kRun, "My Letters.ORV", 3},
      {{"--", "-name.ORV"}, Action::kRun, "-name.ORV", 1},
      {{"A.ORV", "--", "--help", "x"}, Action::kRun, "A.ORV --help x", 2},
      {{"-platform", "offscreen", "A.ORV"}, Action::kRun, "A.ORV", 4},
      {{"--style=fusion", "-reverse", "A.ORV"}, Action::kRun, "A.ORV", 4},
      {{"A.ORV", "--help"}, Action::kHelp, "", 1},
      {{"-h"}, Action::kHelp, "", 1},
      {{"--version"}, Action::kVersion, "", 1},
      {{"--bogus"}, Action::kMisused, "", 1},
      {{"-"}, Action::kMisused, "", 1},
      {{"-platform"}, Action::kMisused, "", 1},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"orv"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    OrvArguments a = ParseOrvArguments(static_cast<int>(argv.size()), argv.data());
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(a.action, c.action) << shown;
    // For the other actions the folder and qt_argc columns are fillers and are not compared.
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(a.folder, c.folder) << shown;
    EXPECT_EQ(a.qt_argc, c.qt_argc) << shown;
  }
}

// Only the platforms that show windows on a display need one.
TEST(OrvArgumentsTest, ADisplayIsNeededByXAndWaylandOnly) {
  const struct {
    // nullptr stands for an unset variable; an empty DISPLAY counts as unset too. The option wins
    // over qpa: offscreen over xcb needs no display, xcb over offscreen does.
    const char *option, *qpa, *display, *wayland;
    bool refused;
  } kCases[] = {
      {"", nullptr, nullptr, nullptr, true},      {"", "xcb", "", nullptr, true},
      {"", "wayland;xcb", nullptr, nullptr, true}, {"", nullptr, ":0", nullptr, false},
      {"", nullptr, nullptr, "wayland-0", false},  {"", "offscreen", nullptr, nullptr, false},
      {"offscreen", "xcb", nullptr, nullptr, false}, {"xcb", "offscreen", nullptr, nullptr, true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(MissingDisplayText(c.option, c.qpa, c.display, c.wayland).has_value(), c.refused)
        << c.option << "/" << (c.qpa ? c.qpa : "-");
  const char* argv[] = {"orv", "-platform", "offscreen", "F.ORV"};
  EXPECT_EQ(ParseOrvArguments(4, argv).platform, "offscreen");
  const char* joined[] = {"orv", "--platform=minimal", "F.ORV"};
  EXPECT_EQ(ParseOrvArguments(3, joined).platform, "minimal");
}

TEST(OrvArgumentsTest, TheProgramAnswersWithoutADisplay) {
  struct Case {
    const char* arg;
    int status;
    std::string out, err;
  } cases[] = {
      {"--version", 0, "orv (Orvane) 2.16\n", ""},
      {"--help", 0, OrvHelp(), ""},
      {"--bogus", 2, "", "orv: unknown option '--bogus'\n" + OrvUsage()},
      {"LETTERS.ORV", 1, "", *MissingDisplayText("", nullptr, nullptr, nullptr)},
  };
  // A QT_QPA_PLATFORM of offscreen would let LETTERS.ORV past the display check, and the program
  // would run on instead of exiting with 1.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  for (const Case& c : cases) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(ORV_BIN_DIR "/orv", {c.arg});
    ASSERT_TRUE(p.waitForFinished(30000)) << c.arg;
    // Checked apart from the code, since exitCode() means nothing after a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.arg;
    EXPECT_EQ(p.exitCode(), c.status) << c.arg;
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), c.out) << c.arg;
    EXPECT_EQ(p.readAllStandardError().toStdString(), c.err) << c.arg;
  }
}

}  // namespace
}  // namespace orv
