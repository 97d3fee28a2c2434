// The Extract command with its dialogs, offscreen: what the dialogs show,
// the retry while a name exists, the double click, external documents with
// the Mount Volume dialog, and launching a real program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>

#include "foundation/profile.h"
#include "foundation/settings.h"
#include "dialogs/extract_command.h"
#include "shell/gui_support.h"
#include "store/folder.h"
#include "support/temp_files.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {
namespace {

using test::DialogScript;
using test::FileExists;
using test::ReadFile;
using test::TempDir;

// Looks for a label first, then an edit field. A missing control gives a text with its id, so a
// comparison fails readably instead of following a null pointer.
QString TextOf(QDialog* d, int id) {
  if (auto* label = Control<QLabel>(d, id)) return label->text();
  if (auto* edit = Control<QLineEdit>(d, id)) return edit->text();
  return "<no control " + QString::number(id) + ">";
}

// Works for push buttons and check boxes alike, since both are QAbstractButton; on a check box it
// toggles the mark. The control must exist, as there is no null check.
void Click(QDialog* d, int id) { Control<QAbstractButton>(d, id)->click(); }

void SetText(QDialog* d, int id, const std::string& text) {
  Control<QLineEdit>(d, id)->setText(QString::fromStdString(text));
}

// The icon is kept beside the text so that a test can tell a question from a stop message.
struct Message {
  std::string text;
  MessageIcon icon;
};

// Runs Extract() against a real folder file in a temporary directory. Tests store documents with
// Add, queue one script_ step for each dialog they expect, in order, and only then call Extract
// with context_. What comes back is read from the result, the files in out, messages_ and
// launched_.
class ExtractUiTest : public ::testing::Test {
 protected:
  // Runs before the fixture object is built, so the application exists when script_ is
  // constructed. QApplication keeps references to argc and argv, which is why they are static.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "extract_ui_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }

  void SetUp() override {
    // Collects messages in messages_ for the tests to compare. The sink captures this, so TearDown
    // has to take it away before the fixture is destroyed.
    SetMessageSinkForTesting([this](const QString& text, MessageIcon icon) {
      messages_.push_back({text.toStdString(), icon});
      return true;
    });
    FolderOptions options;
    // Directories whose path begins with vol belong to the volume ARCHIVE1, and others to none. A
    // document added from vol/LETTERS is thus recorded as ARCHIVE1\LETTERS\, independent of where
    // the temporary directory lies.
    options.volumes = [this](const std::string& dir) -> std::optional<VolumeInfo> {
      if (dir.rfind(dir_.path("vol"), 0) != 0) return std::nullopt;
      return VolumeInfo{"ARCHIVE1", dir_.path("vol")};
    };
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_.path("vol/LETTERS"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_.path("out"))));
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_, options).ok());

    context_.folder = folder_.get();
    // Launching is off unless a test sets the bit, so most extractions here end with the written
    // file.
    context_.wSettings = settings::kAll & ~settings::kLaunch;
    context_.zsPathName = dir_.path("out");
    // The way back from label to directory; its answer is what the Mount Volume dialog proposes in
    // field 5005.
    context_.find_volume = [this](const std::string& label) -> std::optional<std::string> {
      if (label == "ARCHIVE1") return dir_.path("vol");
      return std::nullopt;
    };
    // Records the plan instead of starting anything, so the size of launched_ is the number of
    // starts asked for.
    context_.launch = [this](const LaunchPlan& plan) { launched_.push_back(plan); };
  }

  void TearDown() override {
    SetMessageSinkForTesting(nullptr);
    EXPECT_EQ(script_.unexpected(), 0) << "a dialog came that the test did not expect";
    EXPECT_TRUE(script_.done()) << "a dialog the test expected did not come";
  }

  // Writes the source file under the temporary directory, then stores it. The details are taken by
  // value because path is overwritten here. The first directory of path matters: a file under vol
  // lies on the volume ARCHIVE1.
  void Add(const std::string& path, const std::string& bytes, PendingDocument p = {}) {
    p.path = dir_.Write(path, bytes);
    Status s = folder_->AddDocument(p);
    ASSERT_TRUE(s.ok()) << s.message();
  }

  std::string Out(const std::string& name) const { return dir_.path("out/" + name); }
  // Lists the files left in the output directory, so a test can show that a cancelled or failed
  // extraction left nothing behind.
  QStringList OutFiles() const {
    return QDir(QString::fromStdString(dir_.path("out"))).entryList(QDir::Files);
  }

  TempDir dir_;
  std::unique_ptr<Folder> folder_;
  ExtractContext context_;
  DialogScript script_;
  std::vector<Message> messages_;
  std::vector<LaunchPlan> launched_;
};

