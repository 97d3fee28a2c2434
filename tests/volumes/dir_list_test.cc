/*
 * Checks how a typed pattern is split, given an extension and turned into the entries of a folder
 * dialog. A pattern goes into DlgDirList, which fills a DirListing with matching files, then
 * directories, then the volumes passed in; DlgDirSelect turns a chosen entry back into text for
 * the name field, which can be the next pattern. A successful listing also changes the current
 * directory of the whole process, so the fixture saves it before each test and puts it back
 * afterwards.
 */
#include "volumes/dir_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/temp_files.h"

namespace orv {
namespace {

// The split falls after the last slash, which stays with the path, so path and name joined give
// the source again. Without a slash the path is empty.
TEST(FileNameRulesTest, SeperateFile) {
  struct Case {
    const char* source;
    const char* path;
    const char* name;
  } cases[] = {{"/home/ann/*.ORV", "/home/ann/", "*.ORV"},
               {"*.ORV", "", "*.ORV"},
               {"/", "/", ""},
               {"sub/LETTERS", "sub/", "LETTERS"},
               {"", "", ""}};
  for (const Case& c : cases) {
    std::string path, name;
    SeperateFile(c.source, &path, &name);
    EXPECT_EQ(path, c.path) << c.source;
    EXPECT_EQ(name, c.name) << c.source;
  }
}

// The pattern's extension replaces the default only if it has no wildcard, so "*.DAT" gives ".DAT"
// but "A?.D?T" keeps ".ORV". It is taken from the first dot, as "*.TAR.GZ" shows.
TEST(FileNameRulesTest, ChangeDefExtAndAddExt) {
  struct Case {
    const char* pattern;
    const char* want_ext;
  } cases[] = {{"*.DAT", ".DAT"},
               {"*.*", ".ORV"},
               {"*", ".ORV"},
               {"A?.D?T", ".ORV"},
               {"*.TAR.GZ", ".TAR.GZ"}};
  for (const Case& c : cases) {
    // Set anew for each case, because ChangeDefExt alters it in place.
    std::string ext = ".ORV";
    ChangeDefExt(&ext, c.pattern);
    EXPECT_EQ(ext, c.want_ext) << c.pattern;
  }
  EXPECT_EQ(AddExt("LETTERS", ".ORV"), "LETTERS.ORV");
  EXPECT_EQ(AddExt("LETTERS.DAT", ".ORV"), "LETTERS.DAT");
  EXPECT_EQ(AddExt("old.d/LETTERS", ".ORV"), "old.d/LETTERS");
  // A slash is put in only where one is needed: an empty directory leaves the pattern relative,
  // and "/" is not doubled.
  EXPECT_EQ(JoinPath("", "*.ORV"), "*.ORV");
  EXPECT_EQ(JoinPath("/", "*.ORV"), "/*.ORV");
  EXPECT_EQ(JoinPath("/home/ann", "*.ORV"), "/home/ann/*.ORV");
}

class DirListTest : public ::testing::Test {
 protected:
  // The names cover lower case, no extension, a hidden file and a directory whose own name fits
  // "*.ORV".
  void SetUp() override {
    old_cwd_ = QDir::currentPath();
    for (const char* f : {"b.orv", "A.ORV", "notes.txt", "README", ".hidden.ORV"})
      dir_.Write(f, "x");
    QDir(QString::fromStdString(dir_.path())).mkdir("sub");
    QDir(QString::fromStdString(dir_.path())).mkdir("Archive.ORV");
  }
  // Without this, later tests would start in whatever directory the last listing made current.
  void TearDown() override { QDir::setCurrent(old_cwd_); }

  // Uses EXPECT_TRUE because the ASSERT macros return without a value and so work only in void
  // functions.
  std::vector<std::string> Texts(const std::string& pattern) {
    DirListing listing;
    EXPECT_TRUE(DlgDirList(pattern, {{"USB", "/media/ann/USB"}}, &listing)) << pattern;
    std::vector<std::string> out;
    for (const DirEntry& e : listing.entries) out.push_back(e.text);
    return out;
  }

  test::TempDir dir_;
  QString old_cwd_;
};

// The pattern filters files alone and ignores case: "*.TXT" finds notes.txt and still lists
// Archive.ORV as a directory. "*.*" also takes README, which has no dot, and the hidden file never
// appears.
TEST_F(DirListTest, ListsMatchingFilesDirectoriesAndVolumesSorted) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Texts(dir_.path() + "/*.ORV"),
            (V{"A.ORV", "b.orv", "[..]", "[Archive.ORV]", "[sub]", "[-USB-]"}));
  EXPECT_EQ(Texts(dir_.path() + "/*.*"), (V{"A.ORV", "b.orv", "notes.txt", "README", "[..]",
                                            "[Archive.ORV]", "[sub]", "[-USB-]"}));
  EXPECT_EQ(Texts(dir_.path() + "/?.ORV"),
            (V{"A.ORV", "b.orv", "[..]", "[Archive.ORV]", "[sub]", "[-USB-]"}));
  EXPECT_EQ(Texts(dir_.path() + "/*.TXT"),
            (V{"notes.txt", "[..]", "[Archive.ORV]", "[sub]", "[-USB-]"}));
}

