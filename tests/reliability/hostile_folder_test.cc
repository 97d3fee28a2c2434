// Folders made to break the program, each fault with the few bytes that
// showed it: nothing crashes, nothing is reported added that is not in the
// folder, and nothing outside a document's own bytes is read or written.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <utility>

#include "reliability/child_process.h"
#include "retrieval/extract_volume.h"
#include "retrieval/view_document.h"
#include "store/chain.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "store/folder_lock.h"
#include "support/faulty_io.h"
#include "support/orvtool_run.h"
#include "support/temp_files.h"
#include "base/unique_fd.h"

namespace orv {
namespace {

using test::Le16;
using test::ReadFile;
using test::RunOrvtool;
using test::TempDir;

FolderOptions OnVolume(const TempDir& dir, const std::string& label = "ARCHIVE1") {
  FolderOptions options;
  options.volumes = [&dir, label](const std::string&) -> std::optional<VolumeInfo> {
    return VolumeInfo{label, dir.path()};
  };
  return options;
}

// A folder of one external document whose record is the last thing in the
// file: "ARCHIVE1\\" at 16644, NUL at 16654, 0x1A at 16655.
std::string ExternalFolder(const TempDir& dir) {
  std::unique_ptr<Folder> folder;
  EXPECT_TRUE(Folder::Create(dir.path("F.ORV"), &folder, OnVolume(dir)).ok());
  EXPECT_TRUE(folder->AddDocument({.path = dir.Write("M.TXT", "m"), .external = true}).ok());
  return dir.path("F.ORV");
}

// A volume record without its end bytes, or far too long, ends at the end
// of the file or at the one bound; the viewer and extraction read the same.
// A folder at `path` of the documents D<first> to D<last>, each "doc N";
// its list.
DocList FolderOfLetters(const TempDir& dir, const std::string& path, int first, int last) {
  std::unique_ptr<Folder> folder;
  EXPECT_TRUE(Folder::Create(path, &folder).ok());
  if (!folder) return {};
  std::vector<PendingDocument> docs;
  for (int i = first; i <= last; ++i)
    docs.push_back({.path = dir.Write("D" + std::to_string(i), "doc " + std::to_string(i))});
  std::vector<Status> results;
  EXPECT_TRUE(folder->AddDocuments(docs, &results).ok());
  return folder->docs();
}

// `check` names the damage by `line` (and exits 1) and an addition is
// refused, pointing to salvage, with the file left as `before`.
void ExpectDamageRefusesAdditions(const TempDir& dir, const std::string& path,
                                  const std::string& line, const std::string& before) {
  auto check = RunOrvtool({"check", path});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find(line), std::string::npos) << check.out;
  auto add = RunOrvtool({"add", path, dir.Write("NEW.TXT", "new")});
  EXPECT_EQ(add.status, 1);
  EXPECT_NE(add.err.find("orvtool salvage"), std::string::npos) << add.err;
  EXPECT_EQ(ReadFile(path), before);  // not even the tail is cut
}

TEST(HostileFolderTest, VolumeRecordWithoutEndBytes) {
  const struct {
    const char* name;
    std::string tail;  // what replaces NUL and 0x1A
    std::size_t shown;
  } cases[] = {
      {"cut at the end", "", 10},
      {"very long", std::string(9000, 'A'), kMaxVolumeRecord},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = ExternalFolder(dir);
    std::string bytes = ReadFile(path);
    dir.Write("F.ORV", bytes.substr(0, bytes.size() - 2) + c.tail);
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Open(path, &folder).ok()) << c.name;
    ViewLines lines;
    ASSERT_TRUE(
        ViewDocumentLines(*folder, folder->docs()[0], {56, 56}, CountCharacters, &lines).ok());
    std::string record;
    ASSERT_TRUE(ReadVolumeRecord(*folder, folder->docs()[0], &record).ok());
    EXPECT_EQ(record.size(), c.shown) << c.name;
    EXPECT_EQ(record.substr(0, 10), "ARCHIVE1\\\\") << c.name;
  }
}

