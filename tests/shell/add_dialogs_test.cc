// The Add file box and details form, the Add command and dropped files,
// worked in the main window as a user works them.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "foundation/settings.h"
#include "dialogs/add_detail.h"
#include "dialogs/add_open.h"
#include "intake/date_text.h"
#include "shell/folder_indexer.h"
#include "shell/gui_support.h"
#include "shell/main_window.h"
#include "shell/window_fixture.h"
#include "store/chain.h"
#include "store/folder_format.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {
namespace {

using V = std::vector<std::string>;

// Drives the Add command, the file box, the details form and file drops, then checks the folder,
// the settings and the messages shown. A test either builds AddOpen or AddDetail directly or goes
// through the window, whose command does not return while a dialog is open. The test::WhenModal
// hooks are therefore set before the step that opens a dialog, nested where one dialog leads to
// the next, and FormWatch answers details forms in the other tests. OpenFolder must run before
// anything can be added, and the profile file carries what outlasts a run.
const std::string kLetter =
    "To: J. Jones\r\nFrom: A. Smith\r\nSubject: Offer\r\n\r\nDear John,\r\n";

// A version 1 DOC file whose summary table gives the To (title) "Board".
std::string DocV1() {
  std::string bytes(400, '\0');
  bytes.replace(0, 2, test::Le16(0xA59B));
  // Bytes 268 to 271 hold 400, the offset of the table, which is appended right behind the
  // 400-byte header.
  bytes.replace(268, 4, test::Le32(400));
  // The byte before each text is its length: 5 for Board, 6 for Budget, 3 for Ann. The literals
  // are split there because a B, c or A straight after a hex escape would be read as one more of
  // its digits.
  return bytes +
         "\x01\x02"
         "\x02s1\x02s2\x05"
         "Board\x06"
         "Budget\x01k\x01"
         "c\x03"
         "Ann";
}

// Fields are filled up with blanks, so they are compared without them. Text that is empty or all
// blanks gives npos and so an empty string; "Anna  " has its last letter at 3 and gives the first
// 4 characters.
std::string Trimmed(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// Every details form that shows while this lives is noted and pressed OK
// (or Cancel), so a form that should not show never blocks a test.
class FormWatch : public QObject {
 public:
  // A filter on the application sees the events of the widgets in it, so a form is caught without
  // the test holding a pointer to it.
  explicit FormWatch(bool ok = true) : ok_(ok) { qApp->installEventFilter(this); }
  ~FormWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* form = qobject_cast<AddDetail*>(object);
    if (form && event->type() == QEvent::Show) {
      shown.push_back(Control<QLabel>(form, kAddIdPath)->text().toStdString());
      // The click waits for the event loop, because the Show event arrives while the form is still
      // being opened. The form is the timer's context, so the click is dropped if the form is gone
      // by then, and ok_ is copied so the lambda does not need this object.
      QTimer::singleShot(0, form, [form, ok = ok_] {
        Control<QPushButton>(form, ok ? kIdOk : kIdCancel)->click();
      });
    }
    // False lets the event go on to its receiver; true would swallow it and the form would miss
    // its own Show event.
    return false;
  }
  V shown;  // the full path of each form shown

 private:
  bool ok_;
};

class AddTest : public test::WindowTest {
 protected:
  void SetUp() override {
    test::WindowTest::SetUp();
    // The [sub] entry in the file lists and the tests that write to sub/ rely on this directory.
    QDir(QString::fromStdString(root_)).mkpath("sub");
    // Documents are copied in unless a test keeps them on their volume.
    state().wSettings = settings::kAll & ~(settings::kExternal | settings::kDeleteAdded);
  }
  // Makes the folder F.ORV and opens it in the window.
  void OpenFolder(FolderOptions options = {}) {
    // Create hands back an open folder, which is let go before the same file is opened into
    // state().
    std::unique_ptr<Folder> made;
    ASSERT_TRUE(Folder::Create(root_ + "/F.ORV", &made).ok());
    made.reset();
    ASSERT_TRUE(Folder::Open(root_ + "/F.ORV", &state().folder, std::move(options)).ok());
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir_.Write(name, bytes);
  }
  // Control gives null when the ID belongs to another kind of control, so the label is tried
  // first. The ID must name a label or a line edit.
  static QString Text(QDialog* d, int id) {
    if (auto* label = Control<QLabel>(d, id)) return label->text();
    return Control<QLineEdit>(d, id)->text();
  }
  // Does what typing a name and pressing OK does. A pattern leaves the box open with a new list;
  // the name of a file closes it as accepted.
  static void Type(AddOpen& d, const QString& text) {
    d.box().name->setText(text);
    d.box().ok->click();
  }
  // The signal is emitted by hand, so the current row, which a real double click would set, is set
  // first. value(0) gives null when no row matches, and the assertion stops there.
  static void DoubleClick(QListWidget* list, const QString& text) {
    QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr) << text.toStdString();
    list->setCurrentItem(item);
    emit list->itemDoubleClicked(item);
  }
};

