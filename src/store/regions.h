// The regions of a folder file: the header, each index block and each
// document's bytes (a copied document's stored bytes and end byte, an
// external document's volume record up to its 0x1A). No two may share a
// byte: an addition writes into the last block and behind the last
// region, so a block inside a document, or a document inside the header,
// would be written over. Opening, the checker and salvage use the same
// rule and the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/doc.h"
#include "store/folder_format.h"

namespace orv {

struct Region {
  enum class Kind : std::uint8_t { kHeader, kBlock, kDocument };
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // one past the last byte
  Kind kind = Kind::kHeader;
  std::uint32_t number = 0;  // the block's position or the document's ID

  // "the header", "index block at 16644", "document 3".
  std::string Name() const;
};

// (Inline: loading asks them of every entry.)
inline Region HeaderRegion() { return {0, kHeaderSize, Region::Kind::kHeader, 0}; }
inline Region BlockRegion(std::uint64_t at, std::uint32_t block_size) {
  return {at, at + block_size, Region::Kind::kBlock, static_cast<std::uint32_t>(at)};
}
// A copied document: its stored bytes and the end byte behind them. An
// external one's end comes from its volume record (VolumeRecord::end).
inline Region DocumentRegion(const DOC& doc, std::uint64_t end) {
  return {doc.lpPointer, end, Region::Kind::kDocument, doc.iUDI};
}
inline std::uint64_t StoredEnd(const DOC& doc) {
  return std::uint64_t{doc.lpPointer} + doc.ulByteCount + 1;
}

// Sorts `regions` by their start and gives the first overlap found, as a
// text: "index block at 16700 overlaps document 1", "document 3 (at
// 16644) overlaps document 1". nullopt when no two overlap.
std::optional<std::string> FindOverlap(std::vector<Region>* regions);
// The plain reference for FindOverlap: one stable sort, then the same scan.
// Tests hold FindOverlap to it, the order it leaves included.
std::optional<std::string> ReferenceFindOverlap(std::vector<Region>* regions);

// Regions as they come along the chain: while each starts behind the end
// of those before, none can overlap and nothing need be kept.
class RegionOrder {
 public:
  void Add(const Region& r) {
    in_order_ = in_order_ && r.start >= end_;
    end_ = r.end > end_ ? r.end : end_;
  }
  // No region so far started before the end of one that came earlier.
  bool in_order() const { return in_order_; }
  // The end of the last region.
  std::uint64_t end() const { return end_; }

 private:
  bool in_order_ = true;
  std::uint64_t end_ = 0;
};

}  // namespace orv
