// The Open Folder and New Folder boxes, worked as a user works them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <map>
#include <cstdlib>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "shell/app_state.h"
#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "shell/new_dialog.h"
#include "shell/open_dialog.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"

namespace orv::ui {
namespace {

// Builds the two boxes on a temporary directory of small files and works them by filling the name
// field, picking list rows and clicking buttons; the handlers run inside those calls, so results
// can be checked on the next line without exec(). The Open Folder box chooses a file without
// opening it and leaves its answer in d.state(). The New Folder box acts on state_ through a
// pointer and makes the folder itself. The Open Folder box moves the current directory to the one
// it lists, so TearDown puts it back. Refusals are read from messages_.
class DialogTest : public ::testing::Test {
 protected:
  // The application has to exist before any widget is built, and XDG_CONFIG_HOME has to be set
  // before the profile path is worked out.
  void SetUp() override {
    test::EnsureApplication();
    old_cwd_ = QDir::currentPath();
    setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    state_.profile = ProfileStore(DefaultProfilePath());
    for (const char* f : {"A.ORV", "B.ORV", "NOTES.DAT", "x.txt"}) dir_.Write(f, "x");
    QDir(QString::fromStdString(dir_.path())).mkpath("sub/deeper");
    dir_.Write("sub/IN.ORV", "x");
    root_ = QDir::cleanPath(QString::fromStdString(dir_.path())).toStdString();
    GetWinIniFile(state_);
    // Set after GetWinIniFile so that they stand whatever it fills in. *.DOC differs from the
    // box's own *.ORV, which lets the tests see the old pattern come back when the box closes.
    state_.zsDefSpec = "*.DOC";
    state_.zsDefExt = ".DOC";
    state_.zsDefPath = root_;
  }
  void TearDown() override { QDir::setCurrent(old_cwd_); }

  // The rows in list order: matching files, then directories as [name], then volumes as [-name-].
  std::vector<std::string> Items(const Open& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.box().list->count(); ++i)
      out.push_back(d.box().list->item(i)->text().toStdString());
    return out;
  }
  // A refused name or a pattern leaves the box open, so this can be called again on the same box.
  void Type(Open& d, const QString& text) {
    d.box().name->setText(text);
    d.box().ok->click();
  }
  // Null when no row has exactly this text. Look the row up again after the box lists another
  // directory, since the listing is filled anew.
  QListWidgetItem* Item(Open& d, const QString& text) {
    auto found = d.box().list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }

  test::TempDir dir_;
  QString old_cwd_;
  std::string root_;
  AppState state_;
  test::CapturedMessages messages_;
};

using V = std::vector<std::string>;

// Screen readers name each control that takes the focus by its label, or
// by the dialog's caption where it has none; buttons and boxes by their
// own captions.
std::map<QString, QString> NamedControls(const QDialog& d) {
  std::map<QString, QString> named;
  // Taking direct children keeps out the inner parts of a list, such as its viewport and scroll
  // bars. The map sorts by object name, so the order in which the controls were made does not
  // matter.
  for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<QAbstractButton*>(w))
      named[w->objectName()] = w->accessibleName();
  return named;
}

TEST_F(DialogTest, EveryControlIsNamedByItsLabel) {
  Open open(state_, nullptr);
  New made(&state_, nullptr);
  using M = std::map<QString, QString>;
  EXPECT_EQ(NamedControls(open), (M{{QString::number(kOpenIdName), "Open File Name"},
                                    {QString::number(kOpenIdList), "Files in"}}));
  EXPECT_EQ(NamedControls(made), (M{{"802", "New Folder Name"}}));
  // A single & marks the shortcut letter and goes, && stands for one &, and a closing colon is
  // dropped.
  for (auto [text, name] : {std::pair{"&Files in", "Files in"}, {"Name:", "Name"},
                            {"Salt && Pepper", "Salt & Pepper"}})
    EXPECT_EQ(LabelName(text), name) << text;
}

