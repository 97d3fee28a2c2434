// Start-up: the profile, the folder from the command line or the profile,
// the start-up help, the title and the window's place; one running copy.
#include "shell/startup.h"
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QTest>
#include <future>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <cstdlib>

#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "shell/listing_view.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell/window_profile.h"
#include "support/temp_files.h"

namespace orv::ui {
namespace {

using test::ReadFile;

// Every start in these tests goes through StartUp with the profile and the current directory
// inside one temporary directory, so a bare folder name such as "NEW.ORV" and its absolute path
// under dir_ are the same file.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    old_cwd_ = QDir::currentPath();
    // This has to be set before the first Start: WriteProfile puts orv.ini below this same config
    // directory, and that is where the program looks for it.
    setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    QDir::setCurrent(QString::fromStdString(dir_.path()));
  }
  // TearDown runs before the members are destroyed, so the process has left dir_ by the time dir_
  // goes.
  void TearDown() override { QDir::setCurrent(old_cwd_); }

  // The window is given a pointer to help_, so it must not outlive the fixture. The tests hold it
  // in a local variable, which ends before the fixture does.
  std::unique_ptr<MainWindow> Start(const std::string& command_line) {
    StartupOptions o;
    o.command_line = command_line;
    o.help = &help_;
    o.program_path = "/opt/orvane/bin/orv";
    return StartUp(std::move(o));
  }
  // Call it before Start, which reads the profile. The relative mkpath works because SetUp made
  // dir_ the current directory. profile_ is empty until this has run, so a test that reads the
  // file back must have written it here first.
  void WriteProfile(const std::string& text) {
    QDir().mkpath("config/orvane");
    profile_ = dir_.Write("config/orvane/orv.ini", text);
  }

  test::TempDir dir_;
  QString old_cwd_;
  test::RecordingHelp help_;
  test::CapturedMessages messages_;
  std::string profile_;
};

TEST_F(StartupTest, WithoutAProfile) {
  auto w = Start("");
  AppState& s = w->state();
  EXPECT_EQ(s.zsDefExt, ".DOC");
  EXPECT_EQ(s.zsDefSpec, "*");
  EXPECT_EQ(s.zsDefFolderExt, ".ORV");
  // External, Delete Add File and Match Upper/Lower Case off.
  EXPECT_EQ(s.wSettings, settings::kNewProfile);
  EXPECT_FALSE(s.wSettings & settings::kMatchCase);
  EXPECT_EQ(s.zsDefPath, "");
  EXPECT_EQ(s.zsPathName, "");
  EXPECT_FALSE(s.folder_open());
  EXPECT_EQ(s.listing.iSelectedRecord, -1);
  EXPECT_EQ(w->windowTitle(), "Orvane");
  // Normal state, a comfortable size, centred on the screen.
  EXPECT_FALSE(w->isMinimized());
  EXPECT_TRUE(w->isVisible());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The two pixels allow for rounding when whole-number sizes are centred.
  EXPECT_LE((w->geometry().center() - area.center()).manhattanLength(), 2);
  EXPECT_GE(w->width(), area.width() / 2);
  EXPECT_TRUE(area.contains(w->geometry()));
  EXPECT_TRUE(messages_.texts.empty());
  // The start-up help, opened at its index, is the file closed at the end.
  EXPECT_EQ(help_.requests, std::vector<std::string>{"index orv_strt.hlp"});
  EXPECT_TRUE(s.help.bHelpOpen);
  EXPECT_EQ(s.help.zsHelpFile, "orv_strt.hlp");
  EXPECT_EQ(s.help.zsHelpFileName, "/opt/orvane/bin/ORV.HLP");
  EXPECT_EQ(s.help.zsHelpReleaseNotes, "/opt/orvane/bin/ORVNOTES.HLP");
  EXPECT_TRUE(w->helpCursor().has_value());
}

