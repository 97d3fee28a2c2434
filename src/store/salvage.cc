/*
 * Rebuilds a damaged folder as a new file and never writes to the old one. IndexFinder first
 * gathers index entries: down the block chain, then by scanning for blocks the chain did not
 * reach, then from entries hidden behind a free one. Salvage asks Reader where each entry's
 * document ends, and NewFolderWriter copies the readable ones under new IDs from 1. Document bytes
 * go out as they are added, but blocks and header stay in memory until Finish, which must
 * therefore come last. A failure while copying or writing removes the new file.
 */
#include "store/salvage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_set>

#include "base/coding.h"
#include "base/regular_file.h"
#include "base/unique_fd.h"
#include "store/chain.h"
#include "store/doc.h"
#include "store/file_io.h"
#include "store/folder_format.h"
#include "store/folder_lock.h"
#include "store/volume_record.h"

namespace orv {

namespace {

// Block and text pointers are 32 bits wide, so in the new folder no block or document may end
// beyond this.
constexpr std::uint64_t kMaxPosition = 0xFFFFFFFFu;

// An entry found in the damaged file, its 128 bytes as they are.
struct FoundEntry {
  std::uint8_t bytes[kEntrySize];
  std::uint16_t id() const { return getw(bytes + kIdOffset); }
};

class Reader {
 public:
  Reader(FileIo& io, std::uint64_t size) : io_(io), size_(size) {}

  std::uint64_t size() const { return size_; }
  FileIo& io() const { return io_; }

  // All of dst or false: a short read counts as a failure, so callers need not look at a count.
  bool Read(std::uint64_t at, Bytes dst) {
    std::size_t got = 0;
    return at <= size_ && io_.ReadAt(at, dst, &got).ok() && got == dst.size();
  }

  // Where a readable document's region ends, or 0 with *why set.
  std::uint64_t ReadableEnd(const std::uint8_t* entry, std::string* why) {
    const std::uint32_t pointer = getl(entry + kPointerOffset);
    const std::uint32_t count = getl(entry + kCountOffset);
    if (pointer < kHeaderSize || pointer >= size_) {
      *why = "its bytes lie outside the file";
      return 0;
    }
    // The entry's byte count plays no part for an external document: its region ends where its
    // volume record does.
    if (getw(entry + kStatusOffset) & kStatusExternal) {
      VolumeRecord record;
      Status s = ReadVolumeRecordAt(ReaderOf(io_), pointer, size_, &record);
      if (s.ok() && record.complete) return record.end;
      *why = s.ok() ? "its volume record is not ended by NUL and 0x1A" : s.message();
      return 0;
    }
    // Added in 64 bits, so a damaged count near 4 GiB cannot wrap round to a position inside the
    // file. With pointer 16644 and count 100 the mark is at 16744 and the region ends at 16745.
    const std::uint64_t mark_at = std::uint64_t{pointer} + count;
    std::uint8_t mark = 0;
    if (mark_at >= size_) {
      *why = "its bytes lie past the end of the file";
      return 0;
    }
    if (!Read(mark_at, Bytes(&mark, 1)) || mark != kDocumentEnd) {
      *why = "its bytes are not followed by 0x1A";
      return 0;
    }
    return mark_at + 1;
  }

 private:
  FileIo& io_;
  std::uint64_t size_;
};

// The steps share last_id_ and taken_: whatever is taken moves last_id_ on, and the scan accepts
// only a block whose IDs continue from there.
class IndexFinder {
 public:
  IndexFinder(Reader& reader, std::uint16_t index_size, std::uint16_t header_last_id)
      : reader_(reader),
        index_size_(index_size),
        block_size_(BlockSize(index_size)),
        hidden_(header_last_id) {}

  // The order matters. The chain sets the ID the scan starts from, and the hidden entries come
  // last because they are checked against every entry found before them. found_ is moved out, so
  // an IndexFinder serves for one call.
  std::vector<FoundEntry> Find(std::uint64_t first_block) {
    FollowChain(first_block);
    ScanForBlocks();
    TakeHidden();
    return std::move(found_);
  }

 private:
  // A candidate block at `pos`, read whole from inside the file.
  bool ReadBlock(std::uint64_t pos, std::vector<std::uint8_t>* block) {
    block->resize(block_size_);
    return pos >= kHeaderSize && pos + block_size_ <= reader_.size() && reader_.Read(pos, *block);
  }