// The whole name the folder's catalogue keeps is the name proposed.
TEST_F(ExtractUiTest, TheCataloguesWholeNameIsProposed) {
  PendingDocument p;
  p.day = {15, 3, 92};
  Add("CORRESPO.DOC", "the letters", p);
  // Answers for id 1 only, the first document added. The folder's own name for it is the short
  // CORRESPO.DOC, which field 903 still shows while 909 proposes the long one.
  context_.whole_name = [](std::uint16_t id) {
    return id == 1 ? std::string("Correspondence 2026-03.docx") : std::string();
  };
  script_.Then([this](QDialog* d) {
    EXPECT_EQ(TextOf(d, 903), "CORRESPO.DOC");
    EXPECT_EQ(TextOf(d, 909).toStdString(), Out("Correspondence 2026-03.docx"));
    Click(d, kIdOk);
  });
  ExtractResult r = Extract(context_, kExtractSelected);
  EXPECT_EQ(r.outcome, ExtractOutcome::kWritten);
  EXPECT_EQ(test::ReadFile(Out("Correspondence 2026-03.docx")), "the letters");
}

TEST_F(ExtractUiTest, DialogShowsTheDocumentAndWritesIt) {
  PendingDocument p;
  p.to = "Bob";
  p.from = "Alice";
  p.subject = "Rent";
  p.day = {15, 3, 92};
  Add("LETTER.TXT", "Dear Bob", p);
  script_.Then([this](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Extract Document");
    EXPECT_EQ(TextOf(d, 902), "1");
    EXPECT_EQ(TextOf(d, 903), "LETTER.TXT");
    // The size in bytes: "Dear Bob" has 8.
    EXPECT_EQ(TextOf(d, 904), "8");
    // The day {15, 3, 92} is day, month and years since 1900, shown month first.
    EXPECT_EQ(TextOf(d, 905), "3/15/1992");
    EXPECT_EQ(TextOf(d, 906), "Bob");
    EXPECT_EQ(TextOf(d, 907), "Alice");
    EXPECT_EQ(TextOf(d, 908), "Rent");
    EXPECT_EQ(TextOf(d, 909).toStdString(), Out("LETTER.TXT"));
    // Unmarked because SetUp cleared kLaunch; 910 is the box that sets that bit.
    EXPECT_FALSE(Control<QCheckBox>(d, 910)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(d, 911)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(d, 911)->isEnabled());
    Click(d, kIdOk);
  });
  ExtractResult r = Extract(context_, kExtractSelected);
  EXPECT_EQ(r.outcome, ExtractOutcome::kWritten);
  EXPECT_EQ(r.output, Out("LETTER.TXT"));
  EXPECT_EQ(ReadFile(Out("LETTER.TXT")), "Dear Bob");
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(launched_.empty());  // "Launch to Application" was not marked
}