// The disk dies at any byte of a batch and nothing can be undone: each
// document reported added is in the folder, each reported failed is not.
TEST(HostileFolderTest, ReportsSayWhatTheFolderHolds) {
  TempDir dir;
  std::vector<PendingDocument> batch = {{.path = dir.Write("A", "alpha")},
                                        {.path = dir.Write("B", "beta")}};
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("F.ORV"), &folder).ok());
  folder.reset();
  const std::string fresh = ReadFile(dir.path("F.ORV"));
  test::Faults count{.real_sync = false};
  for (std::int64_t stop = 0;; ++stop) {
    dir.Write("F.ORV", fresh);
    test::Faults faults{.stop_after_bytes = stop, .real_sync = false};
    ASSERT_TRUE(
        Folder::Open(dir.path("F.ORV"), &folder, {.wrap_io = test::WrapWithFaults(&faults)}).ok());
    std::vector<Status> results;
    folder->AddDocuments(batch, &results);
    folder.reset();
    ASSERT_TRUE(Folder::Open(dir.path("F.ORV"), &folder).ok()) << stop;
    std::size_t reported = 0;
    for (const Status& r : results) reported += r.ok();
    ASSERT_EQ(folder->docs().size(), reported) << "stopped at byte " << stop;
    folder.reset();
    if (!faults.dead) break;  // the whole batch went through
  }
}

// The FileIo of a folder that runs `first` at its first write.
class AtFirstWrite final : public FileIo {
 public:
  AtFirstWrite(std::unique_ptr<FileIo> inner, std::function<void()> first)
      : inner_(std::move(inner)), first_(std::move(first)) {}
  Status ReadAt(std::uint64_t o, Bytes d, std::size_t* g) override {
    return inner_->ReadAt(o, d, g);
  }
  Status WriteAt(std::uint64_t o, ConstBytes s) override {
    if (first_) std::exchange(first_, nullptr)();
    return inner_->WriteAt(o, s);
  }
  Status Sync() override { return inner_->Sync(); }
  Status Size(std::uint64_t* s) override { return inner_->Size(s); }
  Status Truncate(std::uint64_t s) override { return inner_->Truncate(s); }
  int fd() const override { return inner_->fd(); }

 private:
  std::unique_ptr<FileIo> inner_;
  std::function<void()> first_;
};

auto WrapAtFirstWrite(std::function<void()> first) {
  return [first](std::unique_ptr<FileIo> io) -> std::unique_ptr<FileIo> {
    return std::make_unique<AtFirstWrite>(std::move(io), first);
  };
}

// The batch's second file is swapped for a link to the folder once the
// first is being written: the copy must not read the folder.
TEST(HostileFolderTest, SourceSwappedForTheFolderIsNotCopied) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(path, &folder).ok());
  folder.reset();
  const std::string before = ReadFile(path);
  std::vector<PendingDocument> batch = {{.path = dir.Write("A", "a")},
                                        {.path = dir.Write("B", "b")}};
  FolderOptions options;
  options.wrap_io = WrapAtFirstWrite([&] {
    std::filesystem::remove(dir.path("B"));
    std::filesystem::create_symlink(path, dir.path("B"));
  });
  ASSERT_TRUE(Folder::Open(path, &folder, options).ok());
  std::vector<Status> results;
  Status s = folder->AddDocuments(batch, &results);
  EXPECT_EQ(s.message(), "?A folder cannot be added to itself - " + dir.path("B"));
  folder.reset();
  EXPECT_EQ(ReadFile(path), before);
}

// A directory on the volume that is a link to a place off it.
TEST(HostileFolderTest, VolumeLinkLeadingOffTheVolumeIsRefused) {
  TempDir dir;
  std::filesystem::create_directories(dir.path("vol"));
  std::filesystem::create_directories(dir.path("secret"));
  dir.Write("secret/MEMO.TXT", "not on the volume");
  std::filesystem::create_directory_symlink(dir.path("secret"), dir.path("vol/LETTERS"));
  DOC doc;
  doc.cOldFileName = "MEMO    TXT ";
  std::string path;
  Status s = ExternalSourcePath(dir.path("vol"), "ARCHIVE1\\LETTERS\\", doc, &path);
  EXPECT_EQ(s.message(), "?No such directory - " + dir.path("vol/LETTERS"));
  // A link that stays on the volume is followed.
  std::filesystem::create_directories(dir.path("vol/REAL"));
  dir.Write("vol/REAL/MEMO.TXT", "on the volume");
  std::filesystem::create_directory_symlink(dir.path("vol/REAL"), dir.path("vol/NEAR"));
  EXPECT_TRUE(ExternalSourcePath(dir.path("vol"), "ARCHIVE1\\NEAR\\", doc, &path).ok());
}