  // The used entries of the block at `pos` (up to the first free one).
  void Take(std::uint64_t pos, const std::uint8_t* block) {
    taken_.insert(pos);
    for (std::uint32_t k = 0; k < index_size_; ++k) {
      FoundEntry e;
      std::memcpy(e.bytes, EntryAt(block, k), kEntrySize);
      if (e.id() == 0) break;
      last_id_ = e.id();
      found_.push_back(e);
    }
  }

  // As far as the chain holds; where it is damaged, the scan goes on.
  void FollowChain(std::uint64_t first_block) {
    ChainWalker chain(reader_.io(), reader_.size(), first_block, index_size_);
    while (chain.Next()) {
      // Only blocks of the chain are shown to hidden_; those the scan finds go through Take alone.
      hidden_.Add(chain.block());
      Take(chain.block().pos(), chain.block().bytes().data());
    }
  }

  // The documents hidden behind a free entry (store/chain.h) whose region
  // can be read and overlaps no other document's, each among the others
  // in the order of its ID.
  void TakeHidden() {
    std::vector<FoundEntry> hidden;
    for (const HiddenEntry& h : hidden_.Damage()) {
      FoundEntry e;
      if (h.id != 0 && reader_.Read(h.offset, Bytes(e.bytes, kEntrySize))) hidden.push_back(e);
    }
    if (hidden.empty()) return;
    struct Span {
      std::uint64_t start, end;
      std::size_t hidden;  // its index in `hidden`, or SIZE_MAX for a found entry
    };
    std::vector<Span> spans;
    std::string why;
    // An entry whose document cannot be read gets no span: a hidden one then stays unsound, and a
    // found one cannot rule out a hidden one.
    auto span_of = [&](const FoundEntry& e, std::size_t k) {
      if (std::uint64_t end = reader_.ReadableEnd(e.bytes, &why))
        spans.push_back({getl(e.bytes + kPointerOffset), end, k});
    };
    for (const FoundEntry& e : found_) span_of(e, SIZE_MAX);
    for (std::size_t k = 0; k < hidden.size(); ++k) span_of(hidden[k], k);
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<bool> sound(hidden.size(), false);
    std::uint64_t end_before = 0;
    // end_before is the furthest end of all earlier spans, not just of the previous one: after
    // 300..400 and 350..360, a span at 380 still overlaps the first. Looking forward, the next
    // span is enough, since the later ones start no earlier.
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const bool overlaps = spans[i].start < end_before ||
                            (i + 1 < spans.size() && spans[i + 1].start < spans[i].end);
      // Two hidden entries that overlap each other are both dropped, while a found entry stays in
      // found_ whatever it overlaps.
      if (spans[i].hidden != SIZE_MAX) sound[spans[i].hidden] = !overlaps;
      end_before = std::max(end_before, spans[i].end);
    }
    std::vector<FoundEntry> taken;
    for (std::size_t k = 0; k < hidden.size(); ++k)
      if (sound[k]) taken.push_back(hidden[k]);
    std::stable_sort(taken.begin(), taken.end(),
                     [](const FoundEntry& a, const FoundEntry& b) { return a.id() < b.id(); });
    std::vector<FoundEntry> merged;
    merged.reserve(found_.size() + taken.size());
    std::size_t t = 0;
    // found_ keeps its own order and the hidden entries are slotted in: 1, 2, 5 with 3, 7 gives 1,
    // 2, 3, 5, 7. On equal IDs the found entry comes first.
    for (const FoundEntry& e : found_) {
      while (t < taken.size() && taken[t].id() < e.id()) merged.push_back(taken[t++]);
      merged.push_back(e);
    }
    merged.insert(merged.end(), taken.begin() + static_cast<std::ptrdiff_t>(t), taken.end());
    found_ = std::move(merged);
  }

  // A block elsewhere counts when its used entries go on from the last ID
  // and every one of them is a readable document.
  bool Counts(const std::vector<std::uint8_t>& block) {
    std::uint16_t id = last_id_;
    std::uint32_t used = 0;
    for (; used < index_size_; ++used) {
      const std::uint8_t* e = EntryAt(block.data(), used);
      if (getw(e + kIdOffset) == 0) break;
      // After ID 40 a block with 41, 42 and then a free entry counts, one with 41, 43 does not.
      // The sum is wider than 16 bits, so after 65535 it is 65536, which no stored ID equals.
      if (getw(e + kIdOffset) != id + 1u) return false;
      ++id;
      std::string why;
      if (reader_.ReadableEnd(e, &why) == 0) return false;
    }
    return used > 0;
  }

