// The window's catalogue without a window: the listing's whole texts and
// Tags column, the documents it leaves out, and the pending edits written
// as one catalogue together with what an addition lost.
#include "shell/catalogue_state.h"

#include <gtest/gtest.h>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "store/read_at.h"
#include "support/temp_files.h"

namespace orv {
namespace {

class CatalogueStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_).ok());
    for (const char* name : {"Correspondence 2026-03.docx", "RENT.TXT"}) {
      PendingDocument p;
      p.path = dir_.Write(name, std::string("bytes of ") + name);
      p.to = "Bestellannahme der ";  // as the form cut it
      p.day = {1, 3, 126};
      ASSERT_TRUE(folder_->AddDocument(p).ok());
      DocumentInfo read;
      read.to = "Bestellannahme der Firma M\xC3\xBCller";
      ASSERT_TRUE(AdditionLines(*folder_, folder_->docs().back(), p, read, &lost_).ok());
    }
  }
  test::TempDir dir_;
  std::unique_ptr<Folder> folder_;
  std::vector<catalogue::Line> lost_;
};

TEST_F(CatalogueStateTest, PendingEditsGoInWithTheNextBatchAsOneCatalogue) {
  // The long name of the first, the whole To of both.
  ASSERT_EQ(lost_.size(), 3u);
  CatalogueState state;
  state.Load(folder_.get());
  std::vector<catalogue::Line> tags;
  ASSERT_TRUE(TagEditLines(*folder_, folder_->docs()[1], "tax -draft +2026", &tags).ok());
  EXPECT_EQ(tags.size(), 3u);
  EXPECT_FALSE(TagEditLines(*folder_, folder_->docs()[1], "a,b", &tags).ok());
  state.Keep(tags);
  EXPECT_EQ(state.pending_count(), 3u);
  EXPECT_EQ(CommonTags(state, folder_->docs(), {1}), "tax 2026");
  ASSERT_TRUE(state.Write(*folder_, lost_).ok());
  EXPECT_FALSE(state.pending());
  ASSERT_EQ(folder_->docs().size(), 3u);  // one catalogue for all of it

  state.Load(folder_.get());
  const DocList& docs = folder_->docs();
  EXPECT_EQ(state.Hidden(docs), (std::vector<std::size_t>{2}));
  state.set_show_catalogues(true);
  EXPECT_TRUE(state.Hidden(docs).empty());
  const std::string first = state.Line(docs[0], settings::kAll);
  EXPECT_NE(first.find(" Correspondence 2026-03.docx "), std::string::npos) << first;
  EXPECT_NE(first.find(" Bestellannahme der Firma M\xC3\xBCller "), std::string::npos) << first;
  const std::string second = state.Line(docs[1], settings::kAll);
  EXPECT_EQ(second.substr(second.size() - 9), " tax 2026");
  EXPECT_EQ(state.Header(settings::kAll, {}).substr(ListingWidth(settings::kAll)), " Tags");
  EXPECT_GE(state.Width(docs, settings::kAll), static_cast<int>(first.size()) - 2);
  // A document without facts keeps the plain line.
  EXPECT_EQ(state.Line(docs[2], settings::kAll), ListingLine(docs[2], settings::kAll));
}

}  // namespace
}  // namespace orv