// Control characters of index fields, judged after decoding, reach no
// terminal: orvtool prints one line per document and no control byte.
TEST(HostileFolderTest, ControlCharactersInIndexFieldsShowAsQuestionMarks) {
  const struct {
    std::string stored;
    std::string shown;
  } fields[] = {
      {"a\x1b]0;title\x07z", "a?]0;title?z"},  // C0: escape sequences
      {"two\nlines", "two?lines"},
      {"\xc2\x9b"
       "2J ok \xc3\xa9",
       "?2J ok \xc3\xa9"},          // UTF-8: C1 U+009B, then é
      {"\x9b\x81 cp", "\x9b? cp"},  // Windows-1252: 0x9B is a letter, 0x81 a C1 control
      {"del\x7f", "del?"},
  };
  for (const auto& f : fields) {
    std::uint8_t entry[kEntrySize] = {};
    DOC doc;
    doc.iUDI = 1;
    doc.zsSubject = f.stored;
    EncodeEntry(doc, entry);
    DOC read;
    DecodeEntry(entry, &read);
    EXPECT_EQ(std::string(read.zsSubject), f.shown) << f.stored;
  }
  TempDir dir;
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("F.ORV"), &folder).ok());
  ASSERT_TRUE(
      folder
          ->AddDocument(
              {.path = dir.Write("X\nY", "x"), .to = "\x1b[2J", .subject = "forged\n1 line"})
          .ok());
  EXPECT_EQ(std::string(folder->docs()[0].zsTo), "?[2J");  // the window's list too
  folder.reset();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", dir.path("F.ORV")},
        std::vector<std::string>{"search", dir.path("F.ORV"), "forged"}}) {
    auto r = RunOrvtool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("X?Y"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("?[2J"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("forged?1 line"), std::string::npos) << r.out;
    for (char c : r.out) ASSERT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << r.out;
  }
  dir.Write("MAIL.TXT", "To: \x1b]2;x\x07\r\nSubject: s\r\n\r\n");
  auto r = RunOrvtool({"info", dir.path("MAIL.TXT")});
  EXPECT_NE(r.out.find("to=?]2;x?"), std::string::npos) << r.out;
}

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// The address space this process has mapped now, in bytes.
rlim_t MappedNow() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// In a child process: `setup`, then a limit of `margin` bytes more address
// space than the child has, then `body`, which returns the failure's
// message; the child compares it with `expected`.
int UnderMemoryLimit(rlim_t margin, const std::function<void()>& setup,
                     const std::function<std::string()>& body, const std::string& expected) {
  test::ChildProcess child([&](const auto&) {
    setup();
    rlimit limit{MappedNow() + margin, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    const std::string got = body();
    if (got != expected) std::fprintf(stderr, "under the limit: %s\n", got.c_str());
    return got == expected ? 0 : 1;
  });
  return child.Wait();
}

TEST(HostileFolderTest, OutOfMemoryIsReportedAndChangesNothing) {
  if (UnderSanitizer()) GTEST_SKIP() << "the sanitizer's shadow memory cannot live under a limit";
  TempDir dir;
  // Loading: a header that promises 65,535 documents in a sparse file big
  // enough to hold them asks for a list of several megabytes.
  std::string path = dir.path("BIG.ORV");
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
  }
  test::SetBytes(path, 13, Le16(65535));
  ASSERT_EQ(::truncate(path.c_str(), 64 << 20), 0);
  std::unique_ptr<Folder> folder;
  EXPECT_EQ(UnderMemoryLimit(
                2 << 20, [] {}, [&] { return Folder::Open(path, &folder).message(); },
                "?Global Allocate Failed"),
            0);
  // Adding: the folder is open, the addition's buffers do not fit.
  std::string small = dir.path("SMALL.ORV");
  ASSERT_TRUE(Folder::Create(small, &folder).ok());
  folder.reset();
  const std::string before = ReadFile(small);
  // A batch of 100,000 (refused in the end for its IDs) needs megabytes
  // while its files are looked at.
  std::vector<PendingDocument> batch;
  EXPECT_EQ(UnderMemoryLimit(
                64 << 10,
                [&] {
                  Folder::Open(small, &folder);
                  batch.assign(100000, PendingDocument{.path = dir.Write("D.TXT", "d")});
                },
                [&] {
                  std::vector<Status> results;
                  return folder->AddDocuments(batch, &results).message();
                },
                "AddDocument; Memory Allocation Failed."),
            0);
  EXPECT_EQ(ReadFile(small), before);
}