// The place the window had when closed is where it starts next time; one
// that lies on no screen (or is not four numbers) gives the first start's.
TEST_F(StartupTest, WindowStartsWhereItWasClosed) {
  WriteProfile("[ORV]\nMainWindow=40,50,640,480\n");
  {
    auto w = Start("");
    EXPECT_EQ(w->geometry(), QRect(40, 50, 640, 480));
    w->setGeometry(60, 70, 700, 500);
    w->close();
  }
  // Read after the first window has been closed and destroyed, so the numbers are those of
  // setGeometry, not the 40,50,640,480 it started with.
  EXPECT_NE(ReadFile(profile_).find("MainWindow=60,70,700,500\n"), std::string::npos);
  auto again = Start("");
  EXPECT_EQ(again->geometry(), QRect(60, 70, 700, 500));
  again.reset();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The four numbers are x, y, width and height. In turn: a place beyond the screen, a width of
  // zero, one number too few, and no numbers at all.
  for (const char* bad : {"90000,90000,640,480", "40,50,0,480", "40,50,640", "a,b,c,d"}) {
    WriteProfile(std::string("[ORV]\nMainWindow=") + bad + "\n");
    auto w = Start("");
    EXPECT_TRUE(area.contains(w->geometry())) << bad;
    EXPECT_LE((w->geometry().center() - area.center()).manhattanLength(), 2) << bad;
  }
}

// "Show at start-up" unticked keeps the start-up help closed.
TEST_F(StartupTest, TheStartupHelpOpensUnlessTheProfileSaysNot) {
  const struct {
    const char* profile;
    std::vector<std::string> requests;
  } kCases[] = {
      {"[ORV]\n", {"index orv_strt.hlp"}},
      {"[ORV]\nStartupHelp=1\n", {"index orv_strt.hlp"}},
      {"[ORV]\nStartupHelp=0\n", {}},
  };
  for (const auto& c : kCases) {
    WriteProfile(c.profile);
    // The recorder belongs to the fixture and adds up over the loop; without this the second case
    // would also see the first one's request.
    help_.requests.clear();
    auto w = Start("");
    EXPECT_EQ(help_.requests, c.requests) << c.profile;
  }
  ProfileStore store;
  ASSERT_TRUE(WriteShowStartupHelp(store, true).ok());
  EXPECT_TRUE(ReadShowStartupHelp(store));
  ASSERT_TRUE(WriteShowStartupHelp(store, false).ok());
  EXPECT_FALSE(ReadShowStartupHelp(store));
}

TEST_F(StartupTest, CommandLineFolderOpensAndBecomesTheDefault) {
  test::MakeFolder(dir_, dir_.path("MY LETTERS.ORV"), 3);
  auto w = Start("MY LETTERS.ORV");
  ASSERT_TRUE(w->state().folder_open());
  EXPECT_EQ(w->state().iLinesDOC(), 3);
  // The title keeps the name as it was typed, while the profile keys below hold the absolute path,
  // which still works when the next start is from another directory.
  EXPECT_EQ(w->windowTitle(), "Orvane - MY LETTERS.ORV");
  EXPECT_EQ(w->state().listing.iSelectedRecord, -1);
  EXPECT_EQ(w->state().profile.ReadKey("ORV", "DefaultFolder"), dir_.path("MY LETTERS.ORV"));
  EXPECT_EQ(w->state().profile.ReadKey("ORV", "RecentFolder1"), dir_.path("MY LETTERS.ORV"));
}

TEST_F(StartupTest, CommandLineFolderThatFailsLeavesTheDefaultAlone) {
  WriteProfile("[ORV]\nDefaultFolder=/nowhere/DEF.ORV\n");
  messages_.answer = false;  // not made
  auto w = Start("MISSING.ORV");
  // The question is the sole message. Had the profile's default been tried as well,
  // /nowhere/DEF.ORV would have added an "?Open failed" text, so a failed command line folder does
  // not fall back to the default.
  EXPECT_EQ(messages_.texts, std::vector<std::string>{MissingFolderText("MISSING.ORV")});
  EXPECT_EQ(messages_.icons, std::vector<MessageIcon>{MessageIcon::kQuestion});
  EXPECT_FALSE(w->state().folder_open());
  EXPECT_EQ(w->windowTitle(), "Orvane");
  EXPECT_EQ(w->state().zsOpenName, "/nowhere/DEF.ORV");
  EXPECT_EQ(ReadFile(profile_), "[ORV]\nDefaultFolder=/nowhere/DEF.ORV\n");
}

