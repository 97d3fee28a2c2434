// FileIo wrappers that misbehave on purpose.
//
// FaultyFileIo fails the k-th write (counting from 1) or the k-th sync, as
// a full disk or a dying device would, or stops the process's I/O dead
// after the n-th byte written (a kill at that moment, with the page cache
// intact): nothing later reaches the file, and the write that holds byte n
// keeps only its part before the last sector boundary up to byte n, since
// writes are cut only between sectors.
//
// RecordingFileIo keeps what a power loss could leave: for every interval
// between two syncs, the file as the last sync left it and the writes made
// since (see PowerLossImages).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/file_io.h"

namespace orv::test {

// The disk writes whole sectors: a write that is cut keeps the part before,
// or (after a power loss) the part after, a sector boundary that it crosses.
constexpr std::uint64_t kSectorSize = 512;

struct Faults {
  int fail_write = 0;  // 0: never
  int fail_sync = 0;
  // The I/O dies at this many bytes written; -1: never.
  std::int64_t stop_after_bytes = -1;
  // False: a sync succeeds without reaching the disk (a kill leaves the
  // page cache as it was, so tests of kills need not wait for the disk).
  bool real_sync = true;
  int writes = 0;  // counted so far
  int syncs = 0;
  std::uint64_t written = 0;
  std::uint64_t written_at_failure = 0;   // when fail_write or fail_sync struck
  std::vector<std::uint64_t> write_ends;  // `written` after each write
  bool dead = false;                      // stop_after_bytes was reached
};

class FaultyFileIo final : public FileIo {
 public:
  FaultyFileIo(std::unique_ptr<FileIo> inner, Faults* faults)
      : inner_(std::move(inner)), faults_(faults) {}

  Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) override {
    return inner_->ReadAt(offset, dst, got);
  }
  Status WriteAt(std::uint64_t offset, ConstBytes src) override {
    if (faults_->dead) return Dead();
    if (faults_->stop_after_bytes >= 0 &&
        faults_->written + src.size() > static_cast<std::uint64_t>(faults_->stop_after_bytes)) {
      std::uint64_t stop = offset + (faults_->stop_after_bytes - faults_->written);
      std::uint64_t cut = stop / kSectorSize * kSectorSize;
      if (cut > offset) inner_->WriteAt(offset, src.first(cut - offset));
      faults_->written = faults_->stop_after_bytes;
      faults_->dead = true;
      return Dead();
    }
    faults_->written += src.size();
    faults_->write_ends.push_back(faults_->written);
    if (++faults_->writes == faults_->fail_write) {
      faults_->written_at_failure = faults_->written;
      // A full disk takes part of the write before it fails: the sectors
      // before its middle.
      std::uint64_t cut = (offset + src.size() / 2) / kSectorSize * kSectorSize;
      if (cut > offset) inner_->WriteAt(offset, src.first(cut - offset));
      return Status::IOError("write failed: No space left on device");
    }
    return inner_->WriteAt(offset, src);
  }
  Status Sync() override {
    if (faults_->dead) return Dead();
    if (++faults_->syncs == faults_->fail_sync) {
      faults_->written_at_failure = faults_->written;
      return Status::IOError("sync failed: Input/output error");
    }
    return faults_->real_sync ? inner_->Sync() : Status::Ok();
  }
  Status Size(std::uint64_t* size) override { return inner_->Size(size); }
  Status Truncate(std::uint64_t size) override {
    if (faults_->dead) return Dead();
    return inner_->Truncate(size);
  }
  int fd() const override { return inner_->fd(); }

 private:
  static Status Dead() { return Status::IOError("write failed: the process was killed"); }

  std::unique_ptr<FileIo> inner_;
  Faults* faults_;
};

// Options that route a folder's I/O through a FaultyFileIo.
inline auto WrapWithFaults(Faults* faults) {
  return [faults](std::unique_ptr<FileIo> io) -> std::unique_ptr<FileIo> {
    return std::make_unique<FaultyFileIo>(std::move(io), faults);
  };
}

// One write that had not been synced.
struct PendingWrite {
  std::uint64_t offset = 0;
  std::string bytes;
};

// The interval between two syncs: the file as the first sync left it on
// the disk, and the writes made after it, in order.
struct SyncInterval {
  std::string durable;
  std::vector<PendingWrite> writes;
};

// The intervals of everything written through a RecordingFileIo.
struct WriteLog {
  std::vector<SyncInterval> intervals;
};