// "--" ends orvtool's options: a file named "--odd" is added.
TEST(HostileFolderTest, DoubleDashEndsTheOptions) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", dir.path("F.ORV")}).status, 0);
  dir.Write("--odd", "odd");
  auto r = RunOrvtool({"add", dir.path("F.ORV"), "--to", "T", "--", "--odd"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "added 1\n");
}

// What a killed addition leaves is a note for check (status 0), and the
// next addition cuts it off; a header run ahead of the entries is a note,
// and the next addition goes on from the entries and corrects it.
TEST(HostileFolderTest, NextAdditionMendsWhatACrashLeft) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(path, &folder).ok());
  ASSERT_TRUE(folder->AddDocument({.path = dir.Write("A", "alpha")}).ok());
  folder.reset();
  const std::string sound = ReadFile(path);
  dir.Write("F.ORV", sound + std::string(5000, 'x'));
  test::SetBytes(path, 13, Le16(9));
  auto r = RunOrvtool({"check", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "note: the header's last document ID is 9, the last document's 1: the next addition "
            "goes on from 2 and corrects the header\n"
            "note: 5000 bytes at 16650 behind the last document are referenced by no entry; the "
            "next addition reclaims them\n");
  r = RunOrvtool({"add", path, dir.Write("B", "beta")});
  EXPECT_EQ(r.out, "added 2\n");
  EXPECT_EQ(ReadFile(path).size(), sound.size() + 5);  // "beta" and its end byte
  r = RunOrvtool({"check", path});
  EXPECT_EQ(r.out, "ok\n");
  EXPECT_EQ(r.status, 0);
}

// The desktop program's hold on a folder (its shared presence lock) lets
// readers in and keeps orvtool add out; two desktop programs add in turn,
// each bringing its list up to date first; readers that run during
// additions always see whole ones.
TEST(HostileFolderTest, ReadersAndWritersBesideTheDesktopProgram) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  std::unique_ptr<Folder> first, second;
  ASSERT_TRUE(Folder::Create(path, &first, {.access = FolderAccess::kDesktop}).ok());
  // While `second` writes (after loading its list again), no reader gets in.
  bool reader_kept_out = false;
  FolderOptions probed{.access = FolderAccess::kDesktop};
  probed.wrap_io = WrapAtFirstWrite([&] {
    std::unique_ptr<Folder> reader;
    reader_kept_out =
        Folder::Open(path, &reader, {.access = FolderAccess::kRead, .lock_wait_ms = 0}).code() ==
        Status::Code::kBusy;
  });
  ASSERT_TRUE(Folder::Open(path, &second, probed).ok());
  ASSERT_TRUE(first->AddDocument({.path = dir.Write("A", "a")}).ok());
  ASSERT_TRUE(second->AddDocument({.path = dir.Write("B", "b")}).ok());
  EXPECT_EQ(second->reloads(), 1);
  EXPECT_TRUE(reader_kept_out);
  ASSERT_EQ(second->docs().size(), 2u);
  EXPECT_EQ(second->docs()[1].iUDI, 2);
  ASSERT_TRUE(first->AddDocument({.path = dir.Write("C", "c")}).ok());
  ASSERT_EQ(first->docs().size(), 3u);
  EXPECT_EQ(first->docs()[2].iUDI, 3);

  auto r = RunOrvtool({"list", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunOrvtool({"view", path, "2"}).out, "b\n");
  r = RunOrvtool({"add", path, dir.path("A")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "?Folder in use by another program - " + path + "\n");

  test::ChildProcess reader([&](const auto&) {
    for (int round = 0; round < 200; ++round) {
      std::unique_ptr<Folder> f;
      if (!Folder::Open(path, &f, {.access = FolderAccess::kRead}).ok()) return 1;
      for (std::size_t i = 0; i < f->docs().size(); ++i)
        if (f->docs()[i].iUDI != i + 1) return 2;
    }
    return 0;
  });
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE((i % 2 ? first : second)->AddDocument({.path = dir.path("A")}).ok()) << i;
  EXPECT_EQ(reader.Wait(), 0);
}

// A running desktop program holds the folder it opened: a listing works
// beside it, orvtool add is refused at once.
TEST(HostileFolderTest, ListingBesideARunningDesktopProgram) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  ASSERT_EQ(RunOrvtool({"new", path}).status, 0);
  ASSERT_EQ(RunOrvtool({"add", path, dir.Write("A", "a")}).status, 0);
  std::filesystem::create_directories(dir.path("run"));
  std::filesystem::permissions(dir.path("run"), std::filesystem::perms::owner_all);
  QProcess orv;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path("run")));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.path("config")));
  orv.setProcessEnvironment(env);
  orv.start(ORV_BIN_DIR "/orv", {QString::fromStdString(path)});
  ASSERT_TRUE(orv.waitForStarted());
  // Held once a probe can no longer take the presence lock exclusive.
  UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  const int fd = file.get();
  bool held = false;
  for (int i = 0; i < 3000 && !held && orv.state() == QProcess::Running; ++i) {
    held = !LockFolder(fd, LockRange::kPresence, LockKind::kExclusive, 0, path).ok();
    if (!held) UnlockFolder(fd, LockRange::kPresence);
    if (!held) orv.waitForFinished(10);
  }
  file.reset();
  ASSERT_TRUE(held) << orv.readAllStandardError().toStdString();
  auto r = RunOrvtool({"list", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("       1 A "), std::string::npos) << r.out;
  r = RunOrvtool({"add", path, dir.path("A")});
  EXPECT_EQ(r.err, "?Folder in use by another program - " + path + "\n");
  orv.kill();
  orv.waitForFinished();
}