TEST_F(ExtractUiTest, ExistingNameAsksAgainForTheSameDocument) {
  Add("A.TXT", "first");
  Add("LETTER.TXT", "second");
  dir_.Write("out/LETTER.TXT", "old");
  // Records count from 0 and the dialog's number from 1, so record 1 is LETTER.TXT, shown as 2.
  context_.iSelectedRecord = 1;
  // Accepts the proposed name, which is already taken in out. That brings the message and then the
  // second dialog.
  script_.Then([](QDialog* d) { Click(d, kIdOk); });
  script_.Then([this](QDialog* d) {
    EXPECT_EQ(TextOf(d, 902), "2");
    EXPECT_EQ(TextOf(d, 909).toStdString(), Out("LETTER.TXT"));  // as first filled
    SetText(d, 909, Out("LETTER2.TXT"));
    Click(d, kIdOk);
  });
  ExtractResult r = Extract(context_, kExtractSelected);
  EXPECT_EQ(r.outcome, ExtractOutcome::kWritten);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "?Open Failed, File already exits - " + Out("LETTER.TXT"));
  EXPECT_EQ(messages_[0].icon, MessageIcon::kQuestion);
  // The file that was there first must keep its bytes; the document goes to the new name only.
  EXPECT_EQ(ReadFile(Out("LETTER.TXT")), "old");
  EXPECT_EQ(ReadFile(Out("LETTER2.TXT")), "second");
}

TEST_F(ExtractUiTest, DoubleClickTakesTheDefaultNameThenAsks) {
  Add("LETTER.TXT", "bytes");
  EXPECT_EQ(Extract(context_, kExtractAtOnce).outcome, ExtractOutcome::kWritten);  // no dialog
  EXPECT_EQ(ReadFile(Out("LETTER.TXT")), "bytes");

  // The extraction above has just taken the default name, so the same call now reports the clash
  // and falls back to the dialog. Cancelling there leaves the first file alone.
  script_.Then([](QDialog* d) { Click(d, kIdCancel); });
  EXPECT_EQ(Extract(context_, kExtractAtOnce).outcome, ExtractOutcome::kCancelled);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "?Open Failed, File already exits - " + Out("LETTER.TXT"));
  EXPECT_EQ(OutFiles(), QStringList{"LETTER.TXT"});
}

TEST_F(ExtractUiTest, LaunchMarkIsKeptWhenCancelled) {
  Add("LETTER.TXT", "bytes");
  script_.Then([](QDialog* d) {
    Click(d, 910);
    EXPECT_TRUE(Control<QCheckBox>(d, 910)->isChecked());
    Click(d, kIdCancel);
  });
  EXPECT_EQ(Extract(context_, kExtractSelected).outcome, ExtractOutcome::kCancelled);
  // SetUp gave kAll without kLaunch; the click on 910 adds that one bit, and Cancel drops the
  // extraction but not the mark.
  EXPECT_EQ(context_.wSettings, settings::kAll);
  EXPECT_TRUE(OutFiles().isEmpty());
}

TEST_F(ExtractUiTest, NothingToExtract) {
  // Three ways to have no document: an empty folder, no folder at all, and, further down, an hDOC
  // of 1 when just one document is stored. Each gives one message, hence the count of 3.
  EXPECT_EQ(Extract(context_, kExtractSelected).outcome, ExtractOutcome::kNoDocument);
  context_.folder = nullptr;
  EXPECT_EQ(Extract(context_, kExtractAtOnce).outcome, ExtractOutcome::kNoDocument);
  Add("LETTER.TXT", "bytes");
  context_.folder = folder_.get();
  context_.hDOC = 1;
  EXPECT_EQ(Extract(context_, kExtractDocument).outcome, ExtractOutcome::kNoDocument);
  ASSERT_EQ(messages_.size(), 3u);
  for (const Message& m : messages_) EXPECT_EQ(m.text, kNoDocumentText);
  EXPECT_TRUE(OutFiles().isEmpty());
}

TEST_F(ExtractUiTest, ExternalDocumentFromTheMountedVolume) {
  // The length is given because a plain literal would end at the zero byte: 4 + 1 + 7 + 1 = 13.
  // The zero and the 0x1A check that the copy does not stop at either.
  std::string bytes("kept\0outside\x1A", 13);
  PendingDocument p;
  p.external = true;
  Add("vol/LETTERS/MEMO.TXT", bytes, p);
  script_.Then([](QDialog* d) { Click(d, kIdOk); });
  // Comes after the Extract dialog is accepted, since an external document's bytes are read from
  // its volume and not from the folder file.
  script_.Then([this](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Mount Volume");
    // Volume label and directory with a closing backslash; the file name is not part of it.
    EXPECT_EQ(TextOf(d, 5002), "ARCHIVE1\\LETTERS\\");
    EXPECT_EQ(TextOf(d, 5005).toStdString(), dir_.path("vol"));
    Click(d, kIdOk);
  });
  EXPECT_EQ(Extract(context_, kExtractSelected).outcome, ExtractOutcome::kWritten);
  EXPECT_EQ(ReadFile(Out("MEMO.TXT")), bytes);
}