TEST_F(DialogTest, OpenStartsOnFolderFilesOfTheStartDirectory) {
  Open d(state_, nullptr, {});
  EXPECT_EQ(d.windowTitle(), "Open Folder");
  EXPECT_EQ(d.box().title->text(), "Open Folder");
  EXPECT_EQ(d.box().name->text(), "*.ORV");
  EXPECT_EQ(ShownDirectory(d.box()), root_);
  EXPECT_EQ(Items(d), (V{"A.ORV", "B.ORV", "[..]", "[sub]"}));
  EXPECT_EQ(d.state().zsDefSpec, "*.ORV");
  EXPECT_EQ(d.state().zsDefExt, ".ORV");
  EXPECT_EQ(QDir::currentPath().toStdString(), root_);
  EXPECT_EQ(Control<QLabel>(&d, 505)->text(), "&Files in");
  d.reject();
  // The box's own pattern and extension last as long as the box; closing it brings back those of
  // SetUp.
  EXPECT_EQ(d.state().zsDefSpec, "*.DOC");
  EXPECT_EQ(d.state().zsDefExt, ".DOC");
}

TEST_F(DialogTest, OpenWithoutAStartDirectoryEndsAtTheRoot) {
  state_.zsDefPath = "";
  Open d(state_, nullptr, {});
  // An empty start path leads to the root, not to the current directory.
  EXPECT_EQ(ShownDirectory(d.box()), "/");
  EXPECT_EQ(d.box().directory->text(), "/");
}

// A directory too long for its display shows its end, the whole path in
// the tooltip.
TEST_F(DialogTest, ALongDirectoryShowsItsEnd) {
  const std::string deep = root_ + "/sub/deeper/" + std::string(60, 'd') + "/Correspondence";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
  state_.zsDefPath = deep;
  Open d(state_, nullptr, {});
  QLabel* shown = d.box().directory;
  EXPECT_EQ(ShownDirectory(d.box()), deep);
  EXPECT_EQ(shown->toolTip().toStdString(), deep);
  // Cut at the front behind an ellipsis. ShownDirectory still gives the whole path, so code that
  // needs the directory must not read the label's text.
  EXPECT_TRUE(shown->text().startsWith(QChar(0x2026))) << shown->text().toStdString();
  EXPECT_TRUE(shown->text().endsWith("/Correspondence"));
  EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
}

// A name without a '.' gets the folder extension; one that names no file
// is refused in the box, which stays open.
TEST_F(DialogTest, ATypedNameGetsTheFolderExtension) {
  Open d(state_, nullptr, {});
  Type(d, "LETTERS");
  // result() starts as Rejected, so the test can say just that the box has not accepted yet.
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(messages_.texts, V{"?No such file - LETTERS.ORV"});
  Type(d, "A");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.state().zsOpenName, "A.ORV");
  EXPECT_EQ(d.state().zsPathName, root_);
  EXPECT_EQ(d.state().zsDefPath, root_);
  EXPECT_EQ(d.state().zsDefSpec, "*.DOC");
}

TEST_F(DialogTest, ATypedPatternListsAndSetsTheExtensionUntilTheBoxCloses) {
  Open d(state_, nullptr, {});
  Type(d, "*.DAT");
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(Items(d), (V{"NOTES.DAT", "[..]", "[sub]"}));
  EXPECT_EQ(d.box().name->text(), "*.DAT");
  Type(d, "*.*");  // the extension stays .DAT
  EXPECT_EQ(Items(d), (V{"A.ORV", "B.ORV", "NOTES.DAT", "x.txt", "[..]", "[sub]"}));
  Type(d, "NOTES");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.state().zsOpenName, "NOTES.DAT");
  EXPECT_EQ(d.state().zsDefSpec, "*.DOC");
  EXPECT_EQ(d.state().zsDefExt, ".DOC");
}

TEST_F(DialogTest, APatternWithADirectoryMovesThereAndCancelKeepsIt) {
  Open d(state_, nullptr, {});
  Type(d, QString::fromStdString(root_ + "/sub/*.ORV"));
  EXPECT_EQ(Items(d), (V{"IN.ORV", "[..]", "[deeper]"}));
  EXPECT_EQ(ShownDirectory(d.box()), root_ + "/sub");
  EXPECT_EQ(d.state().zsDefPath, root_ + "/sub/");
  d.box().cancel->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(d.state().zsDefPath, root_ + "/sub/");
  EXPECT_EQ(d.state().zsDefSpec, "*.DOC");
}

