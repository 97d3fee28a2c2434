// orvtool extract, run as a program.
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QStringList>

#include "store/folder.h"
#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;

using test::Orvtool;
using test::ToolRun;

// Builds a folder of two documents, number 1 stored inside it and number 2 kept on a volume, and
// checks the files, messages and exit status that extracting them gives. SetUp runs anew before
// each test and lets go of the folder at its end, since the tool could not open it otherwise. The
// tests then work in the same temporary directory, naming its files as QString for arguments and
// as std::string for checks.
class ExtractToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FolderOptions options;
    // Reports every directory as lying on one volume rooted at vol, so MEMO.TXT is recorded by its
    // path below that root, LETTERS/MEMO.TXT.
    options.volumes = [this](const std::string& dir) -> std::optional<VolumeInfo> {
      return VolumeInfo{"NOSUCHLABEL7", dir_.path("vol")};
    };
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_.path("vol/LETTERS"))));
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder, options).ok());
    PendingDocument stored;
    // The length 8 is given because a plain literal would end at the zero byte, after 6
    // characters.
    stored.path = dir_.Write("LETTER.TXT", std::string("stored\0\x1A", 8));
    ASSERT_TRUE(folder->AddDocument(stored).ok());
    PendingDocument external;
    external.path = dir_.Write("vol/LETTERS/MEMO.TXT", "on the volume");
    external.external = true;
    ASSERT_TRUE(folder->AddDocument(external).ok());
  }  // closed again: orvtool takes the folder's lock

  QString folder_path() const { return QString::fromStdString(dir_.path("F.ORV")); }
  QString path(const std::string& name) const { return QString::fromStdString(dir_.path(name)); }

  TempDir dir_;
};

TEST_F(ExtractToolTest, WritesStoredAndExternalDocuments) {
  ToolRun r = Orvtool({"extract", folder_path(), "1", path("one.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_.path("one.txt")), std::string("stored\0\x1A", 8));

  r = Orvtool({"extract", folder_path(), "2", path("two.txt"), "--volume", path("vol")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_.path("two.txt")), "on the volume");
}

TEST_F(ExtractToolTest, FailuresLeaveNothingBehind) {
  dir_.Write("exists.txt", "keep");
  struct Case {
    QStringList args;
    std::string err;
  } cases[] = {
      {{"extract", folder_path(), "1", path("exists.txt")},
       "?Open Failed, File already exits - " + dir_.path("exists.txt") + "\n"},
      {{"extract", folder_path(), "3", path("new.txt")},
       "?No document 3 in " + dir_.path("F.ORV") + "\n"},
      {{"extract", folder_path(), "2", path("new.txt")},
       "?Volume NOSUCHLABEL7 is not mounted; name its directory with --volume\n"},
      {{"extract", folder_path(), "2", path("new.txt"), "--volume", path("LETTER.TXT")},
       "?No such directory - " + dir_.path("LETTER.TXT") + "\n"},
      {{"extract", folder_path(), "2", path("new.txt"), "--volume", path("vol/LETTERS")},
       "Failed to open EXTERNAL file - " + dir_.path("vol/LETTERS/LETTERS/MEMO.TXT") + "\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = Orvtool(c.args);
    EXPECT_EQ(r.status, 1) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(ReadFile(dir_.path("exists.txt")), "keep");
  // Four of the five cases name new.txt, so a file left by one of them would show here.
  EXPECT_FALSE(FileExists(dir_.path("new.txt")));
}

}  // namespace
}  // namespace orv
