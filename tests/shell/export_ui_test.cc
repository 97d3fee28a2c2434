// File, "Export Folder…" from the real main window, and Cancel in its
// progress window: whole files and a manifest of those are left.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "foundation/ids.h"
#include "dialogs/export_dialog.h"
#include "shell/folder_fixture.h"
#include "shell/window_fixture.h"
#include "store/folder.h"

namespace orv {
namespace {

using test::ReadFile;

// Drives the export on the fixture's window_. A test that needs documents calls OpenFolder first;
// one that skips it runs with no folder open.
class ExportWindowTest : public test::WindowTest {
 protected:
  // Puts the folder straight into the window's state, so no file box has to be worked. A failed
  // ASSERT here leaves this helper only, not the calling test.
  void OpenFolder(int documents) {
    test::MakeFolder(dir_, root_ + "/LETTERS.ORV", documents);
    ASSERT_TRUE(Folder::Open(root_ + "/LETTERS.ORV", &state().folder).ok());
  }
  int Files(const std::string& dir) {
    return static_cast<int>(QDir(QString::fromStdString(dir)).entryList(QDir::Files).size());
  }
};

TEST_F(ExportWindowTest, TheMenuCommandExportsIntoTheDirectoryGiven) {
  OpenFolder(3);
  // Set up before the command, which holds control in its modal dialog until accept() is called.
  test::WhenModal([this](QDialog* d) {
    auto* field = d->findChild<QLineEdit*>("directory");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().toStdString(), root_ + "/LETTERS");  // beside the folder
    field->setText(QString::fromStdString(root_ + "/out"));
    d->accept();
  });
  window_->Command(cmd::kExportFolder);
  EXPECT_EQ(messages_.texts,
            (std::vector<std::string>{"Exported 3 documents to " + root_ + "/out."}));
  // Three documents and manifest.csv.
  EXPECT_EQ(Files(root_ + "/out"), 4);
  EXPECT_EQ(ReadFile(root_ + "/out/1992-03-02 Sender - Subject 1 (1).txt"), "Letter number 1");
}

TEST_F(ExportWindowTest, CancelStopsBetweenDocumentsWithAManifestOfThoseWritten) {
  OpenFolder(3);
  ui::ExportProgress progress(*state().folder, root_ + "/out", window_.get());
  // The lambda runs inside Run(), as the signal is emitted, so the cancel falls after document 1
  // is written and before document 2.
  QObject::connect(&progress, &ui::ExportProgress::exported, [&](int done) {
    if (done == 1) progress.cancel();
  });
  // A cancel still gives an ok status; the outcome text is what tells it apart.
  ASSERT_TRUE(progress.Run().ok());
  EXPECT_EQ(
      progress.outcome().toStdString(),
      "Export cancelled: 1 of 3 documents were written to " + root_ + "/out, with their manifest.");
  EXPECT_EQ(Files(root_ + "/out"), 2);
  const std::string manifest = ReadFile(root_ + "/out/manifest.csv");
  // The leading line break ties the number to the start of a row, so a 1 or 2 inside a name or
  // another column cannot match.
  EXPECT_NE(manifest.find("\r\n1,1992-03-02 Sender - Subject 1 (1).txt,"), std::string::npos);
  EXPECT_EQ(manifest.find("\r\n2,"), std::string::npos);
  EXPECT_NE(manifest.find("\r\ndigest,1,"), std::string::npos);
}

TEST_F(ExportWindowTest, WithNoFolderOpenNothingIsAsked) {
  window_->Command(cmd::kExportFolder);
  EXPECT_EQ(messages_.texts, (std::vector<std::string>{"?No folder is open."}));
}

}  // namespace
}  // namespace orv
