// The View command and the double click in view mode, run from the main
// window as the menu and the listing run them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include "foundation/settings.h"
#include "dialogs/view_dialog.h"
#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "shell/listing_view.h"
#include "shell/main_window.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"

namespace orv::ui {
namespace {

class ViewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    window_ = std::make_unique<MainWindow>(ProfileStore(), &help_);
    window_->show();
    test::MakeFolder(dir_, dir_.path("F.ORV"), 3);
  }

  // SetUp makes the folder on disk but leaves it unopened, so a test that skips this call runs
  // with no folder open.
  void OpenFolder() { ASSERT_TRUE(OpenStartupFolder(window_->state(), dir_.path("F.ORV")).ok()); }

  // Runs `command` and returns the first line the viewer showed, or
  // "<none>" when no viewer opened; the viewer is closed with Ok.
  std::string FirstLineViewed(const std::function<void()>& command) {
    std::string first = "<none>";
    // Queued before the command because a modal viewer does not return until it is closed; the
    // viewer's own event loop runs this and clicks Ok.
    QTimer::singleShot(0, [&] {
      auto* view = qobject_cast<View*>(QApplication::activeModalWidget());
      if (!view) return;
      first = Control<QListView>(view, kIdViewLines)
                  ->model()
                  ->index(0, 0)
                  .data()
                  .toString()
                  .toStdString();
      Control<QPushButton>(view, kIdOk)->click();
    });
    command();
    QCoreApplication::processEvents();
    return first;
  }

  // The menu action is found by its object name, the command number as text.
  void ViewCommand() { window_->findChild<QAction*>("5000")->trigger(); }
  void DoubleClick() { emit window_->listing()->doubleClicked(); }

  test::TempDir dir_;
  test::RecordingHelp help_;
  test::CapturedMessages messages_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(ViewCommandTest, ViewsTheSelectedDocumentOrTheFirst) {
  OpenFolder();
  struct Case {
    int selected;
    // The selection counts from 0, so 2 gives letter number 3; -1 means nothing is selected and
    // falls back to the first letter.
    std::string first_line;
  } cases[] = {{-1, "Letter number 1"}, {0, "Letter number 1"}, {2, "Letter number 3"}};
  for (const Case& c : cases) {
    window_->state().listing.iSelectedRecord = c.selected;
    EXPECT_EQ(FirstLineViewed([&] { ViewCommand(); }), c.first_line) << c.selected;
  }
}

TEST_F(ViewCommandTest, DoubleClickViewsOnlyInViewMode) {
  OpenFolder();
  window_->state().listing.iSelectedRecord = 1;
  // kAll includes the kClickViews bit, which makes a double click view the document instead of
  // extracting it.
  window_->state().wSettings = settings::kAll;
  EXPECT_EQ(FirstLineViewed([&] { DoubleClick(); }), "Letter number 2");
}

TEST_F(ViewCommandTest, NothingWithoutAFolder) {
  // Without a folder both ways in do nothing, and no message box appears either.
  EXPECT_EQ(FirstLineViewed([&] { ViewCommand(); }), "<none>");
  EXPECT_EQ(FirstLineViewed([&] { DoubleClick(); }), "<none>");
  EXPECT_TRUE(messages_.texts.empty());
}

}  // namespace
}  // namespace orv::ui