TEST_F(AddTest, TheFileBoxTakesATypedPatternThenAName) {
  for (const char* f : {"A.DOC", "LETTER.TXT", "NOTE.TXT"}) Write(f, "x");
  state().zsDefSpec = "*.DOC";  // a profile that keeps it
  AddOpen d(state(), nullptr, {});
  EXPECT_EQ(d.windowTitle(), "Add Document to Folder");
  EXPECT_GE(d.width(), CaptionWidth(&d, d.windowTitle()));  // the caption fits
  EXPECT_EQ(d.box().name->text(), "*.DOC");
  auto items = [&d] {
    V out;
    for (int i = 0; i < d.box().list->count(); ++i)
      out.push_back(d.box().list->item(i)->text().toStdString());
    return out;
  };
  // Files come first, then the way up and the directories, which show whatever the pattern is.
  EXPECT_EQ(items(), (V{"A.DOC", "[..]", "[sub]"}));
  // An empty name is answered with a message and the box stays open.
  Type(d, "");
  EXPECT_EQ(messages_.texts, V{"No filename Specified."});
  Type(d, "*.TXT");
  EXPECT_EQ(items(), (V{"LETTER.TXT", "NOTE.TXT", "[..]", "[sub]"}));
  EXPECT_NE(d.result(), QDialog::Accepted);
  // The name has no extension, so it takes .TXT from the pattern typed just before and is found as
  // LETTER.TXT.
  Type(d, "LETTER");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(d.bClickDBL());
  EXPECT_EQ(d.state().zsOpenName, "LETTER.TXT");
  EXPECT_EQ(d.state().zsPathName, root_);
  // The typed pattern stays for the next Add.
  EXPECT_EQ(d.state().zsDefSpec, "*.TXT");
  EXPECT_EQ(d.state().zsDefExt, ".TXT");
}

TEST_F(AddTest, ADoubleClickOpensADirectoryOrChoosesAFile) {
  Write("sub/IN.DOC", "x");
  AddOpen d(state(), nullptr, {});
  DoubleClick(d.box().list, "[sub]");
  // Opening a directory lists its files and leaves the box open; choosing a file is what ends it.
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(ShownDirectory(d.box()), root_ + "/sub");
  DoubleClick(d.box().list, "IN.DOC");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // This flag tells a choice by double click from one by OK, and the Add command skips the form
  // for some kinds of file because of it.
  EXPECT_TRUE(d.bClickDBL());
  EXPECT_EQ(d.state().zsOpenName, "IN.DOC");
  EXPECT_EQ(d.state().zsDefPath, root_ + "/sub");
}

TEST_F(AddTest, TheFormShowsTheNextIdThePathAndWhatTheFileSays) {
  OpenFolder();
  // One document, given ID 41: the next is 42, whatever the header says.
  ASSERT_TRUE(state().folder->AddDocument({.path = Write("FIRST.TXT", "first")}).ok());
  // The folder is closed while its file is patched and opened again afterwards, so the changed
  // bytes are the ones read.
  state().folder.reset();
  test::SetBytes(root_ + "/F.ORV", EntryOffset(kHeaderSize, 0), test::Le16(41));
  test::SetBytes(root_ + "/F.ORV", kLastIdOffset, test::Le16(7));
  ASSERT_TRUE(Folder::Open(root_ + "/F.ORV", &state().folder).ok());
  Write("sub/LETTER.TXT", kLetter);
  state().zsPathName = root_ + "/sub";
  state().zsOpenName = "LETTER.TXT";
  AddDetail form(state().folder.get(), AddFullPath(state().zsPathName, state().zsOpenName),
                 state().wSettings, false, 0, nullptr);
  EXPECT_EQ(form.windowTitle(), "Add Document to Folder");
  EXPECT_EQ(Text(&form, kAddIdNumber), "42");
  EXPECT_EQ(Text(&form, kAddIdPath).toStdString(), root_ + "/sub/LETTER.TXT");
  EXPECT_EQ(Text(&form, kAddIdSize), QString::number(kLetter.size()));
  date today;
  // The date offered is the file's own, so it is read from the file here and not taken from the
  // clock.
  ASSERT_TRUE(FileDate(root_ + "/sub/LETTER.TXT", &today));
  EXPECT_EQ(Text(&form, kAddIdDate).toStdString(), FormatDateText(today));
  // The form shows To and From already filled up with blanks.
  EXPECT_EQ(Text(&form, kAddIdTo), "J. Jones            ");
  EXPECT_EQ(Text(&form, kAddIdFrom), "A. Smith            ");
  EXPECT_EQ(Text(&form, kAddIdSubject).trimmed(), "Offer");
}

