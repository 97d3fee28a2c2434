// A FileIo wrapper that fails on purpose: the k-th write (counting from 1)
// or the k-th sync, as a full disk or a dying device would.
#pragma once

#include <memory>

#include "store/file_io.h"

namespace orv::test {

struct Faults {
  int fail_write = 0;  // 0: never
  int fail_sync = 0;
  int writes = 0;      // counted so far
  int syncs = 0;
};

class FaultyFileIo final : public FileIo {
 public:
  FaultyFileIo(std::unique_ptr<FileIo> inner, Faults* faults)
      : inner_(std::move(inner)), faults_(faults) {}

  Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) override {
    return inner_->ReadAt(offset, dst, got);
  }
  Status WriteAt(std::uint64_t offset, ConstBytes src) override {
    if (++faults_->writes == faults_->fail_write) {
      // A full disk takes part of the write before it fails.
      inner_->WriteAt(offset, src.first(src.size() / 2));
      return Status::IOError("write failed: No space left on device");
    }
    return inner_->WriteAt(offset, src);
  }
  Status Sync() override {
    if (++faults_->syncs == faults_->fail_sync) return Status::IOError("sync failed: Input/output error");
    return inner_->Sync();
  }
  Status Size(std::uint64_t* size) override { return inner_->Size(size); }
  Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  int fd() const override { return inner_->fd(); }

 private:
  std::unique_ptr<FileIo> inner_;
  Faults* faults_;
};

// Options that route a folder's I/O through a FaultyFileIo.
inline auto WrapWithFaults(Faults* faults) {
  return [faults](std::unique_ptr<FileIo> io) -> std::unique_ptr<FileIo> {
    return std::make_unique<FaultyFileIo>(std::move(io), faults);
  };
}

}  // namespace orv::test
