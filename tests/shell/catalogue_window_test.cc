// The folder's catalogue in the window, worked as a user works it: tags
// given in the tags dialog wait, go into the folder as one catalogue when
// it closes, and are found by tag: where the folder is opened next, with
// no index; catalogue documents stay out of the listing unless shown.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

#include "catalogue/catalogue.h"
#include "foundation/ids.h"
#include "shell/gui_support.h"
#include "shell/listing_view.h"
#include "shell/main_window.h"
#include "shell/window_fixture.h"
#include "support/temp_files.h"

namespace orv::ui {
namespace {

class CatalogueWindowTest : public test::WindowTest {
 protected:
  void Open(const std::string& path) {
    state().folder.reset();
    ASSERT_TRUE(Folder::Open(path, &state().folder, DesktopFolderOptions()).ok());
    state().listing = {};
    window_->FolderOpened();
    window_->WaitForCatalogue();
  }
  // Tags `words` for the document at list position `doc`, in the dialog.
  void Tag(int doc, const std::string& words) {
    state().listing.iSelectedRecord = doc;
    test::WhenModal([words](QDialog* d) {
      d->findChild<QLineEdit*>("tags")->setText(QString::fromStdString(words));
      d->accept();
    });
    window_->Command(cmd::kTags);
  }
  std::vector<std::size_t> Filter(const std::string& text) {
    window_->Command(cmd::kFilter);
    window_->filterEdit()->setText(QString::fromStdString(text));
    window_->ApplyFilter();
    std::vector<std::size_t> shown = state().rows.Shown(state().folder->docs());
    window_->CloseFilter();
    return shown;
  }
};

TEST_F(CatalogueWindowTest, TenTagsWrittenAtCloseAreFoundElsewhereWithoutAnIndex) {
  const std::string path = root_ + "/F.ORV";
  {
    std::unique_ptr<Folder> f;
    ASSERT_TRUE(Folder::Create(path, &f).ok());
    for (int i = 0; i < 12; ++i) {
      PendingDocument p;
      p.path = dir_.Write("L" + std::to_string(i) + ".TXT", "letter " + std::to_string(i));
      p.day = {1, 3, 126};
      ASSERT_TRUE(f->AddDocument(p).ok());
    }
  }
  Open(path);
  for (int i = 0; i < 10; ++i) Tag(i, i < 9 ? "tax draft" : "tax");
  Tag(0, "-draft");
  // Nothing written yet: one catalogue waits for the close, or the timer.
  EXPECT_EQ(state().folder->docs().size(), 12u);
  auto* timer = window_->findChild<QTimer*>("catalogueTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 3 * 60 * 1000);
  EXPECT_EQ(Filter("tag:tax").size(), 10u);  // the pending tags are found at once
  EXPECT_EQ(Filter("tag:draft").size(), 8u);
  EXPECT_NE(state().catalogue.Line(state().folder->docs()[9], state().wSettings).find(" tax"),
            std::string::npos);
  window_->Command(cmd::kCloseFolder);

  // Elsewhere: a copy, another cache (no index).
  dir_.Write("G.ORV", test::ReadFile(path));
  test::TempDir cache;
  const char* old_cache = std::getenv("XDG_CACHE_HOME");
  const std::string kept_cache = old_cache ? old_cache : "";
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  Open(root_ + "/G.ORV");
  ASSERT_EQ(state().folder->docs().size(), 13u);  // the catalogue is a document
  EXPECT_TRUE(catalogue::IsCatalogueEntry(state().folder->docs()[12]));
  EXPECT_EQ(state().shown_rows(), 12);  // and left out of the listing
  const std::vector<std::size_t> tax = Filter("tag:tax");
  EXPECT_EQ(tax, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Filter("tag:draft").size(), 8u);
  window_->Command(cmd::kShowCatalogues);
  EXPECT_EQ(state().shown_rows(), 13);
  window_->Command(cmd::kShowCatalogues);
  EXPECT_EQ(state().shown_rows(), 12);
  // Closing with nothing pending writes nothing.
  window_->Command(cmd::kCloseFolder);
  EXPECT_EQ(test::ReadFile(root_ + "/G.ORV"), test::ReadFile(path));
  if (old_cache)
    ::setenv("XDG_CACHE_HOME", kept_cache.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace orv::ui
