// The whole program from its window, offscreen, on real files: a user's
// day from an empty profile to the next start, the double click in both
// modes, and help-pick mode before Search. Commands are given as the menu
// gives them; each dialog is worked as it opens (DialogScript), and one
// that opens unexpectedly fails the test.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "dialogs/add_detail.h"
#include "print/pdf_text.h"
#include "dialogs/print_command.h"
#include "dialogs/search_dialog.h"
#include "dialogs/view_dialog.h"
#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "shell/listing_view.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"

namespace orv::ui {
namespace {

using test::ReadFile;
using V = std::vector<std::string>;

const std::string kLetter =
    "To: J. Jones\r\nFrom: A. Smith\r\nSubject: The rent\r\n\r\nDear John,\r\n"
    "the rent for March is due.\r\n";
const std::string kMail =
    "From: ann@example.org\nTo: bob@example.org\nSubject: Tuesday\n\nSee you at ten.\n";

// Every byte value twice, then a word that Search finds.
std::string Binary() {
  std::string bytes;
  for (int i = 0; i < 512; ++i) bytes += static_cast<char>(i & 0xFF);
  return bytes + std::string("rent\0\x1a", 6);
}

QString Text(QDialog* d, int id) {
  if (auto* label = Control<QLabel>(d, id)) return label->text();
  return Control<QLineEdit>(d, id)->text();
}
void SetText(QDialog* d, int id, const std::string& text) {
  Control<QLineEdit>(d, id)->setText(QString::fromStdString(text));
}
void Click(QDialog* d, int id) { Control<QAbstractButton>(d, id)->click(); }

// Search: types the text and presses Find; returns the lines found.
QStringList Find(QDialog* search, const std::string& text) {
  SetText(search, Search::kIdText, text);
  Click(search, Search::kIdFind);
  QStringList lines;
  auto* list = Control<QListWidget>(search, Search::kIdResults);
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}
void SelectAll(QDialog* search) {
  auto* list = Control<QListWidget>(search, Search::kIdResults);
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
}

V ViewerLines(QDialog* view) {
  auto* model = Control<QListView>(view, kIdViewLines)->model();
  V rows;
  for (int r = 0; r < model->rowCount(); ++r)
    rows.push_back(model->index(r, 0).data().toString().toStdString());
  return rows;
}

class EndToEndTest : public ::testing::Test {
 protected:
  // Before the fixture's members: the script's timer needs the application.
  static void SetUpTestSuite() { test::EnsureApplication(); }

  void SetUp() override {
    old_cwd_ = QDir::currentPath();
    root_ = QDir::cleanPath(QString::fromStdString(dir_.path())).toStdString();
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    QDir(QString::fromStdString(root_)).mkpath("docs");
    QDir(QString::fromStdString(root_)).mkpath("out");
    QDir::setCurrent(QString::fromStdString(root_));
  }
  void TearDown() override {
    if (window_) Stop();
    QDir::setCurrent(old_cwd_);
    EXPECT_EQ(script_.unexpected(), 0) << "a dialog came that the test did not expect";
    EXPECT_TRUE(script_.done()) << "a dialog the test expected did not come";
  }

  // Starts the program as orv does, with no folder on the command line.
  void Start() {
    StartupOptions o;
    o.help = &help_;
    o.program_path = root_ + "/bin/orv";
    window_ = StartUp(std::move(o));
    window_->showNormal();
    window_->resize(1000, 400);
  }
  // The program-end clean-up, then the window goes.
  void Stop() {
    window_->EndProgram();
    window_.reset();
  }

  AppState& state() { return window_->state(); }
  void Menu(int id) { window_->findChild<QAction*>(QString::number(id))->trigger(); }
  std::string Out(const std::string& name) const { return root_ + "/out/" + name; }
  // The middle of listing line k (1 = the first document's line).
  QPoint Line(int k) const {
    int h = window_->listing()->cellHeight();
    return {5, k * h + h / 2};
  }

