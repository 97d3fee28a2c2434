// The folder commands on the program's state: New Folder, Open Folder,
// Close Folder, the start-up folder, and the file boxes' typed names.
#include "shell/app_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

#include "shell/folder_fixture.h"
#include "store/folder_format.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;
using test::ReadFile;

// Each test works in a temporary directory that is the current directory and also holds the
// profile, so relative names such as LETTERS.ORV land there and the user's own settings stay
// untouched. The folder functions take state_ and change it in place; a test then looks for the
// result in up to three places: the fields of state_, the files on disk, and the profile as read
// by Key. Tests that need a folder already open call Folder::Open directly, which leaves the
// profile unwritten.
class AppStateTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME must be set before DefaultProfilePath() runs, or the profile would be looked
  // for in the user's own configuration directory.
  void SetUp() override {
    old_cwd_ = QDir::currentPath();
    setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    state_.profile = ProfileStore(DefaultProfilePath());
    QDir::setCurrent(QString::fromStdString(dir_.path()));
    // Read back from Qt instead of taken from dir_, because the current directory comes back with
    // symbolic links resolved and the expected paths are compared as text.
    cwd_ = QDir::currentPath().toStdString();
    GetWinIniFile(state_);
  }
  void TearDown() override { QDir::setCurrent(old_cwd_); }

  // The marker keeps a key that was never written apart from one written empty.
  std::string Key(const std::string& key) {
    return state_.profile.ReadKey("ORV", key).value_or("<absent>");
  }

  // Declared first and so destroyed last: state_, with the folder it may hold open, is gone before
  // the directory is.
  test::TempDir dir_;
  QString old_cwd_;
  std::string cwd_;
  AppState state_;
};

TEST_F(AppStateTest, NewFolderAddsTheExtensionOnlyWithoutADot) {
  // A dot anywhere in the typed text counts, even in the directory part: old.d/MAIL has one, so
  // MAIL gets no extension.
  struct Case {
    const char* typed;
    const char* file;
  } cases[] = {
      {"LETTERS", "LETTERS.ORV"}, {"LETTERS.DAT", "LETTERS.DAT"}, {"old.d/MAIL", "old.d/MAIL"}};
  QDir().mkdir("old.d");
  for (const Case& c : cases) {
    ASSERT_TRUE(NewFolder(state_, c.typed).ok()) << c.typed;
    ASSERT_TRUE(state_.folder_open());
    EXPECT_EQ(state_.zsOpenName, c.file);
    EXPECT_EQ(WindowTitle(state_), std::string("Orvane - ") + c.file);
    EXPECT_EQ(ReadFile(c.file).size(), kNewFolderSize);
    EXPECT_TRUE(state_.folder->docs().empty());
    // Kept as a full path, so that the next start-up finds it.
    EXPECT_EQ(Key("DefaultFolder"), cwd_ + "/" + c.file);
  }
}

TEST_F(AppStateTest, NewFolderResetsTheListingAndSelectsNothing) {
  state_.listing.iLineOffset = 40;
  state_.listing.iCharacterOffset = 9;
  state_.listing.iSelectedRecord = 12;
  ASSERT_TRUE(NewFolder(state_, "NEW").ok());
  EXPECT_EQ(state_.listing.iLineOffset, 0);
  EXPECT_EQ(state_.listing.iCharacterOffset, 0);
  // -1 means no selection; a new folder has no document 0 to select.
  EXPECT_EQ(state_.listing.iSelectedRecord, -1);
}

TEST_F(AppStateTest, NewFolderOverAnExistingFileIsRefusedAndLeavesNoneOpen) {
  // OLD.ORV is open beforehand to show that a refused NewFolder still closes the folder that was
  // open.
  test::MakeFolder(dir_, dir_.path("OLD.ORV"), 2);
  dir_.Write("TAKEN.ORV", "precious");
  ASSERT_TRUE(Folder::Open(dir_.path("OLD.ORV"), &state_.folder).ok());
  Status s = NewFolder(state_, "TAKEN");
  EXPECT_EQ(s.message(), "?Open Failed, File already exits - TAKEN.ORV");
  EXPECT_FALSE(state_.folder_open());
  EXPECT_EQ(WindowTitle(state_), "Orvane");
  EXPECT_EQ(ReadFile("TAKEN.ORV"), "precious");
  EXPECT_EQ(Key("DefaultFolder"), "<absent>");
}

