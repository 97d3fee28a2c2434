// The Search dialog with real widgets on a folder made in a temporary
// directory.
#include "dialogs/search_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "retrieval/search.h"
#include "store/folder.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {
namespace {

using test::TempDir;

constexpr std::uint16_t kColumns = settings::kShowId | settings::kShowTo;

class SearchDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "search_dialog_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }

  void SetUp() override {
    SetMessageSinkForTesting([this](const QString& text, MessageIcon) {
      messages_.push_back(text.toStdString());
      return true;
    });
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_).ok());
    Add("A.TXT", "Smith", "the rent is due\r\n");
    Add("B.TXT", "Jones", "nothing here\r\n");
    Add("C.TXT", "Brown", "about the RENT\r\n");
  }
  void TearDown() override { SetMessageSinkForTesting(nullptr); }

  void Add(const std::string& name, const std::string& to, const std::string& text) {
    PendingDocument doc;
    doc.path = dir_.Write(name, text);
    doc.to = to;
    doc.day = {1, 2, 99};
    ASSERT_TRUE(folder_->AddDocument(doc).ok());
  }

  // Types the text and presses Enter (the default button, Find).
  static void FindByEnter(Search& dialog, const QString& text) {
    auto* edit = Control<QLineEdit>(&dialog, Search::kIdText);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  static QStringList Lines(Search& dialog) {
    QStringList lines;
    auto* list = Control<QListWidget>(&dialog, Search::kIdResults);
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  static void Select(Search& dialog, std::initializer_list<int> rows) {
    auto* list = Control<QListWidget>(&dialog, Search::kIdResults);
    for (int row : rows) list->item(row)->setSelected(true);
  }
  static void Press(Search& dialog, int id) { Control<QPushButton>(&dialog, id)->click(); }
  static bool Checked(Search& dialog, int id) {
    return Control<QCheckBox>(&dialog, id)->isChecked();
  }

  TempDir dir_;
  std::unique_ptr<Folder> folder_;
  std::vector<std::string> messages_;
  std::uint16_t settings_ = kColumns | settings::kSearchText;
};

TEST_F(SearchDialogTest, FindListsHitsAndViewHandsOverTheSelectionInLineOrder) {
  Search dialog(folder_.get(), &settings_);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Search");
  EXPECT_FALSE(Checked(dialog, Search::kIdSearchIndex));
  EXPECT_TRUE(Checked(dialog, Search::kIdSearchText));
  auto* keep = Control<QCheckBox>(&dialog, Search::kIdDeleteUnmodified);
  EXPECT_FALSE(keep->isChecked());
  EXPECT_FALSE(keep->isEnabled());

  FindByEnter(dialog, "rent");
  EXPECT_EQ(dialog.windowTitle(), "Search - Found 2");
  const DocList& docs = folder_->docs();
  EXPECT_EQ(Lines(dialog), (QStringList{QString::fromStdString(ListingLine(docs[0], kColumns)),
                                        QString::fromStdString(ListingLine(docs[2], kColumns))}));
  // The text is selected again so that typing replaces it.
  EXPECT_EQ(Control<QLineEdit>(&dialog, Search::kIdText)->selectedText(), "rent");

  Select(dialog, {1, 0});
  Press(dialog, Search::kIdView);
  EXPECT_EQ(dialog.result(), kSearchView);
  EXPECT_EQ(dialog.selected(), (std::vector<std::size_t>{0, 2}));
  EXPECT_FALSE(dialog.settings_changed());
  EXPECT_TRUE(messages_.empty());
}

// A long Find keeps the dialog alive and shows its progress; Cancel there
// stops it and lists the hits found so far, in list order. Closing the
// dialog meanwhile stops it too, and the dialog ends once it has.
TEST_F(SearchDialogTest, CancelledFindListsTheHitsSoFar) {
  // Each mail message goes through the reader helper, so that 2,000 of
  // them take Find well past the 20 ms after which progress shows here.
  std::vector<PendingDocument> batch(2000);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch[i].path =
        dir_.Write("M" + std::to_string(i) + ".EML",
                   "From: Anna <a@example.org>\r\nTo: Bo <b@example.org>\r\n"
                   "Subject: Letter\r\nDate: Mon, 2 Mar 2026 10:00:00 +0000\r\n"
                   "Content-Type: text/plain\r\n\r\n" +
                       std::string(i % 100 == 0 ? "the rent is due" : "hello") + "\r\n");
    batch[i].day = {2, 3, 126};
  }
  std::vector<Status> added;
  ASSERT_TRUE(folder_->AddDocuments(batch, &added).ok());
  const DocList& docs = folder_->docs();
  QStringList every;  // the lines of a whole Find
  for (std::size_t i = 0; i < docs.size(); ++i)
    if (i == 0 || i == 2 || (i >= 3 && (i - 3) % 100 == 0))
      every << QString::fromStdString(ListingLine(docs[i], kColumns));

  // Cancel in the progress window, or the dialog closed while Find runs.
  for (bool close_dialog : {false, true}) {
    Search dialog(folder_.get(), &settings_);
    dialog.SetProgressAfterMs(20);
    dialog.show();
    Control<QLineEdit>(&dialog, Search::kIdText)->setText("rent");
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (close_dialog) {
        watch.stop();
        dialog.reject();
        return;
      }
      auto* progress = dialog.findChild<QProgressDialog*>("findProgress");
      if (progress == nullptr || !progress->isVisible()) return;
      shown = true;
      watch.stop();
      QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    watch.start(10);
    dialog.RunFind();

    EXPECT_EQ(shown, !close_dialog);
    EXPECT_EQ(dialog.isVisible(), !close_dialog);
    const QStringList lines = Lines(dialog);
    if (lines == QStringList{kNoMatchLine}) {
      EXPECT_EQ(dialog.windowTitle(), "Search (cancelled)");
    } else {
      EXPECT_EQ(dialog.windowTitle(), QString("Search - Found %1 (cancelled)").arg(lines.size()));
      EXPECT_LT(lines.size(), every.size());
      EXPECT_EQ(lines, every.mid(0, lines.size()));
    }
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SearchDialogTest, NoMatchAndEmptySelections) {
  {
    Search dialog(folder_.get(), &settings_);
    dialog.show();
    FindByEnter(dialog, "smith");  // a To field: the index is not searched
    EXPECT_EQ(dialog.windowTitle(), "Search");
    EXPECT_EQ(Lines(dialog), QStringList{".... No Match ...."});
    Select(dialog, {0});  // the No Match line belongs to no document
    Press(dialog, kIdOk);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.selected().empty());
  }
  {
    Search dialog(folder_.get(), &settings_);
    dialog.show();
    FindByEnter(dialog, "rent");
    Press(dialog, kIdOk);  // Extract with nothing selected
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.selected().empty());
  }
  {
    Search dialog(folder_.get(), &settings_);
    dialog.show();
    Press(dialog, Search::kIdView);  // View with nothing: 9996 and no list
    EXPECT_EQ(dialog.result(), kSearchView);
    EXPECT_TRUE(dialog.selected().empty());
  }
  {
    Search dialog(nullptr, &settings_);  // no folder open
    dialog.show();
    FindByEnter(dialog, "");
    EXPECT_EQ(Lines(dialog), QStringList{".... No Match ...."});
  }
}

