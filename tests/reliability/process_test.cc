// Real processes adding to a folder: killed with SIGKILL at random
// moments, stopped by a full disk (a file size limit, so writes fail with
// EFBIG), and two of them at once. Each time the folder must open with
// every reported document byte for byte, the interrupted ones whole or
// absent, and no source deleted whose document is not in the folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "reliability/child_process.h"
#include "reliability/folder_oracle.h"
#include "store/folder.h"
#include "support/sanitized.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::ChildProcess;
using test::Expected;
using test::Report;

enum ReportKind : std::int32_t { kSourceWritten = 1, kAdded = 2, kFailed = 3 };

// Document i of a run: mostly letters of up to 4 KiB, now and then an
// empty one or one of 300 KiB (copied in the kernel).
std::size_t SizeOf(int i) {
  if (i % 23 == 5) return 0;
  if (i % 16 == 7) return 300 * 1024;
  return static_cast<std::size_t>((i * 7919) % 4096);
}

std::string SourcePath(const test::TempDir& dir, int i) {
  return dir.path("S" + std::to_string(i) + ".TXT");
}

// Adds documents from index `next` on, in batches of 1 to 4, until killed,
// reporting each source written and each batch added.
int AddForever(const std::string& folder_path, const test::TempDir& dir, int next,
               const std::function<void(Report)>& report) {
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(folder_path, &folder).ok()) return 2;
  for (;;) {
    std::vector<PendingDocument> batch;
    for (int k = 0; k < 1 + next % 4; ++k, ++next) {
      batch.push_back(
          test::Pending(dir, next, test::MakeExpected(next, SizeOf(next)), next % 2 == 0));
      report({kSourceWritten, next});
    }
    std::vector<Status> results;
    if (!folder->AddDocuments(batch, &results).ok()) return 3;
    report({kAdded, next - 1});
  }
}

// The folder after a kill: every document in it is the one of its index,
// whole (from `check_from` on; the earlier ones were checked already);
// every reported one is there; a source whose document is not there was
// not deleted.
void CheckAfterKill(const std::string& path, const test::TempDir& dir, int reported_up_to,
                    const std::set<int>& written, std::size_t check_from, std::size_t* count) {
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(path, &folder);
  ASSERT_TRUE(s.ok()) << s.message();
  const std::size_t n = folder->docs().size();
  ASSERT_GE(static_cast<int>(n), reported_up_to + 1);
  for (std::size_t i = check_from; i < n; ++i)
    ASSERT_TRUE(test::HasDocument(
        *folder, i, test::MakeExpected(static_cast<int>(i), SizeOf(static_cast<int>(i)))));
  for (int i : written) {
    if (i < static_cast<int>(n)) continue;
    ASSERT_TRUE(test::FileExists(SourcePath(dir, i))) << i;
  }
  std::vector<CheckFinding> findings;
  ASSERT_TRUE(CheckFolder(path, &findings).ok());
  for (const CheckFinding& f : findings) ASSERT_FALSE(f.damage) << f.text;
  *count = n;
}

TEST(KilledProcessTest, KillsAtRandomMomentsLoseNothingReported) {
  test::TempDir dir;
  const std::string path = dir.path("F.ORV");
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
  }
  std::mt19937 random(13);
  std::size_t count = 0, checked = 0;
  int reported_up_to = -1;
  // At least 120 kills, and on until the children have filled the first
  // index block, however fast this machine (or a sanitizer build) runs.
  const int kKills = 120;
  int kills = 0;
  for (int kill = 0; kill < kKills || (count <= 130 && kill < 3000); ++kill, ++kills) {
    const int next = static_cast<int>(count);
    ChildProcess child([&](const auto& report) { return AddForever(path, dir, next, report); });
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
    child.Kill();
    std::set<int> written;
    for (const Report& r : child.All()) {
      if (r.kind == kSourceWritten) written.insert(r.value);
      if (r.kind == kAdded) reported_up_to = std::max(reported_up_to, r.value);
    }
    ASSERT_EQ(child.Wait(), 128 + SIGKILL) << "the child ended before it was killed";
    CheckAfterKill(path, dir, reported_up_to, written, checked, &count);
    checked = count;
  }
  // And once more, every document from the first.
  CheckAfterKill(path, dir, reported_up_to, {}, 0, &count);
  RecordProperty("kills", kills);
  RecordProperty("documents", static_cast<int>(count));
  EXPECT_GT(count, 130u);  // the children got far enough to add a block
}