// Mounts a tmpfs at `dir` and calls `fill`, then makes it read-only.
// False when this process may not mount.
bool ReadOnlyMount(const std::string& dir, const std::function<void()>& fill) {
  std::filesystem::create_directories(dir);
  if (std::system(("mount -t tmpfs -o size=4m tmpfs '" + dir + "' 2>/dev/null").c_str()) != 0)
    return false;
  fill();
  return std::system(("mount -o remount,ro '" + dir + "'").c_str()) == 0;
}

TEST(HostileFolderTest, ReadOnlyFoldersAreReadNeverWritten) {
  TempDir dir;
  const std::string mnt = dir.path("ro");
  const std::string path = mnt + "/F.ORV";
  const std::string source = dir.Write("A", "letter text");
  if (!ReadOnlyMount(mnt, [&] {
        RunOrvtool({"new", path});
        RunOrvtool({"add", path, source});
      }))
    GTEST_SKIP() << "mounting a file system is not permitted here";
  struct Unmount {
    std::string dir;
    ~Unmount() {
      if (std::system(("umount '" + dir + "'").c_str()) != 0) ADD_FAILURE() << "umount " << dir;
    }
  } unmount{mnt};
  const std::string before = ReadFile(path);
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(path, &folder, {.access = FolderAccess::kDesktop}).ok());
  EXPECT_TRUE(folder->read_only());
  EXPECT_EQ(folder->AddDocument({.path = source}).message(), "?Folder is read-only - " + path);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", path},
        std::vector<std::string>{"list", path, "--sort", "to"},
        std::vector<std::string>{"search", path, "letter"},
        std::vector<std::string>{"view", path, "1"},
        std::vector<std::string>{"extract", path, "1", dir.path("out.txt")}}) {
    auto r = RunOrvtool(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
  }
  EXPECT_EQ(ReadFile(dir.path("out.txt")), "letter text");
  auto r = RunOrvtool({"add", path, source});
  EXPECT_EQ(r.err, "?Folder is read-only - " + path + "\n");
  EXPECT_EQ(ReadFile(path), before);
}

