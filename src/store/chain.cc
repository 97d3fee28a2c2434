#include "store/chain.h"

#include <algorithm>

namespace orv {

namespace {

std::string At(std::uint64_t pos) { return std::to_string(pos); }

}  // namespace

ChainWalker::ChainWalker(FileIo& io, std::uint64_t file_size, std::uint64_t first_block,
                         std::uint16_t index_size)
    : io_(io), file_size_(file_size), pos_(first_block) {
  block_.slots_ = index_size;
  block_.bytes_.resize(BlockSize(index_size));
}

bool ChainWalker::Next() {
  if (stop_ != ChainStop::kWalking) return false;
  auto end = [this](ChainStop why) {
    stop_ = why;
    return false;
  };
  // Only a next pointer ends the chain: a first block at 0 overlaps the header.
  if (!visited_.empty()) {
    pos_ = block_.next();
    if (pos_ == 0) return end(ChainStop::kEnd);
  }
  // Blocks may lie anywhere; the chain loops when it comes back to one.
  if (pos_ < kHeaderSize) return end(ChainStop::kOverlapsHeader);
  if (!visited_.insert(pos_).second) return end(ChainStop::kLoop);
  const std::size_t size = block_.bytes_.size();
  if (pos_ + size > file_size_) return end(ChainStop::kPastEnd);
  std::size_t got = 0;
  read_status_ = io_.ReadAt(pos_, block_.bytes_, &got);
  if (!read_status_.ok()) return end(ChainStop::kReadFailed);
  if (got < size) return end(ChainStop::kCutShort);
  block_.pos_ = pos_;
  const std::uint8_t* bytes = block_.bytes_.data();
  std::uint32_t used = 0;
  while (used < block_.slots_ && getw(EntryAt(bytes, used) + kIdOffset) != 0) ++used;
  block_.used_ = used;
  return true;
}

std::string ChainWalker::StopText() const {
  switch (stop_) {
    case ChainStop::kWalking:
    case ChainStop::kEnd:
      break;
    case ChainStop::kOverlapsHeader:
      return "index block at " + At(pos_) + " overlaps the header";
    case ChainStop::kLoop:
      return "the index chain comes back to the block at " + At(pos_);
    case ChainStop::kPastEnd:
      return "index block at " + At(pos_) + " lies past the end of the file";
    case ChainStop::kCutShort:
      return "index block at " + At(pos_) + " is cut short";
    case ChainStop::kReadFailed:
      return "reading at " + At(pos_) + " failed: " + read_status_.message();
  }
  return {};
}

std::string EntryFaultText(EntryFault fault, std::uint16_t id, std::uint32_t pointer) {
  switch (fault) {
    case EntryFault::kNone:
      break;
    case EntryFault::kIntoHeader:
      return "document " + At(id) + " points into the header (at " + At(pointer) + ")";
    case EntryFault::kPastEnd:
      return "document " + At(id) + " lies past the end of the file";
  }
  return {};
}

std::vector<std::string> BlockNotes(const ChainBlock& block, std::uint16_t header_last_id) {
  std::vector<std::string> notes;
  const std::uint32_t used = block.used();
  if (used < block.slot_count() && block.next() != 0)
    notes.push_back("index block at " + At(block.pos()) +
                    " has free entries but is not the last block");
  // Only the chain's last block can hold a killed batch's IDs: a batch
  // links a new block only once the block before it holds every ID.
  for (std::uint32_t k = used + 1; block.next() == 0 && k < block.slot_count(); ++k) {
    const EntrySlot e = block.slot(k);
    if (!e.free() && e.id() > header_last_id)
      notes.push_back("entry at " + At(e.offset) + " holds ID " + At(e.id()) +
                      " behind a free entry; no reader sees it");
  }
  return notes;
}

void HiddenEntryRule::Add(const ChainBlock& block) {
  // The slots a reader takes hold IDs, none 0.
  const std::uint32_t used = block.used();
  for (std::uint32_t k = 0; k < used; ++k) max_id_ = std::max(max_id_, block.slot(k).id());
  for (std::uint32_t k = used; k < block.slot_count(); ++k) {
    const EntrySlot e = block.slot(k);
    if (!e.free()) {
      max_id_ = std::max(max_id_, e.id());
      // Behind the first free entry: damage unless a killed batch can have
      // left it (an ID above the header's, in the last block).
      const bool killed_batch = e.id() > header_last_id_ && block.next() == 0;
      if (k > used && !killed_batch) behind_free_.push_back({e.offset, e.id()});
    } else if (std::any_of(e.bytes, e.bytes + kEntrySize, [](std::uint8_t b) { return b != 0; })) {
      fields_no_id_.push_back(e.offset);
    }
  }
}

std::vector<HiddenEntry> HiddenEntryRule::Damage() const {
  std::vector<HiddenEntry> damage = behind_free_;
  if (header_last_id_ > max_id_)
    for (std::uint64_t offset : fields_no_id_) damage.push_back({offset, 0});
  return damage;
}

std::string HiddenEntryRule::Text(const HiddenEntry& entry) const {
  if (entry.id != 0)
    return "document " + At(entry.id) + " (entry at " + At(entry.offset) +
           ") stands after a free entry and is not listed";
  return "the entry at " + At(entry.offset) + " holds a document with ID 0 while the header's " +
         "last ID, " + At(header_last_id_) + ", is ahead of every entry's";
}

}  // namespace orv