TEST_F(ExtractUiTest, MountVolumeRefusesANonDirectoryAndCancelRemovesTheFile) {
  PendingDocument p;
  p.external = true;
  Add("vol/LETTERS/MEMO.TXT", "x", p);
  script_.Then([](QDialog* d) { Click(d, kIdOk); });
  script_.Then([this](QDialog* d) {
    // A path that is no directory gives a message and leaves the dialog open, so this same step
    // goes on to cancel it; a second step would wait for a dialog that does not come.
    SetText(d, 5005, dir_.path("no/such"));
    Click(d, kIdOk);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "?No such directory - " + dir_.path("no/such"));
    Click(d, kIdCancel);
  });
  EXPECT_EQ(Extract(context_, kExtractSelected).outcome, ExtractOutcome::kCancelled);
  EXPECT_TRUE(OutFiles().isEmpty());
  EXPECT_TRUE(launched_.empty());
}

TEST_F(ExtractUiTest, ExternalSourceMissing) {
  PendingDocument p;
  p.external = true;
  Add("vol/LETTERS/MEMO.TXT", "x", p);
  // A real directory, so the dialog accepts it. The failure comes later, when LETTERS/MEMO.TXT is
  // looked for beneath it.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_.path("other"))));
  // Turned on so that the empty launched_ at the end shows that the failure itself prevents the
  // start.
  context_.wSettings |= settings::kLaunch;
  script_.Then([](QDialog* d) { Click(d, kIdOk); });
  script_.Then([this](QDialog* d) {
    SetText(d, 5005, dir_.path("other"));  // the wrong volume
    Click(d, kIdOk);
  });
  EXPECT_EQ(Extract(context_, kExtractSelected).outcome, ExtractOutcome::kFailed);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text,
            "Failed to open EXTERNAL file - " + dir_.path("other/LETTERS/MEMO.TXT"));
  EXPECT_EQ(messages_[0].icon, MessageIcon::kStop);
  EXPECT_TRUE(OutFiles().isEmpty());
  EXPECT_TRUE(launched_.empty());
}

// What the desktop would run is extracted but not started: judged by the
// name and by the content, so a folder cannot pass a program off as a
// letter. A program the user named in [Extensions] still starts.
TEST_F(ExtractUiTest, ProgramsAreExtractedButNotStarted) {
  // One stored file and whether extracting it should lead to a start. The bytes carry explicit
  // lengths where they contain zeros.
  struct Case {
    const char* stored;  // the name it is stored and extracted under
    std::string bytes;
    bool started;
  } cases[] = {
      {"LETTER.TXT", "Dear Ann,\n", true},
      {"REPORT.PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", true},
      {"RUN.SH", "echo hello\n", false},
      {"START.DESKTOP", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", false},
      {"NOTE.TXT", "#!/bin/sh\nrm -rf ~\n", false},  // a script that says it is a letter
      {"PROG.BIN",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0",
                   8) +
           std::string(56, '\0'),
       false},
      {"TOOL.JAR", "PK\x03\x04", false},
      {"SETUP.EXE", "MZ\x90\0", false},
  };
  context_.wSettings |= settings::kLaunch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    messages_.clear();
    launched_.clear();
    // Each case gets a new folder, so its document is record 0, the one selected. The old Folder
    // is released before its file is removed, and context_.folder must then be pointed at the new
    // one.
    folder_.reset();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dir_.path("F.ORV"))));
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_).ok());
    context_.folder = folder_.get();
    Add(c.stored, c.bytes);
    ExtractResult r = Extract(context_, kExtractAtOnce);
    ASSERT_EQ(r.outcome, ExtractOutcome::kWritten);
    // Refusing to start a program does not change the extraction: the bytes are written whole in
    // both kinds of case.
    EXPECT_EQ(ReadFile(r.output), c.bytes);
    EXPECT_EQ(launched_.size(), c.started ? 1u : 0u);
    if (c.started) {
      EXPECT_TRUE(messages_.empty());
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_TRUE(messages_[0].text.starts_with("Not started - " + r.output + " is a program"))
          << messages_[0].text;
    }
    QFile::remove(QString::fromStdString(r.output));
  }
  // The user's own program for the extension is the user's choice.
  ProfileStore profile(dir_.Write("orv.ini", "[Extensions]\nSH=/usr/bin/editor\n"));
  context_.extensions = ProfileExtensions(profile);
  Add("EDIT.SH", "echo hello\n");
  launched_.clear();
  messages_.clear();
  // Selects the document just added. The folder still holds SETUP.EXE from the last case, so there
  // are 2 documents and EDIT.SH is record 1.
  context_.iSelectedRecord = static_cast<int>(folder_->docs().size()) - 1;
  ASSERT_EQ(Extract(context_, kExtractAtOnce).outcome, ExtractOutcome::kWritten);
  ASSERT_EQ(launched_.size(), 1u);
  EXPECT_EQ(launched_[0].program, "/usr/bin/editor");
  EXPECT_TRUE(messages_.empty());
}