// A path too long for the form's line shows its end, the file's name; the
// tooltip has it whole.
TEST_F(AddTest, TheFormShowsTheEndOfALongPath) {
  OpenFolder();
  // Two directory names of 40 letters each make the path wider than the label.
  const std::string deep = root_ + "/sub/" + std::string(40, 'd') + "/" + std::string(40, 'e');
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
  state().zsPathName = deep;
  state().zsOpenName = "LETTER.TXT";
  // Write takes a name below root_, so root_ and the slash after it are cut off.
  Write(deep.substr(root_.size() + 1) + "/LETTER.TXT", kLetter);
  AddDetail form(state().folder.get(), AddFullPath(state().zsPathName, state().zsOpenName),
                 state().wSettings, false, 0, nullptr);
  auto* path = Control<QLabel>(&form, kAddIdPath);
  EXPECT_EQ(path->toolTip().toStdString(), deep + "/LETTER.TXT");
  // U+2026 is the ellipsis that stands for the part cut from the front.
  EXPECT_TRUE(path->text().startsWith(QChar(0x2026))) << path->text().toStdString();
  EXPECT_TRUE(path->text().endsWith("/LETTER.TXT"));
  // The width is measured in the label's own font, so the test holds whatever font the machine
  // has.
  EXPECT_LE(path->fontMetrics().horizontalAdvance(path->text()), path->width());
}