  // One pass from front to back. Since last_id_ rises with each block taken, several lost blocks
  // that follow each other in the file are all picked up. Header size and chunk size are multiples
  // of the alignment, so each position tried is one too.
  void ScanForBlocks() {
    constexpr std::size_t kChunk = 1 << 20;
    // A candidate's first ID is read from the chunk, which holds it for
    // every candidate position in the chunk.
    constexpr std::size_t kFirstIdEnd = EntryOffset(0, 0) + kIdOffset + 2;
    // The extra bytes overlap the start of the next chunk, so the first ID of a candidate at the
    // very end of this one is still in memory.
    std::vector<std::uint8_t> chunk(kChunk + kFirstIdEnd);
    std::vector<std::uint8_t> block;
    const std::uint64_t size = reader_.size();
    for (std::uint64_t base = kHeaderSize; base + block_size_ <= size && last_id_ < kMaxDocumentId;
         base += kChunk) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - base));
      if (!reader_.Read(base, Bytes(chunk.data(), n))) return;
      for (std::size_t at = 0; at < kChunk && at + kFirstIdEnd <= n; at += kBlockAlignment) {
        const std::uint64_t pos = base + at;
        // This cheap test on two bytes spares reading a whole block at nearly every position.
        if (getw(EntryAt(chunk.data() + at, 0) + kIdOffset) != last_id_ + 1u || taken_.count(pos))
          continue;
        if (ReadBlock(pos, &block) && Counts(block)) Take(pos, block.data());
      }
    }
  }

  Reader& reader_;
  const std::uint16_t index_size_;
  const std::uint32_t block_size_;
  HiddenEntryRule hidden_;
  std::vector<FoundEntry> found_;
  std::unordered_set<std::uint64_t> taken_;
  // The ID of the entry taken last. It is 0 before any, so when the chain gives nothing the scan
  // looks for a block that begins with ID 1.
  std::uint16_t last_id_ = 0;
};

// The new folder, written front to back: documents behind the blocks they
// are listed in, each block at a multiple of the alignment.
class NewFolderWriter {
 public:
  NewFolderWriter(FileIo& out, const std::uint8_t* old_header) : out_(out) {
    std::tm created{};
    EncodeNewHeader(created, header_);
    // Only the three creation date bytes come from the old header; they replace those made from
    // the empty date above.
    std::memcpy(header_ + kCreatedOffset, old_header + kCreatedOffset, 3);
  }

  // Copies one document and sets *id to its new ID; when the new folder
  // has no room for it, sets *why instead. Fails only when writing fails.
  Status Add(FileIo& in, const FoundEntry& entry, std::uint64_t region_end, std::uint16_t* id,
             std::string* why) {
    if (next_id_ == kMaxDocumentId) {
      *why = "the new folder holds 65535 documents";
      return Status::Ok();
    }
    if (blocks_.empty() || used_ == kDefaultIndexSize) {
      // Rounds up to the alignment: with end_ at 16745 the block goes to 16748 and ends at 33136.
      // The first block needs no rounding and lands at 256, right behind the header.
      const std::uint64_t at = (end_ + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
      if (at + kBlockSize > kMaxPosition) {
        *why = "the new folder would pass 4 GiB";
        return Status::Ok();
      }
      // The previous block is still in memory, so its next-block pointer can be filled in now.
      if (!blocks_.empty()) putl(static_cast<std::uint32_t>(at), blocks_.back().bytes.data());
      blocks_.push_back({at, std::vector<std::uint8_t>(kBlockSize, 0)});
      end_ = at + kBlockSize;
      used_ = 0;
    }
    const std::uint32_t pointer = getl(entry.bytes + kPointerOffset);
    const std::uint64_t length = region_end - pointer;
    // A block opened just above stays even when the document is refused here; a shorter document
    // that comes later may still go into it.
    if (end_ + length > kMaxPosition) {
      *why = "the new folder would pass 4 GiB";
      return Status::Ok();
    }
    Status s = Copy(in, pointer, length);
    if (!s.ok()) return s;
    std::uint8_t* e = EntryAt(blocks_.back().bytes.data(), used_);
    // Carries over texts, date, name, count and status as they were. The ID and pointer are then
    // replaced, and the bytes behind the fields stay zero.
    std::memcpy(e, entry.bytes, kEntryFieldsSize);
    *id = ++next_id_;
    putw(*id, e + kIdOffset);
    putl(static_cast<std::uint32_t>(end_), e + kPointerOffset);
    end_ += length;
    ++used_;
    return Status::Ok();
  }

  Status Finish() {
    // With nothing saved the result is still a complete empty folder: header and one free block,
    // 16644 bytes.
    if (blocks_.empty()) blocks_.push_back({kHeaderSize, std::vector<std::uint8_t>(kBlockSize, 0)});
    Status s;
    for (const auto& b : blocks_)
      if (s.ok()) s = out_.WriteAt(b.at, b.bytes);
    putw(next_id_, header_ + kLastIdOffset);
    if (s.ok()) s = out_.WriteAt(0, ConstBytes(header_, kHeaderSize));
    if (s.ok()) s = out_.Sync();
    return s;
  }

 private:
  // Writes at end_ without moving it; Add does that once the whole region is copied. The length
  // includes the end byte, so the 0x1A comes along with the document.
  Status Copy(FileIo& in, std::uint64_t from, std::uint64_t length) {
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 20)));
    for (std::uint64_t done = 0; done < length;) {
      Bytes piece(buffer.data(),
                  static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done)));
      std::size_t got = 0;
      Status s = in.ReadAt(from + done, piece, &got);
      if (s.ok() && got < piece.size()) s = Status::IOError("the damaged file ended early");
      if (s.ok()) s = out_.WriteAt(end_ + done, piece);
      if (!s.ok()) return s;
      done += piece.size();
    }
    return Status::Ok();
  }

  struct Block {
    std::uint64_t at;
    std::vector<std::uint8_t> bytes;
  };
  FileIo& out_;
  std::uint8_t header_[kHeaderSize];
  std::vector<Block> blocks_;
  std::uint64_t end_ = kHeaderSize;
  std::uint32_t used_ = 0;
  std::uint16_t next_id_ = 0;
};

}  // namespace

