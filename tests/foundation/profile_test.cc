/*
 * Reads and rewrites an INI profile through ProfileStore, on a real file in a temporary directory.
 * The fixture points XDG_CONFIG_HOME there before the default path is asked for. A test then
 * plants text with WriteProfile or leaves the file absent, acts through a store, and checks the
 * outcome with Read, ReadKey or the raw Contents. Raw contents matter where a write must leave the
 * rest of the file alone.
 */
#include "foundation/profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "support/temp_files.h"

namespace orv {
namespace {

// Every test has a profile of its own under $XDG_CONFIG_HOME.
class ProfileTest : public ::testing::Test {
 protected:
  // The variable has to be set before DefaultProfilePath is called, since the path follows from
  // it. It outlives the test, and the next SetUp overwrites it.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    path_ = DefaultProfilePath();
  }
  // The orvane directory is made here and not in SetUp, so a test that skips this call starts with
  // neither directory nor file.
  void WriteProfile(const std::string& text) {
    QDir().mkpath(QString::fromStdString(dir_.path("orvane")));
    dir_.Write("orvane/orv.ini", text);
  }
  std::string Contents() const { return test::ReadFile(path_); }

  test::TempDir dir_;
  std::string path_;
};

TEST_F(ProfileTest, LivesUnderXdgConfigHome) { EXPECT_EQ(path_, dir_.path("orvane/orv.ini")); }

TEST_F(ProfileTest, MissingFileGivesEveryDefault) {
  Profile p = ProfileStore().Read();
  EXPECT_EQ(p.zsDefExt, ".DOC");
  EXPECT_EQ(p.zsDefSpec, "*");
  EXPECT_EQ(p.zsDefFolderExt, ".ORV");
  // Every bit but External (0x2000), Match Upper/Lower Case (0x0800) and
  // Delete Add File (0x0080).
  EXPECT_EQ(p.wSettings, 0xD77F);
  EXPECT_EQ(p.zsOpenName, "");
  EXPECT_EQ(p.zsDefPath, "");
}

TEST_F(ProfileTest, ReadsEveryKeyAndCutsPatternsAt12) {
  const std::string long_path = "/home/ann/" + std::string(150, 'd') + "/LETTERS.ORV";
  // The section and the settings key are in lower case here and in upper case in other tests, so
  // both spellings must be found.
  WriteProfile(
      "[orv]\n"
      "extexsion=.LETTERTEXTFILE\n"
      "DefaultSpecs=*.TXT\n"
      "FolderExtension=.FLD\n"
      "settings=127\n"
      "DefaultFolder=" +
      long_path +
      "\n"
      "DefaultPath=/home/ann/\n");
  Profile p = ProfileStore().Read();
  // The 15 characters of .LETTERTEXTFILE are cut to the first 12.
  EXPECT_EQ(p.zsDefExt, ".LETTERTEXTF");
  EXPECT_EQ(p.zsDefSpec, "*.TXT");
  EXPECT_EQ(p.zsDefFolderExt, ".FLD");
  EXPECT_EQ(p.wSettings, 127);
  // Paths are kept whole, however long.
  EXPECT_EQ(p.zsOpenName, long_path);
  EXPECT_EQ(p.zsDefPath, "/home/ann/");
}

TEST_F(ProfileTest, DocumentPatternNoLongerSetsTheFolderExtension) {
  WriteProfile("[ORV]\nDefaultSpecs=*.DOC\n");
  EXPECT_EQ(ProfileStore().Read().zsDefFolderExt, ".ORV");
}

// A value that is not wholly a number in range gives the default, never a part or a wrapped value:
// "12abc" does not become 12, nor 65536 become 0.
TEST_F(ProfileTest, SettingsTakesOnlyAnUnsignedNumberUpTo65535) {
  struct Case {
    const char* text;
    std::uint16_t want;
  } cases[] = {
      {"0", 0},       {"32768", 32768},  {"65535", 65535}, {"65536", 0xD77F},
      {"-1", 0xD77F}, {"12abc", 0xD77F}, {"", 0xD77F},     {"99999999999999999999", 0xD77F}};
  for (const Case& c : cases) {
    WriteProfile(std::string("[ORV]\nSETTINGS=") + c.text + "\n");
    EXPECT_EQ(ProfileStore().Read().wSettings, c.want) << c.text;
  }
}

TEST_F(ProfileTest, WritingOneKeyKeepsSectionsCommentsAndBackslashes) {
  const std::string before =
      "; my settings\n"
      "\n"
      "[windows]\n"
      "device=PDF,PDF,C:\\out\\listing.pdf\n"
      "\n"
      "; programs by extension\n"
      "[Extensions]\n"
      "txt=mousepad ^.txt\n"
      "\n"
      "[ORV]\n"
      "SETTINGS=12\n"
      "DefaultPath=/home/ann/\n"
      "; last line comment\n";
  WriteProfile(before);
  ProfileStore store;
  // Two writes in a row: the second must also keep the key that the first one added.
  ASSERT_TRUE(store.WriteKey("ORV", "DefaultFolder", "/home/ann/LETTERS.ORV").ok());
  ASSERT_TRUE(store.WriteSettings(32768).ok());

  std::string after = Contents();
  for (const char* kept :
       {"; my settings", "device=PDF,PDF,C:\\out\\listing.pdf", "; programs by extension",
        "txt=mousepad ^.txt", "DefaultPath=/home/ann/", "; last line comment"})
    EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n" << after;
  EXPECT_NE(after.find("SETTINGS=32768\n"), std::string::npos) << after;
  // SETTINGS=12 is no prefix of SETTINGS=32768, so not finding it proves the old line was replaced
  // and not just followed by a new one.
  EXPECT_EQ(after.find("SETTINGS=12"), std::string::npos);
  EXPECT_EQ(store.ReadKey("windows", "device"), "PDF,PDF,C:\\out\\listing.pdf");
  EXPECT_EQ(store.Read().zsOpenName, "/home/ann/LETTERS.ORV");
  // Replaced whole: no temporary file is left beside it.
  EXPECT_EQ(QDir(QString::fromStdString(dir_.path("orvane"))).entryList(QDir::Files),
            QStringList{"orv.ini"});
}

TEST_F(ProfileTest, WritingKeepsAFileOfCommentsOnly) {
  // With no section in the file, the write has to add [ORV] itself without dropping the comments.
  WriteProfile("; first\n\n; second\n");
  ASSERT_TRUE(ProfileStore().WriteSettings(5).ok());
  std::string after = Contents();
  EXPECT_NE(after.find("; first"), std::string::npos) << after;
  EXPECT_NE(after.find("; second"), std::string::npos) << after;
  EXPECT_EQ(ProfileStore().Read().wSettings, 5);
}

TEST_F(ProfileTest, WritingMakesTheDirectoryAndFile) {
  ASSERT_TRUE(ProfileStore().WriteKey("ORV", "DefaultPath", "/tmp/").ok());
  EXPECT_EQ(Contents(), "[ORV]\nDefaultPath=/tmp/\n");
}

TEST_F(ProfileTest, ReadKeyOfAbsentKeyOrFile) {
  // An absent file and an absent key both give nullopt, which callers can tell from the empty
  // string of a key that is present without a value.
  EXPECT_EQ(ProfileStore().ReadKey("Extensions", "txt"), std::nullopt);
  WriteProfile("[Extensions]\nTXT=mousepad\nLOG=\n");
  EXPECT_EQ(ProfileStore().ReadKey("extensions", "txt"), "mousepad");
  EXPECT_EQ(ProfileStore().ReadKey("Extensions", "log"), "");  // present, empty
  EXPECT_EQ(ProfileStore().ReadKey("Extensions", "doc"), std::nullopt);
}

TEST_F(ProfileTest, AProfileThatCannotBeReadIsNotReplaced) {
  // A directory where the file should be.
  QDir().mkpath(QString::fromStdString(path_));
  Status s = ProfileStore().WriteSettings(1);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find(path_), std::string::npos) << s.message();
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path_)).isDir());
}

TEST_F(ProfileTest, AValueThatSpansLinesIsRefused) {
  WriteProfile("[ORV]\nSETTINGS=1\n");
  // Written as it stands, this value would put a second SETTINGS line into the section. The
  // comparison of the whole file shows that a refusal writes nothing.
  EXPECT_FALSE(ProfileStore().WriteKey("ORV", "DefaultPath", "/a\nSETTINGS=2").ok());
  EXPECT_EQ(Contents(), "[ORV]\nSETTINGS=1\n");
}

}  // namespace
}  // namespace orv