// Salvage: the chain broken after its first block, the second block found
// at the alignment, one document's end byte gone.
TEST(HostileFolderTest, SalvageSavesWhatCanBeRead) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  const DocList docs = FolderOfLetters(dir, path, 0, 129);
  ASSERT_EQ(docs.size(), 130u);
  const DOC fifth = docs[4];
  test::SetBytes(path, 256, test::Le32(0xFFFFFF));                 // the chain's next block
  test::SetBytes(path, fifth.lpPointer + fifth.ulByteCount, "!");  // no end byte
  auto r = RunOrvtool({"salvage", path, dir.path("NEW.ORV")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("saved 4 as 4\nlost 5: its bytes are not followed by 0x1A\nsaved 6 as 5\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("saved 130 as 129\n"), std::string::npos) << r.out;
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(dir.path("NEW.ORV"), &folder).ok());
  ASSERT_EQ(folder->docs().size(), 129u);
  folder.reset();
  EXPECT_EQ(RunOrvtool({"view", dir.path("NEW.ORV"), "129"}).out, "doc 129\n");
  EXPECT_EQ(RunOrvtool({"check", dir.path("NEW.ORV")}).out, "ok\n");
  EXPECT_EQ(RunOrvtool({"salvage", path, dir.path("NEW.ORV")}).status, 1);  // never over a file
}

// Two bytes of damage hide documents behind a free entry: check names
// them, add refuses and leaves the file as it was, salvage saves them.
TEST(HostileFolderTest, DocumentsHiddenBehindAFreeEntryAreKept) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  ASSERT_EQ(FolderOfLetters(dir, path, 1, 4).size(), 4u);
  test::SetBytes(path, 260, Le16(0));  // document 1's ID
  const std::string before = ReadFile(path) + "xy";  // and what a killed addition leaves
  std::ofstream(path, std::ios::binary | std::ios::trunc) << before;

  ExpectDamageRefusesAdditions(
      dir, path, "damage: document 2 (entry at 388) stands after a free entry and is not listed\n",
      before);
  EXPECT_NE(RunOrvtool({"check", path}).out.find("damage: document 4 (entry at 644)"),
            std::string::npos);
  EXPECT_EQ(RunOrvtool({"list", path}).status, 0);

  auto salvage = RunOrvtool({"salvage", path, dir.path("NEW.ORV")});
  EXPECT_EQ(salvage.out, "saved 2 as 1\nsaved 3 as 2\nsaved 4 as 3\n") << salvage.err;
  EXPECT_EQ(RunOrvtool({"view", dir.path("NEW.ORV"), "3"}).out, "doc 4\n");
  EXPECT_EQ(RunOrvtool({"check", dir.path("NEW.ORV")}).out, "ok\n");
}

// IDs above the header's last one behind a free entry are what a killed
// batch leaves, but only in the chain's last block: in an earlier block
// they are documents no reader lists, and an addition (which would make
// the header's last ID pass them) is refused.
TEST(HostileFolderTest, IdsBehindAFreeEntryOfAnEarlierBlockAreDamage) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  ASSERT_EQ(FolderOfLetters(dir, path, 1, kDefaultIndexSize + 2).size(), kDefaultIndexSize + 2u);
  test::SetBytes(path, EntryOffset(kHeaderSize, 1), Le16(0));  // document 2's ID
  test::SetBytes(path, kLastIdOffset, Le16(1));
  ExpectDamageRefusesAdditions(
      dir, path, "damage: document 3 (entry at 516) stands after a free entry and is not listed\n",
      ReadFile(path));
}

// A FIFO, a directory or a device where a folder or a document is
// expected is refused at once, naming it, and no lock waits behind it.
TEST(HostileFolderTest, FifosDirectoriesAndDevicesNeverBlock) {
  TempDir dir;
  const std::string folder = dir.path("F.ORV");
  ASSERT_EQ(RunOrvtool({"new", folder}).status, 0);
  const std::string fifo = dir.path("PIPE.ORV");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string named;  // in the message
  };
  const std::vector<Case> cases = {
      {{"add", folder, fifo}, fifo},
      {{"add", "--split", folder, fifo}, fifo},
      {{"add", folder, "/dev/zero"}, "/dev/zero"},
      {{"add", folder, dir.path()}, dir.path()},
      {{"add", fifo, dir.Write("A.TXT", "a")}, fifo},
      {{"list", fifo}, fifo},
      {{"check", fifo}, fifo},
      {{"digest", fifo}, fifo},
      {{"salvage", fifo, dir.path("NEW.ORV")}, fifo},
      {{"index", fifo}, fifo},
  };
  for (const Case& c : cases) {
    QProcess tool;
    QStringList args;
    for (const std::string& a : c.args) args << QString::fromStdString(a);
    tool.start(QStringLiteral(ORV_BIN_DIR "/orvtool"), args);
    const bool finished = tool.waitForFinished(5000);
    if (!finished) tool.kill(), tool.waitForFinished();
    EXPECT_TRUE(finished) << args.join(' ').toStdString() << " blocks";
    const std::string err = tool.readAllStandardError().toStdString();
    EXPECT_NE(tool.exitCode(), 0) << args.join(' ').toStdString();
    EXPECT_NE(err.find(c.named), std::string::npos) << args.join(' ').toStdString() << ": " << err;
  }
  // Nothing was added, and the folder's lock is free.
  EXPECT_EQ(RunOrvtool({"add", folder, dir.Write("B.TXT", "b")}).out, "added 1\n");
}

}  // namespace
}  // namespace orv