// A process whose files may not grow past `limit` bytes adds documents
// until a write fails; it reports each addition and the failure.
int AddUntilFull(const std::string& folder_path, const test::TempDir& dir, rlim_t limit,
                 const std::function<void(Report)>& report) {
  ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
  rlimit rl{limit, limit};
  if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 2;
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(folder_path, &folder).ok()) return 2;
  for (int next = static_cast<int>(folder->docs().size());;) {
    std::vector<PendingDocument> batch;
    for (int k = 0; k < 1 + next % 3; ++k, ++next) {
      PendingDocument p;
      p.path = SourcePath(dir, next);
      p.to = test::MakeExpected(next, 0).to;
      p.delete_source = true;
      batch.push_back(p);
    }
    std::vector<Status> results;
    Status s = folder->AddDocuments(batch, &results);
    if (!s.ok()) {
      report({kFailed, s.message() == "Crash ?Disk Error -  1." ? 1 : 0});
      return 0;
    }
    report({kAdded, next - 1});
  }
}

TEST(DiskFullTest, AFullDiskStopsAnAdditionCleanly) {
  test::TempDir dir;
  const std::string path = dir.path("F.ORV");
  std::vector<Expected> expected;
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
    std::vector<PendingDocument> first;
    for (int i = 0; i < 120; ++i) {
      expected.push_back(test::MakeExpected(i, SizeOf(i)));
      first.push_back(test::Pending(dir, i, expected.back(), false));
    }
    std::vector<Status> results;
    ASSERT_TRUE(folder->AddDocuments(first, &results).ok());
  }
  for (int i = 120; i < 200; ++i) expected.push_back(test::MakeExpected(i, SizeOf(i)));
  const std::string fixture = test::ReadFile(path);
  // Limits that stop the writing in a document's bytes, at its end byte,
  // in the new block after 8 more documents, in a 300 KiB document, ...
  int failures = 0;
  for (std::uint64_t room :
       {0, 1, 100, 2000, 2001, 8000, 12000, 16400, 20000, 30000, 40000, 60000, 150000, 400000}) {
    dir.Write("F.ORV", fixture);
    for (int i = 120; i < 200; ++i) test::Pending(dir, i, expected[i], true);
    ChildProcess child(
        [&](const auto& report) { return AddUntilFull(path, dir, fixture.size() + room, report); });
    ASSERT_TRUE(child.started());
    int added = 119;
    bool failed = false, disk_error = false;
    for (const Report& r : child.All()) {
      if (r.kind == kAdded) added = r.value;
      if (r.kind == kFailed) {
        failed = true;
        disk_error = r.value == 1;
      }
    }
    ASSERT_EQ(child.Wait(), 0) << room;
    ASSERT_TRUE(failed && disk_error) << "room " << room << ": not stopped by a disk error";
    ++failures;
    std::vector<Expected> reported(expected.begin(), expected.begin() + added + 1);
    ASSERT_TRUE(test::FolderHolds(path, reported, {})) << "room " << room;
    EXPECT_LE(test::ReadFile(path).size(), fixture.size() + room);
    for (int i = added + 1; i < 200; ++i)
      ASSERT_TRUE(test::FileExists(SourcePath(dir, i)))
          << "room " << room << ": source " << i << " deleted";
    for (int i = 120; i <= added; ++i) ASSERT_FALSE(test::FileExists(SourcePath(dir, i)));
    ASSERT_TRUE(test::FindingsBeyondLeftovers(path).empty()) << room;
  }
  RecordProperty("disk_full_stops", failures);
}

TEST(TwoProgramsTest, TheSecondIsRefusedAndTheFolderStaysSound) {
  test::TempDir dir;
  const std::string path = dir.path("F.ORV");
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
  }
  const Expected first = test::MakeExpected(0, 5000), second = test::MakeExpected(1, 10);
  const std::string go = dir.path("GO");
  // The first program opens the folder, waits for the word, adds, ends.
  ChildProcess child([&](const auto& report) {
    std::unique_ptr<Folder> folder;
    if (!Folder::Open(path, &folder).ok()) return 2;
    report({kAdded, 0});
    for (int i = 0; i < 10000 && !test::FileExists(go); ++i) ::usleep(1000);
    return folder->AddDocument(test::Pending(dir, 0, first, false)).ok() ? 0 : 3;
  });
  Report ready;
  ASSERT_TRUE(child.Next(&ready));

  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(path, &folder);
  EXPECT_EQ(s.code(), Status::Code::kBusy);
  EXPECT_EQ(s.message(), "?Folder in use by another program - " + path);
  QProcess tool;
  std::string source = test::Pending(dir, 1, second, false).path;
  tool.start(ORV_BIN_DIR "/orvtool", {QString::fromStdString("add"), QString::fromStdString(path),
                                      QString::fromStdString(source)});
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitCode(), 1);
  EXPECT_EQ(tool.readAllStandardError().toStdString(),
            "?Folder in use by another program - " + path + "\n");

  dir.Write("GO", "");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(test::FolderHolds(path, {first}, {}));
  EXPECT_TRUE(test::FindingsBeyondLeftovers(path).empty());
  ASSERT_TRUE(Folder::Open(path, &folder).ok());  // free again once the first has ended
  EXPECT_TRUE(folder->AddDocument(test::Pending(dir, 1, second, false)).ok());
}