TEST_F(DialogTest, ATooLongPatternOrNoNameIsRefusedAndTheBoxStays) {
  Open d(state_, nullptr, {});
  // 19 characters against a limit of 12. The refusal changes neither the extension nor the
  // listing.
  Type(d, "*.VERYLONGEXTENSION");
  Type(d, "");
  EXPECT_EQ(messages_.texts, (V{"?File pattern longer than 12 characters - *.VERYLONGEXTENSION",
                                "No filename Specified."}));
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.state().zsDefExt, ".ORV");
  EXPECT_EQ(Items(d), (V{"A.ORV", "B.ORV", "[..]", "[sub]"}));
}

// The box can be made larger, the list growing with it; the size is what
// the next box starts at, and the profile keeps it. Its caption fits.
TEST_F(DialogTest, TheBoxGrowsWithItsListAndKeepsItsSize) {
  auto d = std::make_unique<Open>(state_, nullptr, std::vector<Volume>{});
  EXPECT_GE(d->width(), CaptionWidth(d.get(), d->windowTitle()));
  const QSize least = d->size();
  EXPECT_EQ(d->minimumSize(), least);
  const QRect list = d->box().list->geometry(), ok = d->box().ok->geometry();
  const int name_width = d->box().name->width();
  // Qt holds back the resize event of a hidden widget, so without show() the controls would not
  // have moved yet.
  d->show();
  d->resize(least + QSize(300, 200));
  // The list takes up the whole 300 by 200, OK moves right by 300 but not down, and the name field
  // widens by 300.
  EXPECT_EQ(d->box().list->geometry(), list.adjusted(0, 0, 300, 200));
  EXPECT_EQ(d->box().ok->geometry(), ok.translated(300, 0));
  EXPECT_EQ(d->box().name->width(), name_width + 300);
  d->box().cancel->click();
  // Copied, because d is destroyed before the size is written. Cancel records the size too.
  const FileBoxState left = d->state();
  EXPECT_EQ(QSize(left.box_width, left.box_height), least + QSize(300, 200));
  d.reset();

  ASSERT_TRUE(KeepFileBoxSize(state_, left).ok());
  GetWinIniFile(state_);
  EXPECT_EQ(QSize(state_.box_width, state_.box_height), least + QSize(300, 200));
  Open again(state_, nullptr, {});
  EXPECT_EQ(again.size(), least + QSize(300, 200));
}

// Walking the list by the arrow keys fills the name field and leaves the
// focus in the list.
TEST_F(DialogTest, ArrowKeysKeepTheFocusInTheList) {
  Open d(state_, nullptr, {});
  d.show();
  d.activateWindow();
  // hasFocus() is true only in the active window, so the keys must wait for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.box().list->setFocus();
  d.box().list->setCurrentRow(0);
  QTest::keyClick(d.box().list, Qt::Key_Down);
  EXPECT_TRUE(d.box().list->hasFocus());
  EXPECT_EQ(d.box().name->text(), "B.ORV");
  // Row 2 is [..]; a directory is put in the field with the current pattern behind it, ready to be
  // listed by OK.
  QTest::keyClick(d.box().list, Qt::Key_Down);
  EXPECT_TRUE(d.box().list->hasFocus());
  EXPECT_EQ(d.box().name->text(), "../*.ORV");
}

TEST_F(DialogTest, PickingAndDoubleClickingInTheList) {
  Open d(state_, nullptr, {{"USB", "/media/ann/USB"}});
  d.box().list->setCurrentItem(Item(d, "[sub]"));
  EXPECT_EQ(d.box().name->text(), "sub/*.ORV");
  d.box().list->setCurrentItem(Item(d, "[-USB-]"));
  EXPECT_EQ(d.box().name->text(), "/media/ann/USB/*.ORV");
  // A double click on a directory lists it.
  QListWidgetItem* sub = Item(d, "[sub]");
  // The signal is sent by hand, without the click that would first make the row current and fill
  // the name field, so the row is picked beforehand.
  d.box().list->setCurrentItem(sub);
  emit d.box().list->itemDoubleClicked(sub);
  EXPECT_EQ(Items(d), (V{"IN.ORV", "[..]", "[deeper]", "[-USB-]"}));
  // A double click on a file opens it.
  QListWidgetItem* file = Item(d, "IN.ORV");
  d.box().list->setCurrentItem(file);
  emit d.box().list->itemDoubleClicked(file);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.state().zsOpenName, "IN.ORV");
  EXPECT_EQ(d.state().zsPathName, root_ + "/sub");
}

