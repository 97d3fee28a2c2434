// The installed tree (made by the install_tree_setup test): the installed
// orvtool finds its helper programs, the installed program its help files,
// and the desktop's MIME database names a folder file by its content and
// by its name.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QProcess>
#include <string>

#include "shell/help.h"
#include "support/temp_files.h"

namespace orv::test {
namespace {

// The path comes in as a compile-time macro, so these tests are tied to the one tree that the
// build named.
const std::string kTree = ORV_INSTALL_TREE;

struct ToolResult {
  int status;
  std::string out, err;
};

// Runs the program to its end and hands back its exit code and both output streams. The arguments
// go straight to the process without a shell, so a path with spaces needs no quoting.
ToolResult InstalledOrvtool(const QStringList& args) {
  QProcess p;
  p.start(QString::fromStdString(kTree + "/bin/orvtool"), args);
  // start() only launches the program. The exit code and the complete output exist once it has
  // ended, so the wait, at most 60000 ms or one minute, must come before they are read.
  p.waitForFinished(60000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

TEST(InstalledTreeTest, OrvtoolAddsThroughItsInstalledHelper) {
  TempDir dir;
  const QString folder = QString::fromStdString(dir.path("LETTERS.ORV"));
  ASSERT_EQ(InstalledOrvtool({"new", folder}).status, 0);
  const std::string letter = dir.Write("RENT.TXT", "Rent for March\n");
  ToolResult add =
      InstalledOrvtool({"add", folder, QString::fromStdString(letter), "--date", "3/15/26"});
  EXPECT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out, "added 1\n");
  // The listing pads the name to eight columns before the extension: RENT has four letters, so
  // four spaces stand before TXT.
  EXPECT_NE(InstalledOrvtool({"list", folder}).out.find("RENT    TXT"), std::string::npos);
}

TEST(InstalledTreeTest, BothReaderHelpersAreInstalledAndAMailIsAddedThroughThem) {
  // access() gives 0 only if the file exists and this user may execute it, so a helper copied
  // without its execute bit fails here too.
  for (const char* helper : {"orv-reader", "orv-reader-mail"})
    EXPECT_EQ(access((kTree + "/libexec/orvane/" + helper).c_str(), X_OK), 0) << helper;
  TempDir dir;
  const QString folder = QString::fromStdString(dir.path("MAIL.ORV"));
  ASSERT_EQ(InstalledOrvtool({"new", folder}).status, 0);
  const std::string mail = dir.Write(
      "NOTE.EML", "Date: Mon, 15 Jan 2024 10:00:00 +0100\nMessage-ID: <1@example.org>\n"
                  "From: Anna <a@example.org>\nSubject: Rent\n\nRent for March\n");
  ToolResult add = InstalledOrvtool({"add", folder, QString::fromStdString(mail)});
  EXPECT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out, "added 1\n");
}

TEST(InstalledTreeTest, HelpFilesInShareWhenInstalledBesideTheProgramInTheBuildTree) {
  // The results are compared as text, so the "bin/.." in the middle must stay as it is; a tidied
  // path to the same directory would fail.
  EXPECT_EQ(HelpDirectory(kTree + "/bin"), kTree + "/bin/../share/orvane/");
  EXPECT_EQ(HelpDirectory(ORV_BIN_DIR), std::string(ORV_BIN_DIR) + "/");
  HelpState help;
  // This call takes the path of the program itself, whereas HelpDirectory takes the directory it
  // lies in.
  MakeHelpPathName(kTree + "/bin/orv", &help);
  EXPECT_EQ(help.zsHelpFileName, kTree + "/bin/../share/orvane/ORV.HLP");
  EXPECT_TRUE(FileExists(help.zsHelpReleaseNotes)) << help.zsHelpReleaseNotes;
}

TEST(FolderMimeTypeTest, NamedByContentAndByName) {
  TempDir dir;
  // The database of the installed tree, in front of the system's.
  setenv("XDG_DATA_HOME", dir.path("data-home").c_str(), 1);
  // The environment must be set before the QMimeDatabase below loads its data.
  setenv("XDG_DATA_DIRS", (kTree + "/share:/usr/share").c_str(), 1);
  ASSERT_EQ(InstalledOrvtool({"new", QString::fromStdString(dir.path("LETTERS.ORV"))}).status, 0);
  const std::string folder = ReadFile(dir.path("LETTERS.ORV"));
  // The same bytes as the real folder under a name without an extension, so only the content can
  // give the type away.
  dir.Write("letters", folder);
  dir.Write("letter", "Dear Bob,\nthe rent for March.\n");
  struct Case {
    const char* name;
    QMimeDatabase::MatchMode mode;
    bool folder;
  } cases[] = {
      {"LETTERS.ORV", QMimeDatabase::MatchDefault, true},
      {"letters", QMimeDatabase::MatchContent, true},
      {"letter", QMimeDatabase::MatchContent, false},
      {"Notes.orv", QMimeDatabase::MatchExtension, true},  // need not exist
      {"NOTES.ORV", QMimeDatabase::MatchExtension, true},
      {"NOTES.TXT", QMimeDatabase::MatchExtension, false},
  };
  QMimeDatabase db;
  for (const Case& c : cases) {
    QString type = db.mimeTypeForFile(QString::fromStdString(dir.path(c.name)), c.mode).name();
    // Both sides are booleans, so a row fails when a folder is missed and also when another file
    // is taken for one.
    EXPECT_EQ(type == "application/x-orvane-folder", c.folder)
        << c.name << ": " << type.toStdString();
  }
}

}  // namespace
}  // namespace orv::test
