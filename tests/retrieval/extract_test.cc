// Extraction without a window: names, the launch plan, exclusive creation,
// the copies and their clean-up, and documents on an external volume.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "foundation/selection.h"
#include "retrieval/extract.h"
#include "retrieval/extract_copy.h"
#include "retrieval/extract_volume.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;

// All other fields keep their defaults, so a document made here has no content or size set by the
// test.
DOC WithStoredName(const std::string& stored) {
  DOC doc;
  doc.cOldFileName = stored;
  return doc;
}

// A base that fills its eight places is cut by position: LONGFILENAME gives LONGFILE and NAM, and
// the last E is lost. Otherwise the first blank ends the base and the next word is the extension,
// hence MY.FILE. The cuts count bytes but respect UTF-8: in the first Japanese name the eighth
// byte falls inside the third character, so the base ends after six bytes, the third character
// becomes the extension and the fourth is dropped.
TEST(DisplayNameTest, RebuildsNameExtFromStoredName) {
  struct Case {
    const char* stored;
    const char* display;
  } cases[] = {
      {"LETTER  TXT ", "LETTER.TXT"},
      {"LETTER01DOC ", "LETTER01.DOC"},
      {"README      ", "README."},
      {"A       B   ", "A.B"},
      {"LONGFILENAME", "LONGFILE.NAM"},  // the base filled all 8 and ran on
      {"MY FILE TXT ", "MY.FILE"},       // a blank in the base ends the word
      {"            ", "."},
      {"a/b     c   ", "a_b.c"},  // never more than one path component
      // No character of an older folder's name is split.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\x89\x8B", "\xE6\x97\xA5\xE6\x9C\xAC.\xE3\x81\xAE"},
      {"\xE6\x97\xA5\xE6\x9C\xAC  txt ", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {"ab\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x", "ab\xC3\xA9\xC3\xA9\xC3\xA9.\xC3\xA9x"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayName(c.stored), c.display) << c.stored;
}

// A slash is put between directory and name only where one is needed: none is doubled after the
// root, and an empty directory adds none, which keeps the name relative.
TEST(DisplayNameTest, DefaultOutputNameJoinsTheDirectory) {
  DOC doc = WithStoredName("LETTER  TXT ");
  EXPECT_EQ(DefaultOutputName("/home/ann/letters", doc), "/home/ann/letters/LETTER.TXT");
  EXPECT_EQ(DefaultOutputName("/", doc), "/LETTER.TXT");
  EXPECT_EQ(DefaultOutputName("", doc), "LETTER.TXT");  // the current directory
  // A Windows-1252 name is proposed as UTF-8, with the dialog or without.
  EXPECT_EQ(DefaultOutputName("/tmp", WithStoredName("M\xFCLLER  TXT ")), "/tmp/M\xC3\xBCLLER.TXT");
}

// An index of -1 stands for no selection and falls back to the first document, but only if there
// is one. An index equal to the count is already past the end and gives nothing.
TEST(SelectedDocumentTest, CountsFromTheFirst) {
  DocList three(3);
  EXPECT_EQ(SelectedDocument(-1, three.size()), 0u);
  EXPECT_EQ(SelectedDocument(0, three.size()), 0u);
  EXPECT_EQ(SelectedDocument(2, three.size()), 2u);
  EXPECT_EQ(SelectedDocument(3, three.size()), std::nullopt);
  EXPECT_EQ(SelectedDocument(-1, 0), std::nullopt);
}

// The extension runs from the first dot of the last path component to a blank or the end, so
// MEMO.TXT.DOC asks for "TXT.DOC". A missing key leaves the file to the desktop, while a key with
// an empty or blank value means that nothing is started. Only the first word of a value becomes
// the program; leading blanks are skipped.
TEST(LaunchPlanTest, ProgramDesktopOrNothing) {
  ExtensionLookup profile = [](const std::string& ext) -> std::optional<std::string> {
    if (ext == "DOC") return "/opt/wp/wp ^.doc";
    if (ext == "TXT") return "  /usr/bin/editor  --new";
    if (ext == "NUL") return "   ";
    if (ext == "OFF") return "";
    return std::nullopt;
  };
  using K = LaunchPlan::Kind;
  struct Case {
    const char* output;
    K kind;
    const char* program;
  } cases[] = {
      {"/home/ann/MEMO.DOC", K::kProgram, "/opt/wp/wp"},
      {"/home/ann/MEMO.TXT", K::kProgram, "/usr/bin/editor"},
      {"/home/ann/memo.DOC copy", K::kProgram, "/opt/wp/wp"},  // up to the blank
      {"/home/ann/MEMO.ODT", K::kDesktop, ""},                 // no key
      {"/home/ann/MEMO.NUL", K::kNothing, ""},                 // a value without a word
      {"/home/ann/MEMO.OFF", K::kNothing, ""},                 // an empty value
      {"/home/ann/README.", K::kDesktop, ""},                  // empty extension, no key
      {"/home/ann/MEMO.TXT.DOC", K::kDesktop, ""},             // "TXT.DOC" has no key
      {"/home/my.dir/README", K::kNothing, ""},  // the directory's dot is not looked at
  };
  for (const Case& c : cases) {
    LaunchPlan plan = PlanLaunch(c.output, profile);
    EXPECT_EQ(plan.kind, c.kind) << c.output;
    EXPECT_EQ(plan.program, c.program) << c.output;
    // The file is compared only where something will open it. The outputs in the table are
    // absolute already, so they must come through unchanged.
    if (c.kind != K::kNothing) {
      EXPECT_EQ(plan.file, c.output);
    }
  }
}

// An absolute path starts with a slash, so a name such as -rf.TXT cannot be taken for an option by
// the program that opens it. A null lookup behaves like one that has no keys.
TEST(LaunchPlanTest, RelativeNameBecomesAbsolute) {
  LaunchPlan plan = PlanLaunch("-rf.TXT", nullptr);
  EXPECT_EQ(plan.kind, LaunchPlan::Kind::kDesktop);
  EXPECT_EQ(plan.file, QDir::currentPath().toStdString() + "/-rf.TXT");
}

// A folder in a temporary directory, with documents added through the store.
class ExtractFixture : public ::testing::Test {
 protected:
  // The folder learns from this lookup which volume a source lies on. Without an answer for paths
  // below the volume's root, AddExternal would have no label to record.
  void SetUp() override {
    options_.volumes = [this](const std::string& dir) -> std::optional<VolumeInfo> {
      if (dir.rfind(volume_root(), 0) != 0) return std::nullopt;
      return VolumeInfo{"ARCHIVE1", volume_root()};
    };
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(volume_root() + "/LETTERS")));
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_, options_).ok());
  }

  std::string volume_root() const { return dir_.path("vol"); }

  // The reference points into the folder's own list, which may move its elements when it grows.
  // The tests therefore copy the result into a DOC of their own.
  const DOC& Add(const std::string& name, const std::string& bytes) {
    PendingDocument p;
    p.path = dir_.Write(name, bytes);
    EXPECT_TRUE(folder_->AddDocument(p).ok());
    return folder_->docs().back();
  }

  // The path is relative to the volume's root, and its directory has to be LETTERS or another that
  // exists by then.
  const DOC& AddExternal(const std::string& relative, const std::string& bytes) {
    PendingDocument p;
    p.path = dir_.Write("vol/" + relative, bytes);
    p.external = true;
    Status s = folder_->AddDocument(p);
    EXPECT_TRUE(s.ok()) << s.message();
    return folder_->docs().back();
  }

  // Members are destroyed in reverse order, so the folder goes before the directory that holds its
  // file.
  TempDir dir_;
  FolderOptions options_;
  std::unique_ptr<Folder> folder_;
};

