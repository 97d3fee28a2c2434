// Added files go to the Trash, never into a directory that only looks
// like one: a fresh account has no ~/.local/share, and the current
// directory is wherever the Add box left it.
#include "foundation/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <cstdlib>

#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;

// Gives each test a home and a current directory of its own under dir_. XDG_DATA_HOME is cleared
// in every SetUp, so the value one test sets does not reach the next.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = QDir::currentPath();
    old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir_.path("home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    QDir().mkpath(QString::fromStdString(dir_.path("home")));
    QDir().mkpath(QString::fromStdString(dir_.path("work")));
    QDir::setCurrent(QString::fromStdString(dir_.path("work")));
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the process has left the work directory by the
    // time dir_ goes.
    QDir::setCurrent(old_cwd_);
    setenv("HOME", old_home_.c_str(), 1);
  }
  // Permission bits of the path, or -1 when stat fails, which equals no mode, so a missing
  // directory fails the comparison.
  static int Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }

  test::TempDir dir_;
  QString old_cwd_;
  std::string old_home_;
};

TEST_F(TrashTest, AFreshAccountGetsATrashOfItsOwn) {
  const std::string file = dir_.Write("work/LETTER.TXT", "dear");
  std::string trashed;
  ASSERT_TRUE(MoveToTrash(file, &trashed).ok());
  const std::string trash = dir_.path("home/.local/share/Trash");
  // SetUp made only home itself, so .local, share and Trash all had to be created by the move.
  EXPECT_EQ(trashed, trash + "/files/LETTER.TXT");
  EXPECT_EQ(test::ReadFile(trashed), "dear");
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(FileExists(trash + "/info/LETTER.TXT.trashinfo"));
  for (const char* d : {"", "/files", "/info"}) EXPECT_EQ(Mode(trash + d), 0700) << d;
  // Relative to work: a Trash path wrongly resolved against the current directory would show up
  // here.
  EXPECT_FALSE(QDir("files").exists());
}

TEST_F(TrashTest, WhereNoTrashCanTakeItTheFileIsKept) {
  // A regular file here means no directory can be made beneath it, even by root.
  dir_.Write("data", "a file where the data directory should be");
  setenv("XDG_DATA_HOME", dir_.path("data").c_str(), 1);
  const std::string file = dir_.Write("work/LETTER.TXT", "dear");
  Status s = MoveToTrash(file);
  // rfind from position 0 matches only at the start, leaving the rest of the message free.
  EXPECT_EQ(s.message().rfind("?Kept LETTER.TXT: no Trash can take it", 0), 0u) << s.message();
  EXPECT_EQ(test::ReadFile(file), "dear");
  EXPECT_FALSE(QDir("files").exists());
  EXPECT_FALSE(QDir("info").exists());
}

TEST_F(TrashTest, TheAddedFilesAreToldInOneLineAndEachKeptOneInItsOwn) {
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> lines;
  } kCases[] = {
      {{"A.TXT"}, {"Moved A.TXT to the Trash."}},
      {{"B.TXT", "C.TXT"}, {"Moved 2 added files to the Trash."}},
      {{"D.TXT", "GONE.TXT"},
       {"Moved D.TXT to the Trash.", "?Kept GONE.TXT: No such file or directory"}},
  };
  // The cases share one Trash, so each uses names of its own. GONE.TXT is never written, which
  // makes its move fail.
  for (const auto& c : kCases) {
    std::vector<std::string> paths;
    for (const std::string& f : c.files)
      paths.push_back(f == "GONE.TXT" ? dir_.path("work/GONE.TXT") : dir_.Write("work/" + f, f));
    EXPECT_EQ(TrashAddedFiles(paths), c.lines);
  }
}

}  // namespace
}  // namespace orv