// Each group in alphabetical order as a person reads it: case aside,
// accented letters beside their base letter, other scripts after Latin
// rather than before everything.
TEST_F(DirListTest, NamesSortAlphabeticallyInEachGroup) {
  using V = std::vector<std::string>;
  // A directory of its own keeps the fixture's files out of the expected order.
  test::TempDir d;
  // The literal is split after \x9C because the letters b and e are hexadecimal digits and would
  // be read as part of the escape.
  for (const char* f : {"Zeta.txt",
                        "\xC3\x9C"
                        "ber.txt",
                        "apple.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "Banana.txt", "upper.txt"})
    d.Write(f, "x");
  for (const char* sub : {"zoo", "\xC3\x84mter", "beta", "Alpha"})
    QDir(QString::fromStdString(d.path())).mkdir(QString::fromUtf8(sub));
  DirListing listing;
  ASSERT_TRUE(DlgDirList(d.path() + "/*.*", {{"USB", "/u"}, {"backup", "/b"}}, &listing));
  V texts;
  for (const DirEntry& e : listing.entries) texts.push_back(e.text);
  // By plain byte values "Banana.txt" would come before "apple.txt" and "[-USB-]" before
  // "[-backup-]".
  EXPECT_EQ(texts, (V{"apple.txt", "Banana.txt",
                      "\xC3\x9C"
                      "ber.txt",
                      "upper.txt", "Zeta.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "[..]", "[Alpha]",
                      "[\xC3\x84mter]", "[beta]", "[zoo]", "[-backup-]", "[-USB-]"}));
}

TEST_F(DirListTest, ListingMakesTheDirectoryCurrent) {
  DirListing listing;
  // This call has to come first: the relative pattern further down is resolved from the directory
  // it makes current.
  ASSERT_TRUE(DlgDirList(dir_.path() + "/sub/*.ORV", {}, &listing));
  QString sub = QDir::cleanPath(QString::fromStdString(dir_.path() + "/sub"));
  EXPECT_EQ(QDir::currentPath(), sub);
  EXPECT_EQ(listing.directory, sub.toStdString());
  // A relative pattern lists from there.
  ASSERT_TRUE(DlgDirList("../*.ORV", {}, &listing));
  EXPECT_EQ(listing.directory, QDir::cleanPath(QString::fromStdString(dir_.path())).toStdString());
}

TEST_F(DirListTest, TheRootHasNoParentEntry) {
  DirListing listing;
  ASSERT_TRUE(DlgDirList("/*.ORV", {}, &listing));
  EXPECT_EQ(listing.directory, "/");
  for (const DirEntry& e : listing.entries) EXPECT_NE(e.text, "[..]");
}

TEST_F(DirListTest, ADirectoryThatCannotBeListedChangesNothing) {
  // Starts from a known directory, so the last check can tell that the failed call did not move
  // it.
  QDir::setCurrent(QString::fromStdString(dir_.path()));
  DirListing listing;
  // A marker value, to show that a failed call leaves the caller's listing as it was.
  listing.directory = "before";
  EXPECT_FALSE(DlgDirList(dir_.path() + "/missing/*.ORV", {}, &listing));
  EXPECT_EQ(listing.directory, "before");
  EXPECT_EQ(QDir::currentPath(), QDir::cleanPath(QString::fromStdString(dir_.path())));
}

TEST_F(DirListTest, SelectedEntryGoesIntoTheNameField) {
  struct Case {
    DirEntry entry;
    const char* want;
  } cases[] = {
      {{DirEntry::Kind::kFile, "A.ORV", "A.ORV"}, "A.ORV"},
      {{DirEntry::Kind::kDirectory, "[sub]", "sub"}, "sub/*.ORV"},
      {{DirEntry::Kind::kDirectory, "[..]", ".."}, "../*.ORV"},
      {{DirEntry::Kind::kVolume, "[-USB-]", "/media/ann/USB"}, "/media/ann/USB/*.ORV"},
      {{DirEntry::Kind::kVolume, "[-/-]", "/"}, "/*.ORV"},
  };
  for (const Case& c : cases) EXPECT_EQ(DlgDirSelect(c.entry, "*.ORV"), c.want) << c.entry.text;
}

}  // namespace
}  // namespace orv
