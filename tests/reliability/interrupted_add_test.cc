// Additions interrupted at every point: a write or sync that fails, the
// process stopped after any byte, the power lost with any part of the
// unsynced writes on the disk. Each runs over a table of additions: a
// small one, one that adds an index block, one whose block would lie
// where its link pointer or an entry's ID crosses a disk sector, an
// external one and a batch.
#include <gtest/gtest.h>

#include "reliability/folder_oracle.h"
#include "store/folder.h"
#include "support/faulty_io.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::Expected;
using test::FolderHolds;
using test::ReadFile;

struct Addition {
  const char* name;
  std::vector<std::size_t> before;  // sizes of the documents already there
  std::vector<std::size_t> batch;   // sizes of the documents being added
  bool external = false;
};

// `count` documents of `size` bytes, then those of `then`.
std::vector<std::size_t> Sizes(std::size_t count, std::size_t size,
                               std::vector<std::size_t> then = {}) {
  std::vector<std::size_t> sizes(count, size);
  sizes.insert(sizes.end(), then.begin(), then.end());
  return sizes;
}

// Without padding, the second block behind 127 one-byte documents and one
// of 66,043 bytes begins at 82,942, 2 bytes short of a sector's end: the
// pointer that links the third block to it crosses the sector, and it
// names a position past 64 KiB, so each half of it matters. With documents
// of 120 and 125 bytes in the first two blocks, the third begins at 33,787
// and the ID of its first entry (257, both bytes set) crosses a sector.
const Addition kAdditions[] = {
    {"small", {10, 0, 300}, {1000}},
    {"new_block", Sizes(127, 1, {507}), {700}},
    {"link_across_sector", Sizes(127, 1, Sizes(1, 66043, Sizes(128, 1))), {50}},
    {"id_across_sector", Sizes(127, 1, Sizes(1, 120, Sizes(127, 1, {125}))), {40}},
    {"external", {5}, {5000}, true},
    {"batch_into_new_block", Sizes(126, 3), {10, 600, 0, 2000, 5}},
};

void PrintTo(const Addition& a, std::ostream* os) { *os << a.name; }