// A real program, named by the profile's [Extensions] entry, started for
// the extracted file: the name arrives as one argument, and no shell ever
// reads it.
TEST_F(ExtractUiTest, LaunchPassesTheNameAsOneArgument) {
  // Writes the number of arguments and then each one in brackets, to a file beside the script. It
  // is built as args.part and renamed at the end, so the wait below cannot find args half written.
  std::string script =
      dir_.Write("record-args",
                 "#!/bin/sh\n"
                 "out=\"$(dirname \"$0\")/args\"\n"
                 "printf '%s\\n' \"$#\" > \"$out.part\"\n"
                 "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.part\"; done\n"
                 "mv \"$out.part\" \"$out\"\n");
  // The script is started as a program in its own right, so it needs execute permission.
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  Add("LETTER.TXT", "bytes");
  context_.launch = nullptr;  // the real launcher
  context_.wSettings |= settings::kLaunch;
  ProfileStore profile(
      dir_.Write("orv.ini", "[ORV]\nSETTINGS=0\n[Extensions]\nTXT=" + script + " %1 ^.txt\n"));
  context_.extensions = ProfileExtensions(profile);
  // A legal file name that a shell would split at the spaces and semicolons, and whose touch
  // commands it would run.
  const std::string odd = Out("a \"b\" c; touch PWNED; 'd' $(touch PWNED2).txt");
  script_.Then([&](QDialog* d) {
    SetText(d, 909, odd);
    Click(d, kIdOk);
  });
  QString cwd = QDir::currentPath();
  // Relative names created by a started program land in the current directory. With that set to
  // out, a PWNED file would show up in OutFiles() at the end.
  QDir::setCurrent(QString::fromStdString(dir_.path("out")));
  ExtractResult r = Extract(context_, kExtractSelected);
  ASSERT_EQ(r.outcome, ExtractOutcome::kWritten);

  // The program runs on its own; wait (boundedly) for what it wrote.
  QDeadlineTimer deadline(20000);
  // Extract returns without waiting for the program, so the test polls for its file for up to 20
  // seconds and keeps Qt's events running meanwhile.
  while (!FileExists(dir_.path("args")) && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  QDir::setCurrent(cwd);
  // A count of 1 and the whole path in one pair of brackets: spaces and quotes neither split nor
  // altered it.
  EXPECT_EQ(ReadFile(dir_.path("args")), "1\n[" + odd + "]\n");
  // Only the extracted file itself, by the part of its path after the last slash; a file made by
  // either touch would be a second entry.
  EXPECT_EQ(OutFiles(), QStringList{QString::fromStdString(odd.substr(odd.rfind('/') + 1))});
}

}  // namespace
}  // namespace orv::ui
