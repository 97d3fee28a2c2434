// Help from the main window and from inside dialogs: F1, help-pick mode
// (Shift+F1, then a menu command), Escape, the Help menu; and the help
// files and help window the program ships.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTest>

#include "dialogs/print_command.h"
#include "shell/help_viewer.h"
#include "shell/help_window_fixture.h"
#include "ui/dialog_template.h"

namespace orv::ui {
namespace {

class HelpTest : public test::HelpWindowTest {};

TEST_F(HelpTest, PickModeShowsTheCommandsTopicInsteadOfRunningIt) {
  struct Case {
    int command;
    std::vector<std::string> requests;
    std::vector<std::string> messages;
  };
  const std::string help = kHelp;
  const Case cases[] = {
      {cmd::kAdd, {"topic " + help + " 34"}, {}},
      {cmd::kSettings, {"topic " + help + " 15"}, {}},
      {cmd::kAbout, {"topic " + help + " 30"}, {}},
      {cmd::kSearch, {"topic " + help + " 31"}, {}},
      {cmd::kCloseFolder, {"topic " + help + " 13"}, {}},
      {cmd::kHelpIndex, {}, {"Help not available"}},
      {cmd::kHelpUsing, {}, {"Help not available"}},
  };
  OpenFolder(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    help_.requests.clear();
    messages_.texts.clear();
    QTest::keyClick(window_.get(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(state().help.bHelpContext);
    EXPECT_TRUE(ShowsHelpCursor(window_.get()));
    EXPECT_TRUE(ShowsHelpCursor(window_->menuBar()->actions()[0]->menu()));

    EXPECT_FALSE(CommandOpensDialog(c.command));
    EXPECT_EQ(help_.requests, c.requests);
    EXPECT_EQ(messages_.texts, c.messages);
    if (!c.messages.empty()) {
      EXPECT_EQ(messages_.icons[0], MessageIcon::kNone);
    }
    // The command did not run: the folder is open and as it was.
    ASSERT_TRUE(state().folder_open());
    EXPECT_EQ(state().folder->docs().size(), 2u);
    EXPECT_FALSE(state().help.bHelpContext);
    EXPECT_FALSE(ShowsHelpCursor(window_.get()));
  }
  EXPECT_EQ(state().help.zsHelpFile, kHelp);
}

TEST_F(HelpTest, KeysAndHelpMenuInTheMainWindow) {
  QTest::keyClick(window_.get(), Qt::Key_F1);
  EXPECT_EQ(help_.requests, std::vector<std::string>{std::string("index ") + kHelp});
  EXPECT_TRUE(state().help.bHelpOpen);

  QTest::keyClick(window_.get(), Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(state().help.bHelpContext);
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_FALSE(state().help.bHelpContext);
  EXPECT_FALSE(ShowsHelpCursor(window_.get()));

  help_.requests.clear();
  EXPECT_FALSE(CommandOpensDialog(cmd::kHelpUsing));
  EXPECT_EQ(state().help.zsHelpFile, "WINHELP.HLP");
  EXPECT_FALSE(CommandOpensDialog(cmd::kHelpIndex));
  EXPECT_EQ(state().help.zsHelpFile, kHelp);
  EXPECT_EQ(help_.requests,
            (std::vector<std::string>{"index WINHELP.HLP", std::string("index ") + kHelp}));
}

TEST_F(HelpTest, F1InsideADialogOpensTheIndexAndTheDialogStaysOpen) {
  test::KeySpy spy;
  test::WhenModal([&](QDialog* d) {
    spy.Watch(d);
    if (d->focusWidget()) spy.Watch(d->focusWidget());
    Press(d, Qt::Key_F1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(help_.requests, std::vector<std::string>{std::string("index ") + kHelp});
    EXPECT_EQ(state().help.zsHelpFile, kHelp);
    EXPECT_TRUE(spy.keys.empty());
    Control<QPushButton>(d, kIdCancel)->click();
  });
  window_->Command(cmd::kSettings);
}

// Keys pressed in the Settings dialog, then whether it is still open and
// whether help-pick mode is on; what the dialog itself got to see.
TEST_F(HelpTest, PickModeKeysInsideADialog) {
  struct Case {
    const char* what;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    bool open;
    bool pick;
    bool dialog_saw_escape;
  };
  const Case cases[] = {
      {"Shift+F1, Escape",
       {{Qt::Key_F1, Qt::ShiftModifier}, {Qt::Key_Escape, {}}},
       true,
       false,
       false},
      {"Shift+F1, Escape, Escape",
       {{Qt::Key_F1, Qt::ShiftModifier}, {Qt::Key_Escape, {}}, {Qt::Key_Escape, {}}},
       false,
       false,
       true},
      {"Escape", {{Qt::Key_Escape, {}}}, false, false, true},
      {"Shift+F1", {{Qt::Key_F1, Qt::ShiftModifier}}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state().help.bHelpContext = false;
    test::KeySpy spy;
    bool open = false;
    test::WhenModal([&](QDialog* d) {
      spy.Watch(d);
      for (auto [key, mods] : c.keys) Press(d, key, mods);
      open = d->isVisible();
      if (open) Control<QPushButton>(d, kIdCancel)->click();
    });
    window_->Command(cmd::kSettings);
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(state().help.bHelpContext, c.pick);
    EXPECT_EQ(std::count(spy.keys.begin(), spy.keys.end(), Qt::Key_Escape) > 0,
              c.dialog_saw_escape);
    EXPECT_EQ(std::count(spy.keys.begin(), spy.keys.end(), Qt::Key_F1), 0);
    EXPECT_EQ(ShowsHelpCursor(window_.get()), c.pick);
  }
  // The mode started in the dialog (the last case) takes the next menu
  // command.
  ASSERT_TRUE(state().help.bHelpContext);
  help_.requests.clear();
  EXPECT_FALSE(CommandOpensDialog(cmd::kAdd));
  EXPECT_EQ(help_.requests, std::vector<std::string>{std::string("topic ") + kHelp + " 34"});
}

// The help files as built beside the program: ORV.HLP has a topic for every
// menu command that has a help context number.
TEST(HelpFilesTest, EveryTopicIsInTheProgramsHelp) {
  test::EnsureApplication();
  QFile file(QString(ORV_BIN_DIR) + "/ORV.HLP");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QTextDocument doc;
  doc.setHtml(QString::fromUtf8(file.readAll()));
  QStringList anchors;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      anchors += it.fragment().charFormat().anchorNames();
  for (int command : {cmd::kNewFolder, cmd::kOpenFolder, cmd::kCloseFolder, cmd::kPrint,
                      cmd::kSettings, cmd::kExit, cmd::kExtract, cmd::kAdd, cmd::kSearch,
                      cmd::kView, cmd::kAbout, cmd::kExportFolder}) {
    std::optional<int> topic = HelpContextNumber(command);
    ASSERT_TRUE(topic.has_value()) << command;
    EXPECT_TRUE(anchors.contains("topic-" + QString::number(*topic))) << command;
  }
  for (const char* other : {kReleaseNotesFile, kStartupHelpFile, kUsingHelpFile})
    EXPECT_TRUE(QFile::exists(QString(ORV_BIN_DIR) + "/" + other)) << other;
}

// A topic quotes the messages its command shows, word for word.
TEST(HelpFilesTest, TopicsQuoteTheirCommandsMessages) {
  test::EnsureApplication();
  QFile file(QString(ORV_BIN_DIR) + "/ORV.HLP");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  const std::pair<int, std::string> cases[] = {
      {cmd::kSearch, NoFolderOpenText()},
      {cmd::kPrint, EmptyFolderText()},
      {cmd::kPrint, "?Can't Print."},
      {cmd::kExportFolder, "?No folder is open."},
  };
  for (const auto& [command, message] : cases) {
    std::optional<int> topic = HelpContextNumber(command);
    ASSERT_TRUE(topic.has_value()) << command;
    qsizetype start = html.indexOf(QString("name=\"topic-%1\"").arg(*topic));
    ASSERT_GE(start, 0) << *topic;
    QTextDocument doc;
    doc.setHtml(html.mid(start, html.indexOf("<hr>", start) - start));
    EXPECT_TRUE(doc.toPlainText().simplified().contains(QString::fromStdString(message)))
        << "topic " << *topic << " lacks " << message;
  }
}

// The window is titled by what it shows, has "Show at start-up" with the
// start-up help only, hands a change of it on, and closes on Escape.
TEST(HelpViewerTest, TitledByTopicAndClosedByEscape) {
  test::EnsureApplication();
  HelpViewer viewer(ORV_BIN_DIR);
  std::vector<bool> told;
  viewer.SetStartupChoice(true, [&told](bool on) { told.push_back(on); });
  const struct {
    const char* file;
    int topic;  // 0: the index
    QString title;
    bool choice;
  } kCases[] = {
      {kStartupHelpFile, 0, "Orvane Help \u2013 Getting started", true},
      {kHelpFile, 0, "Orvane Help \u2013 Index", false},
      {kHelpFile, 11, "Orvane Help \u2013 New Folder", false},
      {kReleaseNotesFile, 0, "Orvane Help \u2013 Release notes", false},
  };
  for (const auto& c : kCases) {
    if (c.topic)
      viewer.Context(c.file, c.topic);
    else
      viewer.Index(c.file);
    EXPECT_EQ(viewer.frame()->windowTitle(), c.title) << c.file;
    EXPECT_EQ(viewer.startupChoice()->isVisible(), c.choice) << c.file;
  }
  viewer.Index(kStartupHelpFile);
  viewer.startupChoice()->click();
  EXPECT_EQ(told, std::vector<bool>{false});
  viewer.frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.frame()));
  QTest::keyClick(viewer.window(), Qt::Key_Escape);
  EXPECT_FALSE(viewer.frame()->isVisible());
}

// Help asked for from a modal dialog can be read while the dialog stays
// open: the dialog does not block the help window.
TEST(HelpViewerTest, UsableBesideAModalDialog) {
  test::EnsureApplication();
  HelpViewer viewer(ORV_BIN_DIR);
  struct BlockSpy : QObject {
    bool blocked = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o->objectName() == "help" && e->type() == QEvent::WindowBlocked) blocked = true;
      if (o->objectName() == "help" && e->type() == QEvent::WindowUnblocked) blocked = false;
      return false;
    }
  } spy;
  qApp->installEventFilter(&spy);
  QDialog dialog;
  test::WhenModal([&](QDialog* d) {
    viewer.Context(kHelpFile, 34);
    ASSERT_NE(viewer.window(), nullptr);
    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_EQ(viewer.window()->source().fragment(), "topic-34");
    EXPECT_FALSE(spy.blocked);
    d->reject();
  });
  dialog.exec();
  EXPECT_FALSE(spy.blocked);
  viewer.Quit(kReleaseNotesFile);  // whatever file it names, help closes
  EXPECT_FALSE(viewer.window()->isVisible());
  qApp->removeEventFilter(&spy);
}

}  // namespace
}  // namespace orv::ui