class InterruptedAddTest : public ::testing::TestWithParam<Addition> {
 protected:
  void SetUp() override {
    const Addition& a = GetParam();
    options_.volumes = [this](const std::string&) -> std::optional<VolumeInfo> {
      return VolumeInfo{"ARCHIVE1", dir_.path()};
    };
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path(), &folder, options_).ok());
    std::vector<PendingDocument> first;
    for (std::size_t i = 0; i < a.before.size(); ++i) {
      before_.push_back(test::MakeExpected(static_cast<int>(i), a.before[i]));
      first.push_back(test::Pending(dir_, static_cast<int>(i), before_.back(), false));
    }
    std::vector<Status> results;
    ASSERT_TRUE(folder->AddDocuments(first, &results).ok());
    for (std::size_t i = 0; i < a.batch.size(); ++i) {
      int n = static_cast<int>(a.before.size() + i);
      Expected e = test::MakeExpected(n, a.batch[i]);
      batch_.push_back(test::Pending(dir_, n, e, /*delete_source=*/!a.external));
      batch_.back().external = a.external;
      if (a.external) {
        e.external = true;
        e.bytes = "ARCHIVE1\\\\";
      }
      batch_expected_.push_back(e);
      sources_.push_back(ReadFile(batch_.back().path));
    }
    fixture_ = ReadFile(path());
  }

  std::string path() const { return dir_.path("F.ORV"); }

  // The folder as it was before the addition, and every source file back.
  void Restore() {
    dir_.Write("F.ORV", fixture_);
    for (std::size_t i = 0; i < batch_.size(); ++i)
      if (!test::FileExists(batch_[i].path))
        dir_.Write(batch_[i].path.substr(dir_.path().size() + 1), sources_[i]);
  }

  // Runs the addition with the folder's I/O wrapped.
  Status Add(std::function<std::unique_ptr<FileIo>(std::unique_ptr<FileIo>)> wrap) {
    FolderOptions options = options_;
    options.wrap_io = std::move(wrap);
    std::unique_ptr<Folder> folder;
    Status s = Folder::Open(path(), &folder, options);
    if (!s.ok()) return s;
    std::vector<Status> results;
    return folder->AddDocuments(batch_, &results);
  }

  ::testing::AssertionResult SourcesKept() {
    for (const PendingDocument& p : batch_)
      if (!test::FileExists(p.path))
        return ::testing::AssertionFailure() << p.path << " was deleted";
    return ::testing::AssertionSuccess();
  }

  // After an interruption that left `present` documents of the batch, the
  // next addition goes in whole, with the next ID, and leaves nothing for
  // the checker but the interrupted addition's unreferenced bytes.
  ::testing::AssertionResult NextAdditionIsSound(std::size_t present) {
    std::vector<Expected> all = before_;
    all.insert(all.end(), batch_expected_.begin(), batch_expected_.begin() + present);
    const int n = 1000 + static_cast<int>(present);
    Expected next = test::MakeExpected(n, 33);
    test::Faults quick{.real_sync = false};
    FolderOptions options;
    options.wrap_io = test::WrapWithFaults(&quick);
    std::unique_ptr<Folder> folder;
    Status s = Folder::Open(path(), &folder, options);
    if (s.ok()) s = folder->AddDocument(test::Pending(dir_, n, next, false));
    folder.reset();
    if (!s.ok()) return ::testing::AssertionFailure() << "the next addition fails: " << s.message();
    all.push_back(next);
    if (auto r = FolderHolds(path(), all, {}); !r) return r;
    auto findings = test::FindingsBeyondLeftovers(path());
    if (!findings.empty()) return ::testing::AssertionFailure() << "check: " << findings[0];
    return ::testing::AssertionSuccess();
  }

  test::TempDir dir_;
  FolderOptions options_;
  std::vector<Expected> before_;
  std::vector<PendingDocument> batch_;
  std::vector<Expected> batch_expected_;
  std::vector<std::string> sources_;
  std::string fixture_;
};

// The byte counts at which to stop, one for each state a stop can leave:
// before each write, and inside it at each sector boundary it crosses.
std::vector<std::uint64_t> StopPoints(const test::WriteLog& log) {
  std::vector<std::uint64_t> points;
  std::uint64_t at = 0;
  for (const test::SyncInterval& interval : log.intervals) {
    for (const test::PendingWrite& w : interval.writes) {
      points.push_back(at);
      const std::uint64_t end = w.offset + w.bytes.size();
      for (std::uint64_t b = (w.offset / test::kSectorSize + 1) * test::kSectorSize; b < end;
           b += test::kSectorSize)
        points.push_back(at + (b - w.offset));
      at += w.bytes.size();
    }
  }
  return points;
}

TEST_P(InterruptedAddTest, StoppedAfterAnyByte) {
  test::WriteLog log;
  ASSERT_TRUE(Add(test::WrapWithRecording(&log)).ok());
  const std::vector<std::uint64_t> points = StopPoints(log);
  std::size_t whole = 0;
  for (std::uint64_t k : points) {
    Restore();
    test::Faults faults{.stop_after_bytes = static_cast<std::int64_t>(k), .real_sync = false};
    // The I/O dies, and nothing can be undone: the report is what the
    // folder holds (a success only when the whole batch is in).
    const bool reported = Add(test::WrapWithFaults(&faults)).ok();
    std::size_t present = 0;
    ASSERT_TRUE(FolderHolds(path(), before_, batch_expected_, &present))
        << "stopped after byte " << k;
    if (reported) {
      ASSERT_EQ(present, batch_expected_.size()) << k;
    }
    ASSERT_TRUE(SourcesKept()) << k;
    if (present > 0) ++whole;
    ASSERT_TRUE(NextAdditionIsSound(present)) << "stopped after byte " << k;
  }
  RecordProperty("stop_points", static_cast<int>(points.size()));
  EXPECT_GT(whole, 0u);  // stopped before the last IDs' sync, the batch may be whole
}