using WriteStoredTest = ExtractFixture;

TEST_F(WriteStoredTest, RoundTripIsByteExact) {
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // The 0x1A bytes inside must not be taken for the end of the document.
  std::string binary("A\x1A\0B\x1A\x1A\0\xFF\r\n", 10);
  std::string big(5 << 20, '\0');
  // In every 2048 bytes this gives each byte value eight times, so 0x1A and zero turn up all
  // through the 5 MiB.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  const std::pair<const char*, std::string> cases[] = {
      {"EMPTY.TXT", ""}, {"ONE.TXT", "x"}, {"BIN.DAT", binary}, {"BIG.DAT", big}};
  for (const auto& [name, bytes] : cases) {
    DOC doc = Add(name, bytes);
    std::string output = dir_.path(std::string("out-") + name);
    std::unique_ptr<OutputFile> out;
    ASSERT_TRUE(OutputFile::Create(output, &out).ok());
    Status s = WriteStoredDocument(*folder_, doc, out.get());
    ASSERT_TRUE(s.ok()) << s.message();
    // The test never commits by itself. If WriteStoredDocument had not done so, destroying the
    // object here would delete the file and the comparison below would fail.
    out.reset();                                 // a committed file stays
    EXPECT_EQ(ReadFile(output), bytes) << name;  // and not the 0x1A behind it
  }
}