TEST_F(SearchDialogTest, ExtractByButtonAndDoubleClick) {
  Search dialog(folder_.get(), &settings_);
  dialog.show();
  FindByEnter(dialog, "e");
  ASSERT_EQ(Lines(dialog).size(), 3);
  Select(dialog, {2});
  Press(dialog, kIdOk);
  EXPECT_EQ(dialog.result(), kSearchExtract);
  EXPECT_EQ(dialog.selected(), std::vector<std::size_t>{2});

  Search again(folder_.get(), &settings_);
  again.show();
  FindByEnter(again, "the");
  auto* list = Control<QListWidget>(&again, Search::kIdResults);
  // A double click as the window system delivers it: its first click
  // selects the line it is made on.
  QPoint at = list->visualItemRect(list->item(1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(again.result(), kSearchExtract);
  EXPECT_EQ(again.selected(), std::vector<std::size_t>{2});
}

TEST_F(SearchDialogTest, OptionsTakeEffectAtFindAndAreKeptOnEveryWayOut) {
  Search dialog(folder_.get(), &settings_);
  dialog.show();
  Control<QCheckBox>(&dialog, Search::kIdSearchIndex)->click();
  Control<QCheckBox>(&dialog, Search::kIdMatchCase)->click();
  Control<QCheckBox>(&dialog, Search::kIdLaunch)->click();
  EXPECT_TRUE(Checked(dialog, Search::kIdSearchIndex));
  EXPECT_EQ(settings_, kColumns | settings::kSearchText);  // not before the dialog ends
  FindByEnter(dialog, "RENT");
  EXPECT_EQ(dialog.windowTitle(), "Search - Found 1");
  FindByEnter(dialog, "Jones");  // by its To field, now that the index is searched
  EXPECT_EQ(dialog.windowTitle(), "Search - Found 1");
  Control<QCheckBox>(&dialog, Search::kIdLaunch)->click();
  Press(dialog, kIdCancel);
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_TRUE(dialog.settings_changed());
  EXPECT_EQ(settings_,
            kColumns | settings::kSearchText | settings::kSearchIndex | settings::kMatchCase);

  Search escaped(folder_.get(), &settings_);
  escaped.show();
  Control<QCheckBox>(&escaped, Search::kIdMatchCase)->click();
  QTest::keyClick(&escaped, Qt::Key_Escape);
  EXPECT_EQ(escaped.result(), 0);
  EXPECT_FALSE(escaped.isVisible());
  EXPECT_EQ(settings_, kColumns | settings::kSearchText | settings::kSearchIndex);
}

}  // namespace
}  // namespace orv::ui
