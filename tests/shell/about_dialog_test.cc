// The About box: what it shows, the release notes, and the help it closes.
#include "shell/about_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "shell/help_window_fixture.h"
#include "ui/dialog_template.h"

namespace orv::ui {
namespace {

// Opens the About box through the main window's command and checks its texts, its help cursor and
// what the help engine is asked to do. The command does not return while the box is open, so
// test::WhenModal gets its callback first, and that callback must end by closing the box. Help
// requests gather in help_.requests, and state().help tells whether help is open and with which
// file.
class AboutTest : public test::HelpWindowTest {};

TEST_F(AboutTest, ShowsNameAndVersion) {
  test::WhenModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "About ORV");
    EXPECT_EQ(Control<QLabel>(d, About::kIdName)->text(), "ORV.EXE");
    EXPECT_EQ(Control<QLabel>(d, About::kIdVersion)->text(), "Version 2.16");
    EXPECT_EQ(Control<QPushButton>(d, About::kIdNotes)->text(), "New");
    EXPECT_EQ(Control<QLabel>(d, 111)->text(), "Release Notes");
    EXPECT_EQ(d->focusWidget(), Control<QPushButton>(d, kIdOk));
    Control<QPushButton>(d, kIdOk)->click();
  });
  window_->Command(cmd::kAbout);
}

// How the box is left, and what the help engine is told.
TEST_F(AboutTest, ClosingTellsTheHelpEngineWhenHelpWasOpened) {
  const std::string notes = kNotes;
  struct Case {
    const char* what;
    bool help_before;  // F1 in the main window first
    bool press_notes;
    bool escape;  // else OK
    std::vector<std::string> requests;
  };
  // The quit request names the release notes file even when F1 opened just the main help file.
  // When no help was opened, closing the box sends nothing.
  const Case cases[] = {
      {"no help", false, false, false, {}},
      {"index, then OK", true, false, false, {std::string("index ") + kHelp, "quit " + notes}},
      {"index, then Escape", true, false, true, {std::string("index ") + kHelp, "quit " + notes}},
      {"release notes, then OK", false, true, false, {"index " + notes, "quit " + notes}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record and the open flag are reset so that the requests compared below belong to this
    // case alone.
    help_.requests.clear();
    state().help.bHelpOpen = false;
    if (c.help_before) QTest::keyClick(window_.get(), Qt::Key_F1);
    test::WhenModal([&](QDialog* d) {
      if (c.press_notes) {
        Control<QPushButton>(d, About::kIdNotes)->click();
        // The notes button leaves the box open and makes the notes the current help file.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(state().help.zsHelpFile, notes);
      }
      if (c.escape)
        Press(d, Qt::Key_Escape);
      else
        Control<QPushButton>(d, kIdOk)->click();
    });
    window_->Command(cmd::kAbout);
    EXPECT_EQ(help_.requests, c.requests);
    // Leaving the box marks help as closed, whether it had been open or not.
    EXPECT_FALSE(state().help.bHelpOpen);
  }
}

TEST_F(AboutTest, HelpCursorInPickMode) {
  test::WhenModal([this](QDialog* d) {
    EXPECT_FALSE(ShowsHelpCursor(d));
    Press(d, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(ShowsHelpCursor(d));
    // In pick mode Escape ends the mode and not the box, which is why the box still has to be
    // closed with OK.
    Press(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(ShowsHelpCursor(d));
    Control<QPushButton>(d, kIdOk)->click();
  });
  window_->Command(cmd::kAbout);
}

}  // namespace
}  // namespace orv::ui