TEST_F(AppStateTest, NewFolderWithoutAFileNameIsRefused) {
  // The extension is added before the name is tried, so the messages name .ORV and sub/.ORV.
  for (const char* typed : {"", "sub/"}) {
    Status s = NewFolder(state_, typed);
    EXPECT_EQ(s.message(), std::string("?Open Failed for file - ") + typed + ".ORV");
    EXPECT_FALSE(state_.folder_open());
    EXPECT_FALSE(FileExists(std::string(typed) + ".ORV"));
  }
}

TEST_F(AppStateTest, NewFolderInAMissingDirectory) {
  Status s = NewFolder(state_, "nowhere/LETTERS");
  EXPECT_EQ(s.message(), "?Open Failed for file - nowhere/LETTERS.ORV");
  EXPECT_FALSE(state_.folder_open());
}

TEST_F(AppStateTest, OpenChosenFolderRecordsItAndSelectsTheFirstDocument) {
  test::MakeFolder(dir_, dir_.path("LETTERS.ORV"), 3);
  state_.listing.iLineOffset = 5;
  state_.listing.iCharacterOffset = 5;
  state_.zsOpenName = "LETTERS.ORV";
  state_.zsPathName = cwd_;
  ASSERT_TRUE(OpenChosenFolder(state_).ok());
  ASSERT_TRUE(state_.folder_open());
  EXPECT_EQ(state_.iLinesDOC(), 3);
  EXPECT_EQ(WindowTitle(state_), "Orvane - LETTERS.ORV");
  EXPECT_EQ(state_.listing.iLineOffset, 0);
  EXPECT_EQ(state_.listing.iCharacterOffset, 0);
  EXPECT_EQ(state_.listing.iSelectedRecord, 0);
  EXPECT_EQ(Key("DefaultFolder"), cwd_ + "/LETTERS.ORV");
  EXPECT_EQ(Key("DefaultPath"), cwd_);
}

TEST_F(AppStateTest, DefaultFolderJoinsWithOneSlash) {
  // The root already ends in a slash, so none is added; the last case shows an absolute name
  // replacing the directory.
  EXPECT_EQ(DefaultFolderPath("/", "X.ORV"), "/X.ORV");
  EXPECT_EQ(DefaultFolderPath("/home/ann", "X.ORV"), "/home/ann/X.ORV");
  EXPECT_EQ(DefaultFolderPath("/home/ann", "sub/X.ORV"), "/home/ann/sub/X.ORV");
  EXPECT_EQ(DefaultFolderPath("/home/ann", "/srv/X.ORV"), "/srv/X.ORV");
}

TEST_F(AppStateTest, OpenChosenFolderThatFailsLeavesNoneOpenAndTheProfileAlone) {
  test::MakeFolder(dir_, dir_.path("GOOD.ORV"), 1);
  dir_.Write("BAD.ORV", "not a folder");
  struct Case {
    const char* name;
    const char* message_start;
  } cases[] = {{"MISSING.ORV", "?Open failed for file MISSING.ORV"},
               {"BAD.ORV", "?Damaged folder BAD.ORV"}};
  for (const Case& c : cases) {
    // Reopened in each round, so that both failures have an open folder to close.
    ASSERT_TRUE(Folder::Open("GOOD.ORV", &state_.folder).ok());
    state_.zsOpenName = c.name;
    state_.zsPathName = cwd_;
    Status s = OpenChosenFolder(state_);
    EXPECT_EQ(s.message().rfind(c.message_start, 0), 0u) << s.message();
    EXPECT_FALSE(state_.folder_open());
    EXPECT_EQ(state_.listing.iSelectedRecord, -1);
    EXPECT_EQ(Key("DefaultFolder"), "<absent>");
  }
}

TEST_F(AppStateTest, AFolderInUseIsRefused) {
  test::MakeFolder(dir_, dir_.path("BUSY.ORV"), 1);
  // Held until the test ends, which keeps the folder locked; a second opening fails even from the
  // same process.
  std::unique_ptr<Folder> other;
  ASSERT_TRUE(Folder::Open("BUSY.ORV", &other).ok());
  state_.zsOpenName = "BUSY.ORV";
  Status s = OpenChosenFolder(state_);
  EXPECT_EQ(s.code(), Status::Code::kBusy) << s.message();
  EXPECT_FALSE(state_.folder_open());
}