// The marks follow the settings word and exclude each other only when
// clicked; Cancel keeps the stored word, OK stores the new one.
TEST_F(AddTest, TheCheckBoxesAndTheSettingsWord) {
  OpenFolder();
  state().zsOpenName = Write("LETTER.TXT", kLetter);
  // With all bits set both marks start on, a state that clicking does not produce.
  state().wSettings = 0xFFFF;
  auto marks = [](QDialog* d) {
    return std::pair(Control<QCheckBox>(d, kAddIdDelete)->isChecked(),
                     Control<QCheckBox>(d, kAddIdExternal)->isChecked());
  };
  {
    AddDetail form(state().folder.get(), AddFullPath(state().zsPathName, state().zsOpenName),
                   state().wSettings, false, 0, nullptr);
    EXPECT_EQ(marks(&form), std::pair(true, true));
    // Clicking a mark off leaves the other alone. Clicking it on again clears the other, so the
    // pair goes from (true, true) to (true, false) and then (false, true).
    Control<QCheckBox>(&form, kAddIdExternal)->click();
    EXPECT_EQ(marks(&form), std::pair(true, false));
    Control<QCheckBox>(&form, kAddIdExternal)->click();
    EXPECT_EQ(marks(&form), std::pair(false, true));
    Control<QPushButton>(&form, kIdCancel)->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  EXPECT_EQ(state().wSettings, 0xFFFF);
  EXPECT_EQ(Key("SETTINGS"), "<absent>");
  // Through the Add command: the window makes the form's word the settings
  // word and writes it.
  test::WhenModal([&](QDialog* chooser) {
    // The hook for the form is set before the chooser's OK is pressed, because the command opens
    // the form once the chooser has closed.
    test::WhenModal([&](QDialog* form) {
      Control<QCheckBox>(form, kAddIdDelete)->click();
      EXPECT_EQ(marks(form), std::pair(false, true));
      // Delete goes off and on again, and going on is what clears the external mark. The document
      // is therefore copied in and its source file removed.
      Control<QCheckBox>(form, kAddIdDelete)->click();
      EXPECT_EQ(marks(form), std::pair(true, false));
      Control<QPushButton>(form, kIdOk)->click();
    });
    Control<QLineEdit>(chooser, kOpenIdName)->setText("LETTER.TXT");
    Control<QPushButton>(chooser, kIdOk)->click();
  });
  window_->Command(cmd::kAdd);
  ASSERT_EQ(state().iLinesDOC(), 1);
  EXPECT_FALSE(state().folder->docs()[0].wDocStatus & kStatusExternal);
  EXPECT_FALSE(test::FileExists(root_ + "/LETTER.TXT"));  // "Delete Add File"
  // The source file is moved and not erased: its bytes turn up unchanged in the Trash, which sits
  // below root_ in these tests.
  EXPECT_EQ(test::ReadFile(root_ + "/data/Trash/files/LETTER.TXT"), kLetter);
  EXPECT_EQ(messages_.texts.back(), "Moved LETTER.TXT to the Trash.");
  // The external bit alone is gone; the bits that have no mark on the form keep their values.
  EXPECT_EQ(state().wSettings, 0xFFFF & ~settings::kExternal);
  EXPECT_EQ(Key("SETTINGS"), std::to_string(0xFFFF & ~settings::kExternal));
}

TEST_F(AddTest, AddStoresWhatTheFormLeavesAndRemembersTheDirectory) {
  OpenFolder();
  std::string letter = Write("sub/LETTER.TXT", kLetter);
  test::WhenModal([this](QDialog* chooser) {
    test::WhenModal([this](QDialog* form) {
      EXPECT_EQ(Text(form, kAddIdPath).toStdString(), root_ + "/sub/LETTER.TXT");
      // These 20 letters are one more than the folder keeps, which the check on zsTo below relies
      // on.
      Control<QLineEdit>(form, kAddIdTo)->setText("ABCDEFGHIJKLMNOPQRST");
      // A date that is not a real one is refused and the form stays open.
      Control<QLineEdit>(form, kAddIdDate)->setText("13/45/1992");
      Control<QPushButton>(form, kIdOk)->click();
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(messages_.texts,
                std::vector<std::string>{"?Bad date - 13/45/1992. Write "
                                         "month/day/year, for example 3/15/1992."});
      messages_.texts.clear();
      Control<QLineEdit>(form, kAddIdDate)->setText("12/22/2026");
      Control<QPushButton>(form, kIdOk)->click();
    });
    // A pattern with a directory in it moves the box there, so the bare name typed next is found
    // as sub/LETTER.TXT.
    Control<QLineEdit>(chooser, 502)->setText("sub/*.TXT");
    Control<QPushButton>(chooser, kIdOk)->click();
    Control<QLineEdit>(chooser, 502)->setText("LETTER");
    Control<QPushButton>(chooser, kIdOk)->click();
  });
  window_->Command(cmd::kAdd);
  EXPECT_TRUE(messages_.texts.empty()) << messages_.texts.front();
  ASSERT_EQ(state().iLinesDOC(), 1);
  const DOC& doc = state().folder->docs()[0];
  EXPECT_EQ(doc.iUDI, 1);
  // The folder keeps 19 characters, so the T is lost. Shorter text is filled up to the same
  // length: 8 letters and 11 blanks for A. Smith.
  EXPECT_EQ(std::string(doc.zsTo), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(std::string(doc.zsFrom), "A. Smith" + std::string(11, ' '));
  // The name is stored without its dot: 8 places for the name, 3 for the extension and a closing
  // blank.
  EXPECT_EQ(std::string(doc.cOldFileName), "LETTER  TXT ");
  EXPECT_EQ(doc.ulByteCount, kLetter.size());
  // The year counts from 1900, so 2026 is stored as 126; the month counts from 1.
  EXPECT_EQ(std::vector<int>({doc.iMonth, doc.iDay, doc.iYear}), (std::vector<int>{12, 22, 126}));
  // The delete setting is off in this fixture, so the source file stays where it was.
  EXPECT_TRUE(test::FileExists(letter));
  EXPECT_EQ(Key("DefaultPath"), root_ + "/sub");
  EXPECT_EQ(state().zsDefPath, root_ + "/sub");
}

// The next start's boxes begin where this one chose, also when the form
// was cancelled.
TEST_F(AddTest, TheDirectoryIsKeptWhenTheFormIsCancelled) {
  OpenFolder();
  Write("sub/LETTER.TXT", kLetter);
  FormWatch cancel(false);
  test::WhenModal([](QDialog* chooser) {
    Control<QLineEdit>(chooser, 502)->setText("sub/*.TXT");
    Control<QPushButton>(chooser, kIdOk)->click();
    Control<QLineEdit>(chooser, 502)->setText("LETTER");
    Control<QPushButton>(chooser, kIdOk)->click();
  });
  window_->Command(cmd::kAdd);
  EXPECT_EQ(cancel.shown, V{root_ + "/sub/LETTER.TXT"});
  EXPECT_EQ(state().iLinesDOC(), 0);
  // A fresh state filled from the profile stands for the next start, so the directory must have
  // reached the file and not just the running window.
  AppState next;
  GetWinIniFile(next);
  EXPECT_EQ(next.zsDefPath, root_ + "/sub");
}

TEST_F(AddTest, CancelInTheFormAddsNothing) {
  OpenFolder();
  Write("LETTER.TXT", kLetter);
  std::string before = test::ReadFile(root_ + "/F.ORV");
  test::WhenModal([](QDialog* chooser) {
    test::WhenModal([](QDialog* form) { Control<QPushButton>(form, kIdCancel)->click(); });
    Control<QLineEdit>(chooser, 502)->setText("LETTER.TXT");
    Control<QPushButton>(chooser, kIdOk)->click();
  });
  window_->Command(cmd::kAdd);
  EXPECT_EQ(state().iLinesDOC(), 0);
  // Cancel leaves the folder file the same byte for byte.
  EXPECT_EQ(test::ReadFile(root_ + "/F.ORV"), before);
  // The chooser stayed in the directory where it began, and no DefaultPath is written; the test
  // before this one moved to sub and had it kept.
  EXPECT_EQ(Key("DefaultPath"), "<absent>");
}

// A double click on a DOC or MHS file adds it at once; plain text shows
// the form filled in.
TEST_F(AddTest, ADoubleClickAddsDocAndMhsFilesWithoutTheForm) {
  OpenFolder();
  // The pattern must let all three kinds of file into the list, or DoubleClick would not find
  // them.
  state().zsDefSpec = "*.*";
  struct Case {
    const char* name;
    std::string bytes;
    bool form;
    const char* to;
  };
  for (const Case& c : {Case{"REPORT.DOC", DocV1(), false, "Board"},
                        Case{"MAIL.MHS", "\x03\nTo: Bob\r\n", false, "Bob"},
                        Case{"NOTE.TXT", kLetter, true, "J. Jones"}}) {
    Write(c.name, c.bytes);
    // A new watch for each file keeps shown to this file's form, and its OK lets NOTE.TXT go in.
    FormWatch forms;
    test::WhenModal(
        [&c](QDialog* chooser) { DoubleClick(Control<QListWidget>(chooser, 504), c.name); });
    window_->Command(cmd::kAdd);
    EXPECT_EQ(!forms.shown.empty(), c.form) << c.name;
    ASSERT_FALSE(state().folder->docs().empty()) << c.name;
    EXPECT_EQ(Trimmed(state().folder->docs().back().zsTo), c.to) << c.name;
  }
  EXPECT_EQ(state().iLinesDOC(), 3);
  EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(AddTest, ThreeDroppedFilesWithTheSecondCancelledAddOnlyTheFirst) {
  OpenFolder();
  V paths;
  for (const char* f : {"ONE.TXT", "TWO.TXT", "THREE.TXT"}) paths.push_back(Write(f, kLetter));
  // Set beforehand so that the check at the end can tell that the drop emptied it.
  state().zsPathName = root_;
  V ids;
  test::WhenModal([&](QDialog* first) {
    ids.push_back(Text(first, kAddIdNumber).toStdString());
    // The second form opens after the first one's OK, so its hook has to be in place before that
    // click. No hook is set for a third form, as Cancel ends the whole batch.
    test::WhenModal([&](QDialog* second) {
      ids.push_back(Text(second, kAddIdNumber).toStdString());
      EXPECT_EQ(Text(second, kAddIdPath).toStdString(), paths[1]);
      Control<QPushButton>(second, kIdCancel)->click();
    });
    Control<QPushButton>(first, kIdOk)->click();
  });
  window_->DragFiles(paths);
  // The second form offers 2 because the first file is already in the folder when it opens.
  EXPECT_EQ(ids, (V{"1", "2"}));
  ASSERT_EQ(state().iLinesDOC(), 1);
  EXPECT_EQ(std::string(state().folder->docs()[0].cOldFileName), "ONE     TXT ");
  EXPECT_EQ(state().zsPathName, "");
  EXPECT_EQ(Key("DefaultPath"), "<absent>");
}

// Today's kinds: a mail's fields and own date go in without the form; a
// document its reader fails on shows the form with the plain-text fields
// and, once in, the user is told.
TEST_F(AddTest, MailGoesInWithItsOwnDateAndAFailedReadIsTold) {
  OpenFolder();
  // The mail goes by the name note.txt, so its kind is told from its bytes and not from its
  // extension.
  std::string mail =
      Write("note.txt",
            "Date: Tue, 5 Mar 2024 10:00:00 +0100\r\nMessage-ID: <1@x>\r\n"
            "From: Anna <a@example.org>\r\nSubject: =?UTF-8?Q?R=C3=A9union?=\r\n\r\nHi\r\n");
  // The first bytes mark it as a PDF, but the rest cannot be read as one. Its To line is what the
  // plain-text reader finds.
  std::string pdf = Write("scan.pdf", "%PDF-1.4\rTo: J. Jones\rnot a PDF at all");
  FormWatch forms;
  window_->DragFiles({mail, pdf});
  ASSERT_EQ(state().iLinesDOC(), 2);
  const DOC& first = state().folder->docs()[0];
  // The subject was written as an encoded word, in which =C3=A9 is the UTF-8 form of é.
  EXPECT_EQ(Trimmed(first.zsSubject), "Réunion");
  EXPECT_EQ(Trimmed(first.zsFrom), "Anna");
  // Packs day, month and year into one number, so a single comparison covers all three; 124 is
  // 2024 counted from 1900.
  EXPECT_EQ(first.iDay * 10000 + first.iMonth * 1000 + first.iYear, 5 * 10000 + 3 * 1000 + 124);
  // The mail showed no form, so the PDF's is the one noted.
  EXPECT_EQ(forms.shown, V{pdf});
  EXPECT_EQ(Trimmed(state().folder->docs()[1].zsTo), "J. Jones");
  EXPECT_EQ(messages_.texts,
            V{"Could not read scan.pdf: the PDF is damaged. It was added with empty fields."});
}

// A split mbox is a batch: the Subjects its entries cut go into one
// catalogue after the messages, and the window shows them whole.
TEST_F(AddTest, AnMboxsWholeSubjectsGoIntoOneCatalogue) {
  OpenFolder();
  const std::string subject = "Best\xC3\xA4tigung Ihrer Bestellung \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F" "e 42 und Farbe Blau";
  std::string mbox;
  for (int i = 1; i <= 2; ++i)
    mbox += "From a@x Mon Jan  1 00:00:00 2024\nDate: Mon, " + std::to_string(i) +
            " Jan 2024 10:00:00 +0000\nSubject: " + subject + " " + std::to_string(i) +
            "\n\nbody\n\n";
  std::string path = Write("box.mbox", mbox);
  FormWatch forms;
  window_->DragFiles({path});
  ASSERT_EQ(state().iLinesDOC(), 3);  // two messages and their catalogue
  // The catalogue is read apart from the drop, so the test waits for it before asking for its
  // facts.
  window_->WaitForCatalogue();
  // The folder has three documents but the window lists two: the catalogue has no row of its own.
  EXPECT_EQ(state().shown_rows(), 2);
  // Facts are looked up by document ID, and 2 is the second message.
  const catalogue::Facts* facts = state().catalogue.Find(2);
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(facts->subject, subject + " 2");
}

TEST_F(AddTest, AnMboxIsSplitWhenTheUserSaysYesAndAddedWholeOnNo) {
  OpenFolder();
  std::string mbox;
  for (int i = 1; i <= 3; ++i)
    mbox += "From a@x Mon Jan  1 00:00:00 2024\nDate: Mon, " + std::to_string(i) +
            " Jan 2024 10:00:00 +0000\nSubject: msg " + std::to_string(i) + "\n\nbody\n\n";
  std::string path = Write("box.mbox", mbox);
  FormWatch forms;
  window_->DragFiles({path});
  // The question counts as answered with yes here, so the three messages go in one by one.
  EXPECT_EQ(messages_.texts,
            V{"box.mbox holds 3 mail messages. Add each as a document of its own?"});
  ASSERT_EQ(state().iLinesDOC(), 3);
  const DOC& third = state().folder->docs()[2];
  // A message taken from an mbox has no file name of its own and gets one from its number, here 3.
  EXPECT_EQ(std::string(third.cOldFileName), "MSG00003EML ");
  EXPECT_EQ(Trimmed(third.zsSubject), "msg 3");
  EXPECT_EQ(third.iDay, 3);
  EXPECT_TRUE(forms.shown.empty());

  int asked = 0;
  // The comma expression counts the question and then answers No.
  SetMessageSinkForTesting([&](const QString&, MessageIcon) { return ++asked, false; });
  window_->DragFiles({path});
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(state().iLinesDOC(), 4);
  // Added whole, the mbox takes its fields from its first message, while its size is that of the
  // complete file.
  EXPECT_EQ(Trimmed(state().folder->docs()[3].zsSubject), "msg 1");
  EXPECT_EQ(state().folder->docs()[3].ulByteCount, mbox.size());
}

// Files dropped from a file manager: local files only, taken as a copy;
// the forms run once the drop is answered.
TEST_F(AddTest, AFileManagerDropAddsTheLocalFilesInTheirOrder) {
  OpenFolder();
  QMimeData data;
  // The web address in the middle is passed over and does not stop the file after it.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Write("B.DOC", DocV1()))),
                QUrl("https://example.org/letter.doc"),
                QUrl::fromLocalFile(QString::fromStdString(Write("A.MHS", "\x03\nTo: Bob\r\n")))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  // The event starts out as ignored, so the acceptance checked below is the window's doing.
  enter.ignore();
  QApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // Move is offered too, but Copy is chosen, which tells the file manager to leave its files in
  // place.
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  FormWatch forms;
  QApplication::sendEvent(window_.get(), &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  // The files are added after the drop has returned, so the event loop must run. The limit of 20
  // rounds ends the wait when they do not arrive.
  for (int i = 0; i < 20 && state().iLinesDOC() < 2; ++i) QApplication::processEvents();
  ASSERT_EQ(state().iLinesDOC(), 2);
  EXPECT_EQ(std::string(state().folder->docs()[0].cOldFileName), "B       DOC ");
  EXPECT_EQ(std::string(state().folder->docs()[1].cOldFileName), "A       MHS ");
  EXPECT_TRUE(forms.shown.empty());

  QMimeData web;
  web.setUrls({QUrl("https://example.org/letter.doc")});
  QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  refused.ignore();
  QApplication::sendEvent(window_.get(), &refused);
  // A drag that brings no local file is refused on entry, before anything is dropped.
  EXPECT_FALSE(refused.isAccepted());
}

// The form follows help-pick mode as the About box does: on when a file
// is dropped while the mode is on, off after Escape, on after Shift+F1.
TEST_F(AddTest, TheFormShowsTheHelpCursorInHelpPickMode) {
  OpenFolder();
  // Without the window's help cursor the form would have none to show, and the checks below would
  // mean nothing.
  ASSERT_TRUE(window_->helpCursor());
  // WA_SetCursor is true for a cursor set on the widget itself, not for one taken over from its
  // parent. A bitmap shape marks a cursor drawn from a picture.
  auto help_cursor = [](const QWidget* w) {
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::BitmapCursor;
  };
  window_->SetHelpPick(true);
  std::vector<bool> seen;
  test::WhenModal([&](QDialog* form) {
    seen.push_back(help_cursor(form));
    // Keys go to the control that has the focus, as they do when a user types.
    QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
    seen.push_back(form->isVisible() && help_cursor(form));
    QTest::keyClick(form->focusWidget(), Qt::Key_F1, Qt::ShiftModifier);
    seen.push_back(help_cursor(form));
    Control<QPushButton>(form, kIdCancel)->click();
  });
  window_->DragFiles({Write("LETTER.TXT", kLetter)});
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(state().iLinesDOC(), 0);
}

TEST_F(AddTest, WithoutAFolderAddAndADropReadAndWriteNothing) {
  std::string letter = Write("LETTER.TXT", kLetter);
  FormWatch forms;
  window_->Command(cmd::kAdd);
  window_->DragFiles({letter});
  // One message for the command and one for the drop: both stop before a file box or a form opens.
  EXPECT_EQ(messages_.texts, (V{"?No Folder is open to add to", "?No Folder is open to add to"}));
  EXPECT_TRUE(forms.shown.empty());
  // The profile file is not even created, so nothing was remembered for the next start.
  EXPECT_FALSE(test::FileExists(state().profile.path()));
  EXPECT_EQ(test::ReadFile(letter), kLetter);
}

TEST_F(AddTest, APathTheSystemCannotOpenIsRefused) {
  OpenFolder();
  // A file name of 304 characters is longer than the 255 bytes common file systems take.
  std::string too_long = root_ + "/" + std::string(300, 'x') + ".TXT";
  FormWatch forms;
  window_->DragFiles({too_long, Write("LETTER.TXT", kLetter)});
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0].rfind("?Path too long - ", 0), 0u) << messages_.texts[0];
  EXPECT_TRUE(forms.shown.empty());
  // The refusal ends the batch: LETTER.TXT could have been added, but it comes after the long
  // path.
  EXPECT_EQ(state().iLinesDOC(), 0);
}

// A document kept on its volume: without a label, the message and nothing
// written; with one, its record and the external status.
TEST_F(AddTest, AnExternalDocumentNeedsAVolumeLabel) {
  std::string label;
  FolderOptions options;
  // The label is captured by reference, so setting it later changes what the folder, already open,
  // is told about the volume.
  options.volumes = [&label](const std::string& dir) -> std::optional<VolumeInfo> {
    if (label.empty()) return std::nullopt;
    return VolumeInfo{label, dir};
  };
  OpenFolder(std::move(options));
  state().wSettings = settings::kExternal;
  std::string report = Write("REPORT.DOC", DocV1());
  std::string before = test::ReadFile(root_ + "/F.ORV");
  window_->DragFiles({report});
  EXPECT_EQ(messages_.texts, V{"Failed to get the Volume Label"});
  EXPECT_EQ(messages_.icons, std::vector<MessageIcon>{MessageIcon::kNone});
  // The label is asked for before anything is written, so a failure leaves the folder file as it
  // was.
  EXPECT_EQ(test::ReadFile(root_ + "/F.ORV"), before);
  EXPECT_EQ(state().iLinesDOC(), 0);

  label = "ARCHIVE1";
  window_->DragFiles({report});
  ASSERT_EQ(state().iLinesDOC(), 1);
  const DOC& doc = state().folder->docs()[0];
  // The failed attempt used up no ID.
  EXPECT_EQ(doc.iUDI, 1);
  EXPECT_EQ(doc.wDocStatus, kStatusExternal);
  // The size of the document is recorded although the file itself stays where it is.
  EXPECT_EQ(doc.ulByteCount, DocV1().size());
  EXPECT_TRUE(test::FileExists(report));
}

}  // namespace
}  // namespace orv::ui

