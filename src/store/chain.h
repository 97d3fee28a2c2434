// The index chain of a folder file: its blocks from the header's first
// block along their next pointers, and the entry slots of each block.
//
// Loading, the checker and salvage all walk the chain with ChainWalker, and
// all find an entry with EntryOffset / EntryAt, so that the chain's rules
// and their words live here once:
//   - damage: a block that overlaps the header (the first block's position
//     below 256 included, 0 among them), one the chain has visited before
//     (it loops), one that lies past the end of the file or reads short,
//     and an entry whose region begins in the header or passes the end of
//     the file (EntryFault). Loading refuses such a file, the checker
//     reports it as damage, salvage stops following the chain there.
//   - hidden entries (HiddenEntryRule): a batch writes its entries' fields
//     with ID 0 first, then the IDs, then the header's last ID, so what this
//     program's crash leaves behind a block's first free entry holds IDs
//     above the header's last ID only, and only in the chain's last block
//     (a new block is linked once the block before holds all its IDs). A
//     slot there whose ID is not 0 and not above the header's last ID, one
//     behind a free entry of a block that is not the last, or a slot with
//     fields and ID 0 while
//     the header's last ID is ahead of every slot's ID (the last
//     document's ID zeroed, or an older writer's torn entry), is damage:
//     a document no reader lists. Loading keeps its listing but the folder
//     is not written to, the checker reports each, salvage recovers them.
//   - notes (BlockNotes): a block with free entries that is not the last,
//     an ID above the header's last one behind the last block's first free
//     entry (a killed batch's, which the next addition clears). Reading is not
//     harmed.
//
// The walker yields every slot of every block, those behind the first
// free entry too; ChainBlock::used() tells where the entries a reader
// takes end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/coding.h"
#include "base/status.h"
#include "store/doc.h"
#include "store/entry_decode.h"
#include "store/file_io.h"
#include "store/folder_format.h"

namespace orv {

// Where entry k of the block at `block` begins in the file.
constexpr std::uint64_t EntryOffset(std::uint64_t block, std::uint32_t k) {
  return block + kNextPointerSize + std::uint64_t{k} * kEntrySize;
}
static_assert(EntryOffset(kHeaderSize, 0) == 260);

// Entry k within the bytes of a block.
inline const std::uint8_t* EntryAt(const std::uint8_t* block, std::uint32_t k) {
  return block + EntryOffset(0, k);
}
inline std::uint8_t* EntryAt(std::uint8_t* block, std::uint32_t k) {
  return block + EntryOffset(0, k);
}

// One entry slot of a block as it was read.
struct EntrySlot {
  std::uint64_t offset = 0;            // in the file
  const std::uint8_t* bytes = nullptr;  // its kEntrySize bytes