TEST_F(AppStateTest, CloseFolderKeepsTheOffsets) {
  test::MakeFolder(dir_, dir_.path("F.ORV"), 1);
  ASSERT_TRUE(Folder::Open("F.ORV", &state_.folder).ok());
  state_.listing.iLineOffset = 3;
  state_.listing.iSelectedRecord = 0;
  CloseFolder(state_);
  EXPECT_FALSE(state_.folder_open());
  EXPECT_EQ(state_.iLinesDOC(), 0);
  EXPECT_EQ(state_.listing.iSelectedRecord, -1);
  // Unlike NewFolder and OpenChosenFolder, closing clears the selection but leaves the scroll
  // position.
  EXPECT_EQ(state_.listing.iLineOffset, 3);
  EXPECT_EQ(WindowTitle(state_), "Orvane");
  // The folder's lock went with it.
  std::unique_ptr<Folder> again;
  EXPECT_TRUE(Folder::Open("F.ORV", &again).ok());
}

TEST_F(AppStateTest, TypedNamesAndPatterns) {
  state_.zsDefSpec = "*.ORV";
  state_.zsDefExt = ".ORV";
  state_.zsDefPath = "/before/";
  // No dot, so zsDefExt is appended; A.B below has one and stays as typed.
  EXPECT_EQ(TypedFileName(state_, "LETTERS"), FileBoxAction::kChosen);
  EXPECT_EQ(state_.zsOpenName, "LETTERS.ORV");
  EXPECT_EQ(TypedFileName(state_, "A.B"), FileBoxAction::kChosen);
  EXPECT_EQ(state_.zsOpenName, "A.B");
  EXPECT_EQ(TypedFileName(state_, ""), FileBoxAction::kNoName);

  // A pattern asks for a new listing and also becomes the default: its extension is added to the
  // next plain name, and having no directory it clears /before/.
  EXPECT_EQ(TypedFileName(state_, "*.DAT"), FileBoxAction::kList);
  EXPECT_EQ(state_.zsDefSpec, "*.DAT");
  EXPECT_EQ(state_.zsDefExt, ".DAT");
  EXPECT_EQ(state_.zsDefPath, "");
  EXPECT_EQ(TypedFileName(state_, "LETTERS"), FileBoxAction::kChosen);
  EXPECT_EQ(state_.zsOpenName, "LETTERS.DAT");

  // *.* has no extension to take over, so .DAT stays.
  EXPECT_EQ(TypedFileName(state_, "/srv/archive/*.*"), FileBoxAction::kList);
  EXPECT_EQ(state_.zsDefSpec, "*.*");
  EXPECT_EQ(state_.zsDefExt, ".DAT");
  EXPECT_EQ(state_.zsDefPath, "/srv/archive/");

  // A relative directory is made absolute from the current one, and its closing slash is kept.
  EXPECT_EQ(TypedFileName(state_, "sub/*.ORV"), FileBoxAction::kList);
  EXPECT_EQ(state_.zsDefPath, cwd_ + "/sub/");

  EXPECT_EQ(TypedFileName(state_, "*.LONGEXTENSION"), FileBoxAction::kPatternTooLong);
  EXPECT_EQ(state_.zsDefSpec, "*.ORV");
}

TEST_F(AppStateTest, StartupFolder) {
  test::MakeFolder(dir_, dir_.path("CMD.ORV"), 2);
  test::MakeFolder(dir_, dir_.path("DEF.ORV"), 1);
  ASSERT_TRUE(state_.profile.WriteKey("ORV", "DefaultFolder", "DEF.ORV").ok());

  // An empty command line opens "DefaultFolder" and writes nothing.
  GetWinIniFile(state_);
  // Byte copy of the profile, taken after the key is written, so that later comparisons catch any
  // rewriting.
  std::string before = ReadFile(state_.profile.path());
  ASSERT_TRUE(OpenStartupFolder(state_, "").ok());
  EXPECT_EQ(WindowTitle(state_), "Orvane - DEF.ORV");
  EXPECT_EQ(ReadFile(state_.profile.path()), before);
  CloseFolder(state_);

  // A command line that fails: the message, none open, the profile as it was.
  GetWinIniFile(state_);
  Status s = OpenStartupFolder(state_, "NO SUCH.ORV");
  EXPECT_EQ(s.message(), "?Open failed for file NO SUCH.ORV");
  EXPECT_FALSE(state_.folder_open());
  EXPECT_EQ(ReadFile(state_.profile.path()), before);

  // A command line that opens replaces "DefaultFolder".
  ASSERT_TRUE(OpenStartupFolder(state_, "CMD.ORV").ok());
  EXPECT_EQ(WindowTitle(state_), "Orvane - CMD.ORV");
  EXPECT_EQ(Key("DefaultFolder"), cwd_ + "/CMD.ORV");
}

}  // namespace
}  // namespace orv