// A folder named on the command line that is not there is offered to be
// made; one in a directory that is not there either cannot be, and fails.
TEST_F(StartupTest, AMissingCommandLineFolderIsOfferedToBeMade) {
  const struct {
    const char* name;
    bool answer;
    std::vector<std::string> texts;
    bool open;
  } kCases[] = {
      {"NEW.ORV", true, {"There is no folder NEW.ORV. Make a new, empty one?"}, true},
      {"NOT.ORV", false, {"There is no folder NOT.ORV. Make a new, empty one?"}, false},
      {"nodir/NEW.ORV", true, {"?Open failed for file nodir/NEW.ORV"}, false},
  };
  for (const auto& c : kCases) {
    messages_.texts.clear();
    // For nodir/NEW.ORV the answer stands at yes, yet the expected texts hold just the failure:
    // where the directory is missing, the question is not put.
    messages_.answer = c.answer;
    auto w = Start(c.name);
    EXPECT_EQ(messages_.texts, c.texts) << c.name;
    EXPECT_EQ(w->state().folder_open(), c.open) << c.name;
    EXPECT_EQ(test::FileExists(dir_.path(c.name)), c.open) << c.name;
    if (c.open) {
      EXPECT_EQ(w->windowTitle(), QString("Orvane - ") + c.name);
      EXPECT_EQ(w->state().profile.ReadKey("ORV", "DefaultFolder"), dir_.path(c.name));
    }
  }
}

TEST_F(StartupTest, DefaultFolderOpensWithoutWritingTheProfile) {
  test::MakeFolder(dir_, dir_.path("DEF.ORV"), 2);
  WriteProfile("[ORV]\nDefaultFolder=" + dir_.path("DEF.ORV") + "\nDefaultPath=/tmp/\n");
  // Compared byte for byte after the start: opening the default folder adds no RecentFolder1 key
  // and does not rewrite DefaultFolder, unlike a folder from the command line.
  std::string before = ReadFile(profile_);
  auto w = Start("");
  ASSERT_TRUE(w->state().folder_open());
  EXPECT_EQ(w->state().iLinesDOC(), 2);
  EXPECT_EQ(w->windowTitle(), QString::fromStdString("Orvane - " + dir_.path("DEF.ORV")));
  EXPECT_EQ(w->state().zsPathName, "/tmp/");
  EXPECT_EQ(ReadFile(profile_), before);
}

TEST_F(StartupTest, DefaultFolderThatFails) {
  WriteProfile("[ORV]\nDefaultFolder=GONE.ORV\n");
  auto w = Start("");
  // A default folder that is gone is reported as a failure, not offered to be made as one from the
  // command line is.
  EXPECT_EQ(messages_.texts, std::vector<std::string>{"?Open failed for file GONE.ORV"});
  EXPECT_FALSE(w->state().folder_open());
  EXPECT_EQ(w->windowTitle(), "Orvane");
}

TEST_F(StartupTest, SettingsWithoutColumns) {
  test::MakeFolder(dir_, dir_.path("DEF.ORV"), 2);
  // The columns are the low seven bits of the word. 32768 is 0x8000, and 0x8000 & 0x7F is 0, so
  // both values show no column although the second is not zero.
  for (int settings : {0, 32768}) {
    WriteProfile("[ORV]\nSETTINGS=" + std::to_string(settings) + "\nDefaultFolder=DEF.ORV\n");
    auto w = Start("");
    EXPECT_EQ(w->state().wSettings, settings);
    w->showNormal();
    w->resize(600, 400);
    w->listing()->viewport()->grab();  // paints
    EXPECT_EQ(w->state().listing.iCharDOC, 0);
    EXPECT_EQ(w->listing()->horizontalScrollBar()->maximum(), 0);
  }
}