  std::uint16_t id() const { return getw(bytes + kIdOffset); }
  bool free() const { return id() == 0; }
  // The entry as the loader reads it (DecodeEntry), lpUDI its offset.
  void Decode(DOC* doc) const {
    entry_decode::Decode(bytes, doc);
    doc->lpUDI = static_cast<std::uint32_t>(offset);
  }
};

// A block of the chain as it was read; valid until the walker moves on.
class ChainBlock {
 public:
  std::uint64_t pos() const { return pos_; }
  // The next block's position, 0 in the last.
  std::uint32_t next() const { return getl(bytes_.data()); }
  // Every slot of the block: the header's index size.
  std::uint32_t slot_count() const { return slots_; }
  // The slots in front of the first free one: the entries a reader takes.
  std::uint32_t used() const { return used_; }
  EntrySlot slot(std::uint32_t k) const { return {EntryOffset(pos_, k), EntryAt(bytes_.data(), k)}; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  friend class ChainWalker;
  std::uint64_t pos_ = 0;
  std::uint32_t slots_ = 0;
  std::uint32_t used_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// Why a walk ended.
enum class ChainStop : std::uint8_t {
  kWalking,         // not yet
  kEnd,             // a next pointer of 0: the chain is whole
  kOverlapsHeader,  // a block position below the header's end
  kLoop,            // a block visited before
  kPastEnd,         // a block reaching past the end of the file
  kCutShort,        // a block reading fewer bytes than the file's size promised
  kReadFailed,      // the read of a block failed (read_status())
};

class ChainWalker {
 public:
  // Walks the chain of `io`, a file of `file_size` bytes, from the block at
  // `first_block`, each block of `index_size` slots (1..kMaxIndexSize).
  ChainWalker(FileIo& io, std::uint64_t file_size, std::uint64_t first_block,
              std::uint16_t index_size);

  // Reads the next block of the chain into block(). False when the chain
  // has ended or is damaged: stop() says which.
  bool Next();
  const ChainBlock& block() const { return block_; }

  ChainStop stop() const { return stop_; }
  // The walk ended at damage rather than at the last block.
  bool damaged() const { return stop_ != ChainStop::kWalking && stop_ != ChainStop::kEnd; }
  // Where the walk ended: the position of the block it could not take.
  std::uint64_t stop_pos() const { return pos_; }
  // The failed read's status, when stop() is kReadFailed.
  const Status& read_status() const { return read_status_; }
  // The damage in words: "index block at 300 lies past the end of the
  // file", "the index chain comes back to the block at 16644", "reading
  // at 16644 failed: ...".
  std::string StopText() const;

 private:
  FileIo& io_;
  const std::uint64_t file_size_;
  std::uint64_t pos_;
  ChainStop stop_ = ChainStop::kWalking;
  Status read_status_;
  std::unordered_set<std::uint64_t> visited_;
  ChainBlock block_;
};

// The damage an entry can carry whoever reads it: its region (stored
// bytes and end byte, or the first byte of a volume record) begins in the
// header or reaches past the end of the file.
enum class EntryFault : std::uint8_t { kNone, kIntoHeader, kPastEnd };
// (Inline: loading asks it of every entry.)
inline EntryFault EntryFaultOf(std::uint32_t pointer, std::uint32_t count, bool external,
                               std::uint64_t file_size) {
  if (pointer < kHeaderSize) return EntryFault::kIntoHeader;
  // A volume record's end is where its bytes in the file end; an empty one
  // still has its first byte at `pointer`.
  const std::uint64_t end = std::uint64_t{pointer} + (external ? 0 : count) + 1;
  return end > file_size ? EntryFault::kPastEnd : EntryFault::kNone;
}
// "document 3 points into the header (at 12)", "document 3 lies past the
// end of the file".
std::string EntryFaultText(EntryFault fault, std::uint16_t id, std::uint32_t pointer);

// The notes on one block: free entries in a block that is not the last,
// IDs above `header_last_id` behind the first free entry.
std::vector<std::string> BlockNotes(const ChainBlock& block, std::uint16_t header_last_id);

// A slot that the rule for hidden entries counts as damage.
struct HiddenEntry {
  std::uint64_t offset = 0;  // of the slot in the file
  std::uint16_t id = 0;      // 0: a slot with fields and ID 0
};

// The rule for the entries a reader does not take, applied to the blocks
// of one walk of the chain as they come.
class HiddenEntryRule {
 public:
  explicit HiddenEntryRule(std::uint16_t header_last_id) : header_last_id_(header_last_id) {}
  // Looks at every slot of the next block of the chain.
  void Add(const ChainBlock& block);
  // Once the walk is over: the slots that are damage, those behind a free
  // entry in chain order, then those with ID 0.
  std::vector<HiddenEntry> Damage() const;
  // "document 3 (entry at 516) stands after a free entry and is not
  // listed", "the entry at 644 holds a document with ID 0 while the
  // header's last ID, 4, is ahead of every entry's".
  std::string Text(const HiddenEntry& entry) const;

 private:
  std::uint16_t header_last_id_;
  std::uint16_t max_id_ = 0;                 // over every slot of the chain
  std::vector<HiddenEntry> behind_free_;     // IDs up to the header's
  std::vector<std::uint64_t> fields_no_id_;  // slots with fields and ID 0
};

}  // namespace orv