class RecordingFileIo final : public FileIo {
 public:
  RecordingFileIo(std::unique_ptr<FileIo> inner, WriteLog* log)
      : inner_(std::move(inner)), log_(log) {
    log_->intervals.push_back({Contents(), {}});
  }

  Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) override {
    return inner_->ReadAt(offset, dst, got);
  }
  Status WriteAt(std::uint64_t offset, ConstBytes src) override {
    log_->intervals.back().writes.push_back(
        {offset, std::string(reinterpret_cast<const char*>(src.data()), src.size())});
    return inner_->WriteAt(offset, src);
  }
  Status Sync() override {
    Status s = inner_->Sync();
    if (s.ok() && !log_->intervals.back().writes.empty())
      log_->intervals.push_back({Contents(), {}});
    return s;
  }
  Status Size(std::uint64_t* size) override { return inner_->Size(size); }
  // Additions cut the file back only when they fail, which a recording run
  // does not do; a cut is taken as durable at once.
  Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  int fd() const override { return inner_->fd(); }

 private:
  std::string Contents() {
    std::uint64_t size = 0;
    inner_->Size(&size);
    std::string bytes(size, '\0');
    std::size_t got = 0;
    inner_->ReadAt(0, Bytes(reinterpret_cast<std::uint8_t*>(bytes.data()), size), &got);
    bytes.resize(got);
    return bytes;
  }

  std::unique_ptr<FileIo> inner_;
  WriteLog* log_;
};

inline auto WrapWithRecording(WriteLog* log) {
  return [log](std::unique_ptr<FileIo> io) -> std::unique_ptr<FileIo> {
    return std::make_unique<RecordingFileIo>(std::move(io), log);
  };
}

// The ways one pending write can reach the disk: not at all, whole, or cut
// at a sector boundary (its head before it, or its tail after it). Long
// writes keep only their first and last few boundaries.
inline std::vector<PendingWrite> WriteOutcomes(const PendingWrite& w) {
  std::vector<PendingWrite> out = {{w.offset, ""}, w};
  std::vector<std::uint64_t> cuts;
  const std::uint64_t end = w.offset + w.bytes.size();
  for (std::uint64_t b = (w.offset / kSectorSize + 1) * kSectorSize; b < end; b += kSectorSize)
    cuts.push_back(b - w.offset);
  if (cuts.size() > 6) cuts.erase(cuts.begin() + 3, cuts.end() - 3);
  for (std::uint64_t c : cuts) {
    out.push_back({w.offset, w.bytes.substr(0, c)});
    out.push_back({w.offset + c, w.bytes.substr(c)});
  }
  return out;
}

inline void Apply(const PendingWrite& w, std::string* image) {
  if (w.bytes.empty()) return;
  if (image->size() < w.offset + w.bytes.size()) image->resize(w.offset + w.bytes.size(), '\0');
  image->replace(w.offset, w.bytes.size(), w.bytes);
}

// Every file a power loss during `interval` could leave: the durable file
// with any choice of outcome for each pending write. All of them when there
// are at most `limit`, else `limit` chosen at random (seeded, so a failure
// repeats), always with the two extremes (none and all) among them.
inline std::vector<std::string> PowerLossImages(const SyncInterval& interval, std::size_t limit) {
  std::vector<std::vector<PendingWrite>> outcomes;
  double combinations = 1;
  for (const PendingWrite& w : interval.writes) {
    outcomes.push_back(WriteOutcomes(w));
    combinations *= static_cast<double>(outcomes.back().size());
  }
  std::vector<std::string> images;
  auto build = [&](const std::vector<std::size_t>& choice) {
    std::string image = interval.durable;
    for (std::size_t i = 0; i < choice.size(); ++i) Apply(outcomes[i][choice[i]], &image);
    images.push_back(std::move(image));
  };
  std::vector<std::size_t> choice(outcomes.size(), 0);
  if (combinations <= static_cast<double>(limit)) {
    for (;;) {
      build(choice);
      std::size_t i = 0;
      while (i < choice.size() && ++choice[i] == outcomes[i].size()) choice[i++] = 0;
      if (i == choice.size()) break;
    }
    return images;
  }
  build(choice);  // nothing arrived
  std::fill(choice.begin(), choice.end(), 1);
  build(choice);  // everything arrived
  std::mt19937 random(20260222);
  while (images.size() < limit) {
    for (std::size_t i = 0; i < choice.size(); ++i)
      choice[i] = std::uniform_int_distribution<std::size_t>(0, outcomes[i].size() - 1)(random);
    build(choice);
  }
  return images;
}

}  // namespace orv::test
