// What an addition must leave as it was: every byte range that a listed
// document or a slot with an ID up to the header's last ID describes (its
// stored bytes and end byte, or the first byte of its volume record), as
// far as it lies inside the file. Taken before an addition, held against
// the file after it.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "store/chain.h"
#include "store/file_io.h"
#include "store/folder_format.h"

namespace orv::test {

struct KeptRange {
  std::uint64_t start = 0;
  std::string bytes;
};

inline std::vector<KeptRange> KeptRanges(const std::string& path) {
  std::vector<KeptRange> kept;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return kept;
  std::unique_ptr<FileIo> io = NewPosixFileIo(fd.release());
  std::uint64_t size = 0;
  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  if (!io->Size(&size).ok() || !io->ReadAt(0, header, &got).ok() || got < kHeaderSize)
    return kept;
  const FolderHeader h = DecodeHeader(header);
  if (h.index_size == 0 || h.index_size > kMaxIndexSize) return kept;
  ChainWalker chain(*io, size, h.first_block, h.index_size);
  while (chain.Next()) {
    const ChainBlock& block = chain.block();
    for (std::uint32_t k = 0; k < block.slot_count(); ++k) {
      const EntrySlot e = block.slot(k);
      if (e.free() || (k >= block.used() && e.id() > h.last_id)) continue;
      const std::uint64_t start = getl(e.bytes + kPointerOffset);
      const bool external = getw(e.bytes + kStatusOffset) & kStatusExternal;
      const std::uint64_t end =
          std::min(size, start + (external ? 0 : getl(e.bytes + kCountOffset)) + 1);
      if (start >= end) continue;
      KeptRange r{start, std::string(end - start, '\0')};
      io->ReadAt(start, Bytes(reinterpret_cast<std::uint8_t*>(r.bytes.data()), r.bytes.size()),
                 &got);
      kept.push_back(std::move(r));
    }
  }
  return kept;
}

// The first range of `kept` that the file no longer holds as it was, or -1.
inline long ChangedRange(const std::string& path, const std::vector<KeptRange>& kept) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  std::unique_ptr<FileIo> io = NewPosixFileIo(fd.release());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::string bytes(kept[i].bytes.size(), '\0');
    std::size_t got = 0;
    Status s = io->ReadAt(kept[i].start,
                          Bytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()), &got);
    if (!s.ok() || got != bytes.size() || bytes != kept[i].bytes) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace orv::test