namespace orv::ui {
namespace {

// A document already in the folder is named at OK, with the index built
// or not, and goes in only when the user says so.
TEST_F(AddTest, ADocumentAlreadyInTheFolderIsNamedAndAddedOnlyWhenConfirmed) {
  OpenFolder();
  FormWatch watch;
  window_->DragFiles({Write("ONE.TXT", kLetter)});
  ASSERT_EQ(state().iLinesDOC(), 1);
  const std::string copy = Write("COPY.TXT", kLetter);
  // Both ways of finding the same document are tried: the first round runs before the index is
  // asked for, the second once it is complete.
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed);
    if (indexed) {
      window_->FolderChanged();
      // The index is built apart from the window, so the second round must wait for it or it might
      // repeat the first.
      window_->indexer().Wait();
    }
    for (bool answer : {false, true}) {
      V asked;
      SetMessageSinkForTesting([&](const QString& text, MessageIcon) {
        asked.push_back(text.toStdString());
        return answer;
      });
      const int before = state().iLinesDOC();
      window_->DragFiles({copy});
      // The message still names document 1 after copies of it have been added under other IDs.
      EXPECT_EQ(asked, V{"Already in this folder as document 1 (ONE.TXT)"});
      // A yes adds one copy and a no adds none, so the count goes from 1 to 2 in the first round
      // and to 3 in the second.
      EXPECT_EQ(state().iLinesDOC(), before + (answer ? 1 : 0));
    }
  }
  SetMessageSinkForTesting(nullptr);
  // Another letter of its own is asked nothing.
  window_->DragFiles({Write("TWO.TXT", kLetter + "P.S.\r\n")});
  EXPECT_EQ(messages_.texts, V{});
  // Four documents: ONE.TXT, the two confirmed copies and TWO.TXT, whose extra line makes it a
  // different document.
  EXPECT_EQ(state().iLinesDOC(), 4);
}

}  // namespace
}  // namespace orv::ui