// The document is 2 MiB and the limit 1 MiB, so the write fails after part of the output is on
// disk. That part must be gone afterwards, and the message must say so.
TEST_F(WriteStoredTest, FullDiskRemovesThePartialFile) {
  DOC doc = Add("BIG.DAT", std::string(2 << 20, 'b'));
  std::string output = dir_.path("out.dat");
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(OutputFile::Create(output, &out).ok());

  // A file size limit fails the write past 1 MiB as a full disk would.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Only the soft limit is lowered. A lowered hard limit could not be raised again without
  // privileges.
  small.rlim_cur = 1 << 20;
  // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG instead.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status s = WriteStoredDocument(*folder_, doc, out.get());
  // The limit holds for the whole process, so it is lifted before the checks, which may write
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(),
            "?Extract Failed for file - " + output + " (File too large); the file was removed.");
  EXPECT_FALSE(FileExists(output));
}

// The cut leaves ten of the document's 1000 bytes. The folder was opened before it, so the record
// in memory still promises the full length, and the shortage shows only while copying. The message
// counts documents from 1.
TEST_F(WriteStoredTest, FolderCutShortRemovesTheFile) {
  DOC doc = Add("LETTER.TXT", std::string(1000, 'x'));
  ASSERT_EQ(::truncate(dir_.path("F.ORV").c_str(), doc.lpPointer + 10), 0);
  std::string output = dir_.path("out.txt");
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(OutputFile::Create(output, &out).ok());
  Status s = WriteStoredDocument(*folder_, doc, out.get());
  EXPECT_EQ(s.message(), "?Extract Failed for file - " + output +
                             " (the folder ends before document 1 does); the file was removed.");
  EXPECT_FALSE(FileExists(output));
}