TEST(SingleInstanceTest, ASecondCopyIsRefusedUntilTheFirstEnds) {
  test::TempDir dir;
  QString lock = QString::fromStdString(dir.path("orvane.lock"));
  auto first = std::make_unique<SingleInstance>(lock);
  ASSERT_TRUE(first->TryLock());
  EXPECT_FALSE(SingleInstance(lock).TryLock());
  // The lock lasts as long as its holder, so the first object must be destroyed before the next
  // TryLock can succeed.
  first.reset();
  EXPECT_TRUE(SingleInstance(lock).TryLock());
  // A directory where no lock can be made does not stop the program.
  EXPECT_TRUE(SingleInstance(QString::fromStdString(dir.path("missing/orvane.lock"))).TryLock());
}

// A second copy hands its folder, made absolute, to the running one over a
// socket only the user may use; with none listening it fails at once.
TEST(FolderHandoffTest, ASecondCopyHandsItsFolderToTheRunningOne) {
  test::EnsureApplication();
  test::TempDir dir;
  const QString old_cwd = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir.path()));
  const QString socket = QString::fromStdString(dir.path("orvane.socket"));
  EXPECT_FALSE(HandFolderToRunningCopy("F.ORV", socket, 500));
  std::vector<std::string> opened;
  // The callback keeps a reference to opened, which is declared first so that it outlives handoff.
  FolderHandoff handoff([&opened](const std::string& f) { opened.push_back(f); }, socket);
  ASSERT_TRUE(handoff.Listen());
  struct stat st;
  ASSERT_EQ(::stat(socket.toLocal8Bit().constData(), &st), 0);
  // 077 masks the group and other permission bits; a mode of 0700 or 0600 leaves 0 here.
  EXPECT_EQ(st.st_mode & 077, 0u);
  for (const char* folder : {"F.ORV", ""}) {
    // The sender runs on a second thread while qWaitFor keeps this thread's event loop turning, so
    // both ends can make progress in one process. Waiting zero seconds polls the future without
    // blocking that loop.
    auto handed = std::async(std::launch::async,
                             [&] { return HandFolderToRunningCopy(folder, socket); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        << folder;
    EXPECT_TRUE(handed.get()) << folder;
  }
  // The empty name arrives still empty: it is not turned into the current directory's path. The
  // folders come in the order they were sent.
  EXPECT_EQ(opened, (std::vector<std::string>{QDir::currentPath().toStdString() + "/F.ORV", ""}));
  QDir::setCurrent(old_cwd);
}

TEST(CommandLineTest, TheWholeArgumentText) {
  char prog[] = "orv", a[] = "My", b[] = "Letters.ORV";
  char* argv[] = {prog, a, b, nullptr};
  // The arguments after the program name are joined with one space, so a folder name with a space
  // in it needs no quotes.
  EXPECT_EQ(ParseOrvArguments(3, argv).folder, "My Letters.ORV");
  // The count decides, not the closing nullptr: argv still holds "My" and "Letters.ORV", but with
  // a count of 1 they are not read.
  EXPECT_EQ(ParseOrvArguments(1, argv).folder, "");
}

TEST(HelpPathTest, BesideTheProgram) {
  HelpState h;
  MakeHelpPathName("/orv", &h);
  // For a program in the root directory the result has one slash, not two.
  EXPECT_EQ(h.zsHelpFileName, "/ORV.HLP");
  EXPECT_EQ(HelpFileLocation("orv_strt.hlp", "/opt/bin"), "/opt/bin/orv_strt.hlp");
  // A name that already has a directory is kept as it is; a bare name is placed in the directory
  // given.
  EXPECT_EQ(HelpFileLocation("/opt/bin/ORV.HLP", "/elsewhere"), "/opt/bin/ORV.HLP");
}

}  // namespace
}  // namespace orv::ui