  test::TempDir dir_;
  QString old_cwd_;
  std::string root_;
  test::RecordingHelp help_;
  test::CapturedMessages messages_;
  test::DialogScript script_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(EndToEndTest, AUsersDay) {
  const std::string letter = dir_.Write("docs/LETTER.TXT", kLetter);
  const std::string mail = dir_.Write("docs/MAIL.TXT", kMail);
  const std::string binary = dir_.Write("docs/DATA.BIN", Binary());
  Start();
  EXPECT_EQ(window_->windowTitle(), "Orvane");

  script_.Then([](QDialog* d) {
    SetText(d, 802, "DAY");
    Click(d, kIdOk);
  });
  Menu(cmd::kNewFolder);
  ASSERT_TRUE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane - DAY.ORV");

  // The letter through the file box (a pattern moves it to the documents'
  // directory) and the details form: a new profile keeps the file where it
  // is and copies its bytes in, with no box to untick.
  script_.Then([this](QDialog* chooser) {
    SetText(chooser, 502, root_ + "/docs/*.TXT");
    Click(chooser, kIdOk);
    SetText(chooser, 502, "LETTER.TXT");
    Click(chooser, kIdOk);
  });
  script_.Then([this](QDialog* form) {
    EXPECT_EQ(Text(form, kAddIdPath).toStdString(), root_ + "/docs/LETTER.TXT");
    EXPECT_EQ(Text(form, kAddIdTo).trimmed(), "J. Jones");
    EXPECT_FALSE(Control<QCheckBox>(form, kAddIdDelete)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(form, kAddIdExternal)->isChecked());
    Click(form, kIdOk);
  });
  Menu(cmd::kAdd);
  ASSERT_EQ(state().iLinesDOC(), 1);

  // The mail message and the binary file dropped from a file manager.
  script_.Then([](QDialog* form) {
    EXPECT_EQ(Text(form, kAddIdNumber), "2");
    EXPECT_EQ(Text(form, kAddIdTo).trimmed(), "bob@example.org");
    EXPECT_EQ(Text(form, kAddIdSubject).trimmed(), "Tuesday");
    Click(form, kIdOk);
  });
  script_.Then([](QDialog* form) {
    EXPECT_EQ(Text(form, kAddIdNumber), "3");
    Click(form, kIdOk);
  });
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(mail)),
                   QUrl::fromLocalFile(QString::fromStdString(binary))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  for (int i = 0; i < 20 && state().iLinesDOC() < 3; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(state().iLinesDOC(), 3);
  const DocList& docs = state().folder->docs();
  V names;
  for (const DOC& d : docs) names.push_back(d.cOldFileName);
  EXPECT_EQ(names, (V{"LETTER  TXT ", "MAIL    TXT ", "DATA    BIN "}));
  window_->listing()->viewport()->grab();
  EXPECT_EQ(state().listing.iCharDOC, 126);

  // Settings: no Filename and File Size columns, and no application
  // started after extracting.
  script_.Then([](QDialog* d) {
    for (int box : {2002, 2003, 2009}) Click(d, box);
    Click(d, kIdOk);
  });
  Menu(cmd::kSettings);
  const std::uint16_t settings = state().wSettings;
  EXPECT_EQ(settings & (settings::kShowName | settings::kShowSize | settings::kLaunch), 0);
  window_->listing()->viewport()->grab();
  EXPECT_EQ(state().listing.iCharDOC, 126 - 13 - 11);

  // Search the letter by its text and view it; Ok comes back to Search,
  // where two hits are extracted, each through its own Extract dialog.
  script_.Then([](QDialog* search) {
    EXPECT_EQ(Find(search, "Dear John").size(), 1);
    SelectAll(search);
    Click(search, Search::kIdView);
  });
  script_.Then([](QDialog* view) {
    EXPECT_EQ(view->windowTitle(), "View Document - 1 of 1");
    V lines = ViewerLines(view);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Dear John,"), lines.end());
    Click(view, kIdOk);
  });
  script_.Then([](QDialog* search) {
    EXPECT_EQ(Find(search, "rent").size(), 2);
    SelectAll(search);
    Click(search, kIdOk);
  });
  for (const char* name : {"LETTER.TXT", "DATA.BIN"}) {
    script_.Then([this, name](QDialog* extract) {
      EXPECT_EQ(Text(extract, 903), name);
      SetText(extract, 909, Out(name));
      Click(extract, kIdOk);
    });
  }
  Menu(cmd::kSearch);
  EXPECT_EQ(ReadFile(Out("LETTER.TXT")), kLetter);
  EXPECT_EQ(ReadFile(Out("DATA.BIN")), Binary());

  // Print to a PDF file, with no profile to edit: without a printer the
  // save dialog asks where it goes (a system with a printer is given the
  // profile's PDF printer instead).
  const std::string pdf = root_ + "/day.pdf";
  const bool no_printer = QPrinterInfo::defaultPrinter().isNull();
  if (no_printer) {
    script_.Then([&](QDialog* d) {
      auto* box = qobject_cast<QFileDialog*>(d);
      ASSERT_NE(box, nullptr);
      box->selectFile(QString::fromStdString(pdf));
      d->accept();
    });
  } else {
    ASSERT_TRUE(state().profile.WriteKey("windows", "device", "Orvane PDF,PDF," + pdf).ok());
  }
  Menu(cmd::kPrint);
  if (no_printer) {
    EXPECT_EQ(messages_.texts, V{SavedPdfText(pdf)});
    messages_.texts.clear();
  }
  V printed;
  for (const auto& page : test::PdfPages(pdf))
    printed.insert(printed.end(), page.begin(), page.end());
  for (const DOC& d : docs) {
    std::string row = test::Squeezed(ListingLine(d, settings));
    EXPECT_NE(std::find(printed.begin(), printed.end(), row), printed.end()) << row;
  }

  Menu(cmd::kCloseFolder);
  EXPECT_FALSE(state().folder_open());
  EXPECT_EQ(window_->windowTitle(), "Orvane");
  EXPECT_TRUE(messages_.texts.empty()) << messages_.texts.front();
  Stop();

  // The next start opens the same folder, with the day's settings.
  Start();
  ASSERT_TRUE(state().folder_open());
  EXPECT_EQ(window_->windowTitle().toStdString(), "Orvane - " + root_ + "/DAY.ORV");
  EXPECT_EQ(state().iLinesDOC(), 3);
  EXPECT_EQ(state().wSettings, settings);
  EXPECT_EQ(state().zsDefPath, root_ + "/docs");
  EXPECT_EQ(ReadFile(letter), kLetter);  // the sources are still there
  EXPECT_TRUE(messages_.texts.empty()) << messages_.texts.front();
}

// The first click of a double click selects; a double click below the
// documents acts on the one selected before.
TEST_F(EndToEndTest, DoubleClickViewsOrExtractsTheSelectedDocument) {
  test::MakeFolder(dir_, root_ + "/F.ORV", 3);
  ASSERT_TRUE(ProfileStore().WriteKey("ORV", "DefaultFolder", root_ + "/F.ORV").ok());
  Start();
  ASSERT_TRUE(state().folder_open());
  QWidget* area = window_->listing()->viewport();

  // Bit 0x8000 set (no profile key: every bit): the viewer.
  QTest::mouseClick(area, Qt::LeftButton, {}, Line(2));
  EXPECT_EQ(state().listing.iSelectedRecord, 1);
  script_.Then([](QDialog* view) {
    EXPECT_EQ(ViewerLines(view), V{"Letter number 2"});
    Click(view, kIdOk);
  });
  QTest::mouseClick(area, Qt::LeftButton, {}, Line(8));
  QTest::mouseDClick(area, Qt::LeftButton, {}, Line(8));
  EXPECT_TRUE(script_.done());

  // Bit 0x8000 clear: extracted at once under the default name.
  state().wSettings = settings::kAll & ~(settings::kClickViews | settings::kLaunch);
  state().zsPathName = root_ + "/out";
  QTest::mouseClick(area, Qt::LeftButton, {}, Line(3));
  QTest::mouseDClick(area, Qt::LeftButton, {}, Line(3));
  EXPECT_EQ(state().listing.iSelectedRecord, 2);
  EXPECT_EQ(ReadFile(Out("LETTER3.TXT")), "Letter number 3");
  EXPECT_TRUE(messages_.texts.empty()) << messages_.texts.front();
}

TEST_F(EndToEndTest, ShiftF1ThenSearchShowsItsTopicAndRunsNothing) {
  test::MakeFolder(dir_, root_ + "/F.ORV", 1);
  ASSERT_TRUE(ProfileStore().WriteKey("ORV", "DefaultFolder", root_ + "/F.ORV").ok());
  Start();
  help_.requests.clear();
  QTest::keyClick(window_.get(), Qt::Key_F1, Qt::ShiftModifier);
  Menu(cmd::kSearch);  // a Search dialog would fail the test as unexpected
  EXPECT_EQ(help_.requests, V{"topic " + root_ + "/bin/ORV.HLP 31"});
  EXPECT_FALSE(state().help.bHelpContext);
  EXPECT_TRUE(messages_.texts.empty());
}

}  // namespace
}  // namespace orv::ui