std::string SalvageLine(const SalvagedDocument& doc) {
  // New IDs start at 1, so 0 means the document was not copied and why holds the reason.
  if (doc.new_id != 0)
    return "saved " + std::to_string(doc.old_id) + " as " + std::to_string(doc.new_id);
  return "lost " + std::to_string(doc.old_id) + ": " + doc.why;
}

// Gives one record for each entry found, lost ones included. A document that cannot be read is not
// a failure: the result can be Ok with nothing saved.
Status Salvage(const std::string& damaged, const std::string& new_path,
               std::vector<SalvagedDocument>* documents) {
  documents->clear();
  UniqueFd in_fd;
  struct stat st {};
  Status opened = OpenRegularFile(damaged, O_RDONLY, &in_fd, &st);
  if (opened.code() == Status::Code::kInvalidArgument)
    return Status::InvalidArgument("?Open failed for file " + damaged + " (not a regular file)");
  if (!opened.ok()) return Status::NotFound("?Open failed for file " + damaged);
  std::unique_ptr<FileIo> in = NewPosixFileIo(in_fd.release());
  Status s = LockFolder(in->fd(), LockRange::kAccess, LockKind::kShared, kLockWaitMs, damaged);
  if (!s.ok()) return s;
  Reader reader(*in, static_cast<std::uint64_t>(st.st_size));
  std::uint8_t header[kHeaderSize];
  if (!reader.Read(0, header))
    return Status::Corruption("?Damaged folder " + damaged + " - the header is cut short");
  FolderHeader h = DecodeHeader(header);
  // A damaged index size would make every block the wrong length, so the usual 128 entries are
  // assumed instead.
  if (h.index_size == 0 || h.index_size > kMaxIndexSize) h.index_size = kDefaultIndexSize;
  std::vector<FoundEntry> entries = IndexFinder(reader, h.index_size, h.last_id).Find(h.first_block);

  int out_fd = -1;
  s = CreateExclusive(new_path, &out_fd);
  // Returns before the unlink below can apply, which would otherwise remove a file this call did
  // not create.
  if (!s.ok()) return s;
  std::unique_ptr<FileIo> out = NewPosixFileIo(out_fd);
  NewFolderWriter writer(*out, header);
  for (const FoundEntry& e : entries) {
    SalvagedDocument doc{e.id(), 0, {}};
    const std::uint64_t end = reader.ReadableEnd(e.bytes, &doc.why);
    // After a failure nothing more is copied, and the loop only runs out; the records are cleared
    // below.
    if (end != 0 && s.ok()) s = writer.Add(*in, e, end, &doc.new_id, &doc.why);
    documents->push_back(std::move(doc));
  }
  if (s.ok()) s = writer.Finish();
  if (!s.ok()) {
    out.reset();
    ::unlink(new_path.c_str());
    documents->clear();
    return Status::IOError("?Salvage failed writing " + new_path + " (" + s.message() + ")");
  }
  return Status::Ok();
}

}  // namespace orv