// A file, a directory and a link to nowhere all count as names already taken, and a missing parent
// directory is an I/O error instead. In each case no object is handed out, so nothing exists that
// could later remove the file standing there.
TEST(OutputFileTest, NeverOpensAnExistingName) {
  TempDir dir;
  std::string existing = dir.Write("LETTER.TXT", "keep me");
  std::string link = dir.path("link.txt");
  ASSERT_EQ(::symlink(dir.path("nowhere").c_str(), link.c_str()), 0);
  struct Case {
    std::string path;
    Status::Code code;
    std::string message;
  } cases[] = {
      {existing, Status::Code::kAlreadyExists, "?Open Failed, File already exits - " + existing},
      {dir.path(), Status::Code::kAlreadyExists,
       "?Open Failed, File already exits - " + dir.path()},
      {link, Status::Code::kAlreadyExists, "?Open Failed, File already exits - " + link},
      {dir.path("no/such/dir.txt"), Status::Code::kIOError,
       "?Open Failed for file - " + dir.path("no/such/dir.txt")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<OutputFile> out;
    Status s = OutputFile::Create(c.path, &out);
    EXPECT_EQ(s.code(), c.code) << c.path;
    EXPECT_EQ(s.message(), c.message);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(ReadFile(existing), "keep me");
  EXPECT_FALSE(FileExists(dir.path("nowhere")));  // the link was not followed
}

TEST(OutputFileTest, NoFileHandleLeft) {
  TempDir dir;
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit none = old;
  // With a soft limit of 0 no new descriptor can be opened, while those already open keep working.
  // The limit is put back before the message is checked, so that the rest of the run can open
  // files again.
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  std::unique_ptr<OutputFile> out;
  Status s = OutputFile::Create(dir.path("x.txt"), &out);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(s.message(), "?Open Failed, Too Many open files");
}

// An output file is deleted on destruction unless it was committed. Removal must check that the
// name still leads to the file that was created: here that one has been moved away, and a
// stranger's file under the old name has to survive.
TEST(OutputFileTest, UncommittedFileGoesOnlyIfStillOurs) {
  TempDir dir;
  std::string path = dir.path("x.txt");
  {
    std::unique_ptr<OutputFile> out;
    ASSERT_TRUE(OutputFile::Create(path, &out).ok());
  }
  EXPECT_FALSE(FileExists(path));  // dropped without Commit

  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(OutputFile::Create(path, &out).ok());
  ASSERT_EQ(::rename(path.c_str(), dir.path("moved.txt").c_str()), 0);
  dir.Write("x.txt", "someone else's");
  out->Remove();
  EXPECT_EQ(ReadFile(path), "someone else's");
}

using ExternalTest = ExtractFixture;

// A volume record is the label, a backslash, then the directory with a backslash after each part.
// The source path is the mount directory, that directory with slashes, and the document's display
// name. An empty directory part means the volume's root, and a slash at the end of the mount
// directory is not doubled.
TEST_F(ExternalTest, RecordAndSourcePath) {
  DOC doc = AddExternal("LETTERS/MEMO.TXT", "on the volume");
  std::string record;
  ASSERT_TRUE(ReadVolumeRecord(*folder_, doc, &record).ok());
  EXPECT_EQ(record, "ARCHIVE1\\LETTERS\\");
  EXPECT_EQ(RecordLabel(record), "ARCHIVE1");

  struct Case {
    const char* mount;
    const char* record;
    const char* path;
  } cases[] = {
      {"/media/a", "ARCHIVE1\\LETTERS\\", "/media/a/LETTERS/MEMO.TXT"},
      {"/media/a/", "ARCHIVE1\\LETTERS\\2024\\", "/media/a/LETTERS/2024/MEMO.TXT"},
      {"/media/a", "ARCHIVE1\\\\", "/media/a/MEMO.TXT"},  // the volume's root
      {"/", "ARCHIVE1\\X\\", "/X/MEMO.TXT"},
      {"/media/a", "ARCHIVE1", "/media/a/MEMO.TXT"},  // no directory at all
  };
  for (const Case& c : cases) {
    std::string path;
    // Success does not mean that the file exists; that shows only when WriteExternalDocument opens
    // it.
    EXPECT_TRUE(ExternalSourcePath(c.mount, c.record, doc, &path).ok());
    EXPECT_EQ(path, c.path) << c.record;
  }
}

// The record comes from the folder file, so its directory is checked before it is joined to the
// mount directory. Any ".." is refused, also behind a real directory or between forward slashes,
// and so is a lone ".". The failure reads like that of a file that cannot be opened.
TEST_F(ExternalTest, DirectoryMayNotLeaveTheVolume) {
  DOC doc = WithStoredName("SHADOW      ");
  for (const char* record : {"V\\..\\etc\\", "V\\a\\..\\..\\", "V\\a/../../x\\", "V\\.\\"}) {
    std::string path;
    Status s = ExternalSourcePath("/media/a", record, doc, &path);
    EXPECT_EQ(s.code(), Status::Code::kNotFound) << record;
    EXPECT_EQ(s.message(), "Failed to open EXTERNAL file - " + path);
  }
}

TEST_F(ExternalTest, LongNameFoundByItsStoredName) {
  // The stored name is too short for this file's name, so the display name does not lead to it.
  // The directory is searched for a file whose own name shortens to the same stored name.
  DOC doc = AddExternal("LETTERS/Long letter name.txt", "long");
  dir_.Write("vol/LETTERS/Other.txt", "other");
  std::string path;
  ASSERT_TRUE(ExternalSourcePath(volume_root(), "ARCHIVE1\\LETTERS\\", doc, &path).ok());
  EXPECT_EQ(path, volume_root() + "/LETTERS/Long letter name.txt");

  // Two files that share the stored name: neither is guessed.
  dir_.Write("vol/LETTERS/Long letter nameX.txt", "twin");
  // The twin has the same stored name and also the same four bytes of length, so nothing tells the
  // two apart. The result falls back to the display name, under which no file exists, and a later
  // copy fails instead of taking the wrong one.
  ASSERT_TRUE(ExternalSourcePath(volume_root(), "ARCHIVE1\\LETTERS\\", doc, &path).ok());
  EXPECT_EQ(path, volume_root() + "/LETTERS/" + DisplayName(doc.cOldFileName));

  // A record of an older folder, whose long base ran into the extension's
  // place, still finds its file.
  doc.cOldFileName = "CORRESPONDEN";
  // The content is four bytes long on purpose: the document was added with the four bytes of
  // "long", and a file of another size would not be accepted.
  dir_.Write("vol/LETTERS/CORRESPONDENCE.DOC", "old!");
  ASSERT_TRUE(ExternalSourcePath(volume_root(), "ARCHIVE1\\LETTERS\\", doc, &path).ok());
  EXPECT_EQ(path, volume_root() + "/LETTERS/CORRESPONDENCE.DOC");
}

// The file was renamed and another of the same stored name stands beside
// it: extraction fails rather than copy the other one.
TEST_F(ExternalTest, AFileOfTheSameStoredNameButAnotherSizeIsNotTaken) {
  // The size recorded here, 1234 bytes, is what tells the files apart once the original is gone;
  // the April file has the same stored name but only 14 bytes.
  DOC doc = AddExternal("LETTERS/Invoice_March.pdf", std::string(1234, 'm'));
  ASSERT_EQ(::unlink((volume_root() + "/LETTERS/Invoice_March.pdf").c_str()), 0);
  dir_.Write("vol/LETTERS/Invoice_April.pdf", "April invoice!");
  std::string path;
  ASSERT_TRUE(ExternalSourcePath(volume_root(), "ARCHIVE1\\LETTERS\\", doc, &path).ok());
  EXPECT_EQ(path, volume_root() + "/LETTERS/" + DisplayName(doc.cOldFileName));
  std::string copied = dir_.path("OUT.PDF");
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(OutputFile::Create(copied, &out).ok());
  // The path above was returned with success but names no file, so the refusal comes at this step.
  EXPECT_FALSE(WriteExternalDocument(path, out.get()).ok());

  // Renamed to a name of the same stored name, its size unchanged: found.
  dir_.Write("vol/LETTERS/Invoice_Marc2.pdf", std::string(1234, 'm'));
  // With the April file gone, the renamed one is the only candidate left, and its 1234 bytes match
  // the record.
  ASSERT_EQ(::unlink((volume_root() + "/LETTERS/Invoice_April.pdf").c_str()), 0);
  ASSERT_TRUE(ExternalSourcePath(volume_root(), "ARCHIVE1\\LETTERS\\", doc, &path).ok());
  EXPECT_EQ(path, volume_root() + "/LETTERS/Invoice_Marc2.pdf");
}

// This goes the whole way of an external extraction: the record is read from the folder, turned
// into a source path below the mount directory, and the file there is copied.
TEST_F(ExternalTest, CopiesFromTheMountDirectory) {
  // The 17 bytes take in the literal's own closing zero, so the copy has to keep a zero byte at
  // its very end as well as the one in the middle.
  std::string bytes("external\0\x1A bytes", 17);
  DOC doc = AddExternal("LETTERS/MEMO.TXT", bytes);
  std::string record, source;
  ASSERT_TRUE(ReadVolumeRecord(*folder_, doc, &record).ok());
  ASSERT_TRUE(ExternalSourcePath(volume_root(), record, doc, &source).ok());
  std::string output = dir_.path("MEMO.TXT");
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(OutputFile::Create(output, &out).ok());
  ASSERT_TRUE(WriteExternalDocument(source, out.get()).ok());
  EXPECT_EQ(ReadFile(output), bytes);
}

TEST_F(ExternalTest, SourceThatCannotBeOpenedRemovesTheOutput) {
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The source
  // must be refused without waiting, or the test would hang.
  ASSERT_EQ(::mkfifo(dir_.path("vol/LETTERS/FIFO.TXT").c_str(), 0600), 0);
  for (const std::string& source : {dir_.path("vol/LETTERS/GONE.TXT"), dir_.path("vol/LETTERS"),
                                    dir_.path("vol/LETTERS/FIFO.TXT")}) {
    std::string output = dir_.path("out.txt");
    std::unique_ptr<OutputFile> out;
    // Every round uses the same output name, so this succeeds only because the failure before it
    // removed its file.
    ASSERT_TRUE(OutputFile::Create(output, &out).ok());
    Status s = WriteExternalDocument(source, out.get());
    EXPECT_EQ(s.code(), Status::Code::kNotFound);
    EXPECT_EQ(s.message(), "Failed to open EXTERNAL file - " + source);
    EXPECT_FALSE(FileExists(output)) << source;
  }
}

// An empty name, a plain file and a missing path get the same message, with the name as given at
// its end; for the empty one it stops after the dash and blank.
TEST(MountDirectoryTest, MustBeAnExistingDirectory) {
  TempDir dir;
  std::string file = dir.Write("file", "");
  EXPECT_TRUE(CheckMountDirectory(dir.path()).ok());
  for (const std::string& bad : {std::string(), file, dir.path("none")})
    EXPECT_EQ(CheckMountDirectory(bad).message(), "?No such directory - " + bad);
}

}  // namespace
}  // namespace orv