TEST_P(InterruptedAddTest, AnyWriteOrSyncFails) {
  test::Faults count{.real_sync = false};
  Restore();
  ASSERT_TRUE(Add(test::WrapWithFaults(&count)).ok());
  for (bool sync : {false, true}) {
    const int steps = sync ? count.syncs : count.writes;
    for (int k = 1; k <= steps; ++k) {
      Restore();
      test::Faults faults{.real_sync = false};
      (sync ? faults.fail_sync : faults.fail_write) = k;
      Status s = Add(test::WrapWithFaults(&faults));
      ASSERT_FALSE(s.ok()) << (sync ? "sync " : "write ") << k;
      EXPECT_EQ(s.message(), "Crash ?Disk Error -  1.") << k;
      ASSERT_EQ(ReadFile(path()), fixture_) << (sync ? "sync " : "write ") << k;
      ASSERT_TRUE(SourcesKept());
    }
  }
  RecordProperty("failed_steps", count.writes + count.syncs);
}

// A write or sync fails, and the process is killed while it undoes the
// addition: after each of the undoing writes in turn.
TEST_P(InterruptedAddTest, KilledWhileUndoing) {
  test::Faults count{.real_sync = false};
  Restore();
  ASSERT_TRUE(Add(test::WrapWithFaults(&count)).ok());
  std::size_t stops = 0;
  for (bool sync : {false, true}) {
    const int steps = sync ? count.syncs : count.writes;
    for (int k = 1; k <= steps; ++k) {
      test::Faults undo{.real_sync = false};
      (sync ? undo.fail_sync : undo.fail_write) = k;
      Restore();
      ASSERT_FALSE(Add(test::WrapWithFaults(&undo)).ok());
      for (std::uint64_t end : undo.write_ends) {
        if (end < undo.written_at_failure) continue;
        Restore();
        test::Faults faults{.stop_after_bytes = static_cast<std::int64_t>(end), .real_sync = false};
        (sync ? faults.fail_sync : faults.fail_write) = k;
        const bool reported = Add(test::WrapWithFaults(&faults)).ok();
        std::size_t present = 0;
        ASSERT_TRUE(FolderHolds(path(), before_, batch_expected_, &present))
            << (sync ? "sync " : "write ") << k << " failed, killed at byte " << end;
        if (reported) {
          ASSERT_EQ(present, batch_expected_.size()) << k << " " << end;
        }
        ASSERT_TRUE(SourcesKept());
        ASSERT_TRUE(NextAdditionIsSound(present)) << k << " " << end;
        ++stops;
      }
    }
  }
  RecordProperty("undo_stop_points", static_cast<int>(stops));
}

TEST_P(InterruptedAddTest, PowerLostBetweenSyncs) {
  test::WriteLog log;
  ASSERT_TRUE(Add(test::WrapWithRecording(&log)).ok());
  ASSERT_GE(log.intervals.size(), 3u);
  std::size_t images = 0;
  for (std::size_t i = 0; i < log.intervals.size(); ++i) {
    for (const std::string& image : test::PowerLossImages(log.intervals[i], 150)) {
      dir_.Write("F.ORV", image);
      std::size_t present = 0;
      ASSERT_TRUE(FolderHolds(path(), before_, batch_expected_, &present))
          << "power lost in interval " << i << ", image " << images;
      ASSERT_TRUE(NextAdditionIsSound(present))
          << "power lost in interval " << i << ", image " << images;
      ++images;
    }
  }
  RecordProperty("power_loss_images", static_cast<int>(images));
}

INSTANTIATE_TEST_SUITE_P(Additions, InterruptedAddTest, ::testing::ValuesIn(kAdditions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