TEST_F(DialogTest, NewFolderWithAndWithoutADot) {
  QDir::setCurrent(QString::fromStdString(root_));
  for (const char* typed : {"LETTERS", "MAIL.DAT"}) {
    New d(&state_, nullptr);
    EXPECT_EQ(d.windowTitle(), "New Folder");
    d.nameField()->setText(typed);
    Control<QPushButton>(&d, kIdOk)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << typed;
    ASSERT_TRUE(state_.folder_open());
  }
  EXPECT_EQ(state_.zsOpenName, "MAIL.DAT");
  EXPECT_TRUE(test::FileExists(root_ + "/LETTERS.ORV"));
  EXPECT_TRUE(messages_.texts.empty());
}

// The box tells where the folder will be made, and "~" is the home
// directory.
TEST_F(DialogTest, NewFolderShowsItsDirectoryAndExpandsTheHome) {
  QDir::setCurrent(QString::fromStdString(root_));
  QDir(QString::fromStdString(root_)).mkpath("home/mail");
  const std::string old_home = std::getenv("HOME");
  setenv("HOME", (root_ + "/home").c_str(), 1);
  const struct {
    const char* typed;
    // Empty where the case checks the directory alone and never presses OK.
    std::string shown, made;
  } kCases[] = {
      {"", root_, ""},
      {"~/mail/LETTERS", root_ + "/home/mail", root_ + "/home/mail/LETTERS.ORV"},
      {"~/BILLS", root_ + "/home", root_ + "/home/BILLS.ORV"},
      {"sub/X", root_ + "/sub", ""},
  };
  for (const auto& c : kCases) {
    New d(&state_, nullptr);
    d.nameField()->setText(c.typed);
    EXPECT_EQ(Control<QLabel>(&d, kNewIdDirectory)->toolTip().toStdString(), "In " + c.shown)
        << c.typed;
    if (c.made.empty()) continue;
    Control<QPushButton>(&d, kIdOk)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << c.typed;
    EXPECT_TRUE(test::FileExists(c.made)) << c.typed;
  }
  // Reached even when a check fails, as EXPECT does not leave the test; an ASSERT in the loop
  // would skip it and leave HOME changed for later tests.
  setenv("HOME", old_home.c_str(), 1);
}

TEST_F(DialogTest, NewFolderOverAnExistingFile) {
  QDir::setCurrent(QString::fromStdString(root_));
  test::MakeFolder(dir_, root_ + "/OPEN.ORV", 1);
  ASSERT_TRUE(Folder::Open("OPEN.ORV", &state_.folder).ok());
  New d(&state_, nullptr);
  d.nameField()->setText("A");
  Control<QPushButton>(&d, kIdOk)->click();
  // Here a refusal closes the box as rejected, whereas the Open Folder box stays; the folder that
  // was open is closed as well.
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(messages_.texts, V{"?Open Failed, File already exits - A.ORV"});
  EXPECT_FALSE(state_.folder_open());
  EXPECT_EQ(test::ReadFile(root_ + "/A.ORV"), "x");
}

TEST_F(DialogTest, NewFolderCancelChangesNothing) {
  QDir::setCurrent(QString::fromStdString(root_));
  test::MakeFolder(dir_, root_ + "/OPEN.ORV", 2);
  ASSERT_TRUE(Folder::Open("OPEN.ORV", &state_.folder).ok());
  state_.listing.iSelectedRecord = 1;
  New d(&state_, nullptr);
  // The open folder is let go on OK, not when the box appears or a name is typed.
  d.nameField()->setText("OTHER");
  Control<QPushButton>(&d, kIdCancel)->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  ASSERT_TRUE(state_.folder_open());
  EXPECT_EQ(state_.iLinesDOC(), 2);
  EXPECT_EQ(state_.listing.iSelectedRecord, 1);
  EXPECT_FALSE(test::FileExists(root_ + "/OTHER.ORV"));
}

}  // namespace
}  // namespace orv::ui