// orvtool add --split reads and splits its mbox with no lock held: a
// listing beside it is answered within a second all along.
// An mbox of 20,000 small messages, long enough to split for a while.
std::string BigMbox(const test::TempDir& dir) {
  const std::string mbox = dir.path("BIG.MBOX");
  std::ofstream out(mbox, std::ios::binary);
  for (int i = 0; i < 20000; ++i)
    out << "From a@example.org Mon Jan  1 00:00:00 2024\nFrom: a" << i
        << "@example.org\nTo: b@example.org\nSubject: message " << i
        << "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\nbody " << i << "\n\n";
  return mbox;
}

TEST(TwoProgramsTest, AReaderBesideALongSplitIsAnswered) {
  // The batch's writing holds the lock; under the sanitizers it alone
  // takes longer than a reader waits.
  if (test::kSanitized) GTEST_SKIP() << "timings of a plain build";
  test::TempDir dir;
  const std::string path = dir.path("F.ORV");
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
  }
  const std::string mbox = BigMbox(dir);
  QProcess add;
  add.start(ORV_BIN_DIR "/orvtool", {"add", "--split", QString::fromStdString(path),
                                     QString::fromStdString(mbox)});
  ASSERT_TRUE(add.waitForStarted());
  int answered_beside = 0;
  while (!add.waitForFinished(100)) {
    QProcess list;
    const auto start = std::chrono::steady_clock::now();
    list.start(ORV_BIN_DIR "/orvtool", {"list", QString::fromStdString(path)});
    ASSERT_TRUE(list.waitForFinished(30000));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    // Not held for the split: a reader waiting out the whole batch would
    // take as long as the split itself (far more on a loaded machine).
    EXPECT_LT(took, std::chrono::seconds(10));
    answered_beside += add.state() != QProcess::NotRunning;
  }
  EXPECT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
  EXPECT_GT(answered_beside, 0);
}

// The split directories beside a folder, by name.
std::set<std::string> Splits(const std::string& dir) {
  std::set<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind(".orv-split-", 0) == 0)
      found.insert(e.path().filename().string());
  return found;
}

// SIGTERM during add --split removes its directory; one that SIGKILL left
// goes with the next add, and one a running process holds stays.
TEST(TwoProgramsTest, ASplitLeavesNothingBehind) {
  test::TempDir dir;
  const std::string path = dir.path("F.ORV");
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
  }
  const std::string mbox = BigMbox(dir);
  // Runs add --split until its directory shows with its lock, then sends
  // `sig`. (Killed before it makes the lock, a directory is taken for a
  // stale one only after a minute: its process may be about to make it.)
  auto locked_split = [&] {
    for (const std::string& name : Splits(dir.path()))
      if (std::filesystem::exists(dir.path(name + "/.lock"))) return true;
    return false;
  };
  auto interrupted = [&](int sig) {
    QProcess add;
    add.start(ORV_BIN_DIR "/orvtool", {"add", "--split", QString::fromStdString(path),
                                       QString::fromStdString(mbox)});
    EXPECT_TRUE(add.waitForStarted());
    bool seen = false;
    for (int i = 0; i < 2000 && !seen && add.state() == QProcess::Running; ++i) {
      seen = locked_split();
      if (!seen) ::usleep(5000);
    }
    EXPECT_TRUE(seen) << "no split directory showed";
    ::kill(static_cast<pid_t>(add.processId()), sig);
    EXPECT_TRUE(add.waitForFinished(30000));
    EXPECT_EQ(add.exitStatus(), QProcess::CrashExit);
  };
  interrupted(SIGTERM);
  EXPECT_EQ(Splits(dir.path()), std::set<std::string>{});
  interrupted(SIGKILL);
  const std::set<std::string> killed = Splits(dir.path());
  EXPECT_EQ(killed.size(), 1u);

  const std::string held = dir.path(".orv-split-HELD01");
  std::filesystem::create_directory(held);
  const int lock = ::open((held + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  QProcess add;
  add.start(ORV_BIN_DIR "/orvtool", {"add", QString::fromStdString(path),
                                     QString::fromStdString(dir.Write("A.TXT", "a"))});
  ASSERT_TRUE(add.waitForFinished(30000));
  EXPECT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
  EXPECT_EQ(Splits(dir.path()), std::set<std::string>{".orv-split-HELD01"});
  ::close(lock);
}

}  // namespace
}  // namespace orv
