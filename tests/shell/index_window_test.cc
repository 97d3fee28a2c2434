// The open folder's index in the desktop program: built in the background
// on open, extended after an addition, and used by Find only as far as it
// is exact.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <functional>

#include "foundation/ids.h"
#include "index/folder_index.h"
#include "shell/folder_indexer.h"
#include "shell/window_fixture.h"

namespace orv::ui {
namespace {

class IndexWindowTest : public test::WindowTest {
 protected:
  void AddDocument(const std::string& name, const std::string& text, const std::string& from = "",
                   const std::string& subject = "", date day = {1, 1, 126}) {
    PendingDocument doc;
    doc.path = dir_.Write(name, text);
    doc.from = from;
    doc.subject = subject;
    doc.day = day;
    ASSERT_TRUE(state().folder->AddDocument(doc).ok());
  }
  // The list positions the listing shows under the filter `text`.
  std::vector<std::size_t> Filtered(const std::string& text) {
    window_->Command(cmd::kFilter);
    window_->filterEdit()->setText(QString::fromStdString(text));
    window_->ApplyFilter();
    std::vector<std::size_t> shown;
    for (int r = 0; r < state().shown_rows(); ++r) shown.push_back(state().rows.doc(r));
    return shown;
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

  FindRequest request{"\xC3\xBCller", 0};
  window_->indexer().HelpFind(*state().folder, request.text, &request);
  ASSERT_TRUE(request.may_hold);
  EXPECT_TRUE(request.may_hold(0));
  EXPECT_FALSE(request.may_hold(1));

  // A document the index does not hold yet is never passed over.
  AddDocument("MORE.TXT", "M\xC3\xBCller again");
  request = FindRequest{"\xC3\xBCller", 0};
  window_->indexer().HelpFind(*state().folder, request.text, &request);
  ASSERT_TRUE(request.may_hold);
  EXPECT_TRUE(request.may_hold(2));
  window_->FolderChanged();
  window_->indexer().Wait();
  EXPECT_EQ(Covered(), 3u);

  // A mail's text as the reader decoded it comes back from the index, so
  // Find does not read the mail through the reader again.
  AddDocument("LETTER.EML",
              "From: a@example.org\r\nSubject: s\r\nContent-Transfer-Encoding: base64\r\n\r\n"
              "TcO8bGxlciBwYWlk\r\n");  // "Müller paid"
  window_->FolderChanged();
  window_->indexer().Wait();
  request = FindRequest{"paid", 0};
  window_->indexer().HelpFind(*state().folder, request.text, &request);
  ASSERT_TRUE(request.decoded_text);
  std::string kept;
  EXPECT_TRUE(request.decoded_text(3, &kept));
  EXPECT_NE(kept.find("M\xC3\xBCller paid"), std::string::npos) << kept;
  EXPECT_FALSE(request.decoded_text(0, &kept));  // a text file is read as it is
}

// The filter asks the index: fields, dates, exclusion and the text itself;
// a malformed query says so and leaves the listing as it was; documents
// the index does not hold yet make the answer partial, never a guess.
TEST_F(IndexWindowTest, FilterAnswersQueriesFromTheIndex) {
  ASSERT_TRUE(Folder::Create(root_ + "/F.ORV", &state().folder).ok());
  AddDocument("RENT.TXT", "the rent is due", "Anna Berg", "March", {5, 3, 126});
  AddDocument("LEASE.TXT", "a new lease, and the rent", "Office", "Lease", {10, 4, 126});
  AddDocument("OLD.TXT", "draft of the rent letter", "Anna Berg", "Draft", {31, 12, 99});
  window_->FolderChanged();
  window_->indexer().Wait();

  const struct {
    const char* query;
    std::vector<std::size_t> shown;
  } kCases[] = {
      {"rent", {0, 1, 2}},        {"from:anna", {0, 2}},   {"date:2026-03", {0}},
      {"date:..1999-12-31", {2}}, {"rent -draft", {0, 1}}, {"lease OR march", {0, 1}},
      {"from:office march", {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Filtered(c.query), c.shown) << c.query;
    EXPECT_EQ(window_->filterCount()->text(), QString("%1 of 3 documents").arg(c.shown.size()))
        << c.query;
  }

  Filtered("from:anna");
  EXPECT_EQ(Filtered("(rent"), (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(window_->filterCount()->text().startsWith("?Query: there is no ')' for this '('"))
      << window_->filterCount()->text().toStdString();

  AddDocument("NEW.TXT", "rent again", "Anna Berg");  // not indexed yet
  window_->RepaintListing();
  EXPECT_EQ(Filtered("rent"), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(window_->filterCount()->text(),
            QString("3 of 4 documents (the index is still being built)"));
  window_->FolderChanged();  // indexed now, and the filter asked again
  window_->indexer().Wait();
  EXPECT_TRUE(QTest::qWaitFor([&] { return state().shown_rows() == 4; }));
  EXPECT_EQ(window_->filterCount()->text(), QString("4 of 4 documents"));
  EXPECT_TRUE(messages_.texts.empty()) << messages_.texts.front();
}

// A folder named relative to the current directory is held by its full
// path: the Add box moves the current directory, and the index must still
// be built and asked.
TEST_F(IndexWindowTest, AFolderOpenedByARelativeNameIsIndexedAfterTheDirectoryMoves) {
  QDir().mkdir("elsewhere");
  const struct {
    const char* route;
    std::function<Status()> open;
  } kRoutes[] = {
      {"command line", [&] { return OpenStartupFolder(state(), "REL.ORV"); }},
      {"Open Folder",
       [&] {
         state().zsOpenName = "REL.ORV";
         state().zsPathName = root_;
         return OpenChosenFolder(state());
       }},
  };
  ASSERT_TRUE(Folder::Create(root_ + "/REL.ORV", &state().folder).ok());
  AddDocument("GARDEN.TXT", "the Garden party");
  CloseFolder(state());
  for (const auto& r : kRoutes) {
    QDir::setCurrent(QString::fromStdString(root_));
    ASSERT_TRUE(r.open().ok()) << r.route;
    QDir::setCurrent("elsewhere");
    window_->FolderOpened();
    window_->indexer().Wait();
    EXPECT_EQ(Filtered("garden"), (std::vector<std::size_t>{0})) << r.route;
    EXPECT_EQ(window_->filterCount()->text(), QString("1 of 1 documents")) << r.route;
    EXPECT_EQ(window_->windowTitle(), "Orvane - REL.ORV") << r.route;
  }
  QDir::setCurrent(QString::fromStdString(root_));
  ASSERT_TRUE(NewFolder(state(), "NEWREL").ok());
  QDir::setCurrent("elsewhere");
  AddDocument("GARDEN.TXT", "the Garden party");
  window_->FolderOpened();
  window_->indexer().Wait();
  EXPECT_EQ(Covered(), 1u);
}

TEST_F(IndexWindowTest, AnIndexThatCannotStartSaysWhyInTheCorner) {
  ASSERT_TRUE(Folder::Create("F.ORV", &state().folder).ok());  // held as named
  QDir().mkdir("elsewhere");
  QDir::setCurrent("elsewhere");
  window_->FolderChanged();
  window_->indexer().Wait();
  auto* progress = static_cast<QLabel*>(window_->menuBar()->cornerWidget());
  EXPECT_EQ(progress->text(), "Index: ?Open failed for file F.ORV");
}

}  // namespace
}  // namespace orv::ui
