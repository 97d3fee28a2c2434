// The open folder's index in the desktop program: built in the background
// on open, extended after an addition, and used by Find only as far as it
// is exact.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>

#include "index/folder_index.h"
#include "shell/folder_indexer.h"
#include "shell/window_fixture.h"

namespace orv::ui {
namespace {

class IndexWindowTest : public test::WindowTest {
 protected:
  void AddDocument(const std::string& name, const std::string& text) {
    PendingDocument doc;
    doc.path = dir_.Write(name, text);
    doc.day = {1, 1, 126};
    ASSERT_TRUE(state().folder->AddDocument(doc).ok());
  }
  std::size_t Covered() {
    index::FolderKey key;
    std::unique_ptr<index::FolderIndex> idx;
    std::size_t covered = 0;
    EXPECT_TRUE(index::KeyOf(state().folder->path(), &key).ok());
    if (index::FolderIndex::OpenExisting(index::IndexFile(key), &idx).ok()) {
      EXPECT_TRUE(idx->Covered(state().folder->docs(), &covered).ok());
    }
    return covered;
  }
};

TEST_F(IndexWindowTest, BuiltOnOpenExtendedAfterAnAdditionAndExactForFind) {
  ASSERT_TRUE(Folder::Create(root_ + "/F.ORV", &state().folder).ok());
  AddDocument("RENT.TXT", "Herr M\xFCller, the rent is due");
  AddDocument("NOTE.TXT", "a note");
  window_->FolderChanged();
  window_->indexer().Wait();
  QCoreApplication::processEvents();
  EXPECT_EQ(Covered(), 2u);
  auto* progress = window_->menuBar()->cornerWidget();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(static_cast<QLabel*>(progress)->text(), "");

  auto may_hold = window_->indexer().PassOver(*state().folder, "\xC3\xBCller");
  ASSERT_TRUE(may_hold);
  EXPECT_TRUE(may_hold(0));
  EXPECT_FALSE(may_hold(1));

  // A document the index does not hold yet is never passed over.
  AddDocument("MORE.TXT", "M\xC3\xBCller again");
  may_hold = window_->indexer().PassOver(*state().folder, "\xC3\xBCller");
  ASSERT_TRUE(may_hold);
  EXPECT_TRUE(may_hold(2));
  window_->FolderChanged();
  window_->indexer().Wait();
  EXPECT_EQ(Covered(), 3u);
}

}  // namespace
}  // namespace orv::ui
