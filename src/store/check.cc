/*
 * Holds a folder file against its format in one pass and collects each departure as a finding,
 * either damage or a note. The header comes first, because its index size and last document ID
 * steer all that follows. The walk along the block chain then checks the entries and gathers the
 * region each part occupies. The ID and coverage checks run only after a complete walk; after a
 * broken one they would report unreached documents as gaps.
 */
#include "store/check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/coding.h"
#include "base/regular_file.h"
#include "base/unique_fd.h"
#include "store/chain.h"
#include "store/folder_format.h"
#include "store/regions.h"
#include "store/volume_record.h"

namespace orv {

namespace {

std::string At(std::uint64_t pos) { return std::to_string(pos); }

class Checker {
 public:
  explicit Checker(FileIo& io) : io_(io) {}

  std::vector<CheckFinding> Run() {
    if (ReadHeader()) WalkChain();
    if (walked_) {
      CheckLastId();
      CheckCoverage();
    }
    return std::move(findings_);
  }

 private:
  void Damage(std::string text) { findings_.push_back({true, std::move(text)}); }
  void Note(std::string text) { findings_.push_back({false, std::move(text)}); }

  // Reads exactly dst.size() bytes, or gives what was there in *got.
  bool Read(std::uint64_t offset, Bytes dst, std::size_t* got) {
    // A short read at the end of the file still counts as success, so callers must compare *got
    // with what they need; only a failed call becomes a finding.
    Status s = io_.ReadAt(offset, dst, got);
    if (!s.ok()) Damage("reading at " + At(offset) + " failed: " + s.message());
    return s.ok();
  }

  bool ReadHeader();
  void WalkChain();
  void CheckBlock(const ChainBlock& block);
  void CheckEntry(const EntrySlot& slot);
  void CheckStored(std::uint16_t id, std::uint32_t pointer, std::uint32_t count);
  void CheckRecord(std::uint16_t id, std::uint32_t pointer);
  void CheckLastId();
  void CheckCoverage();
  bool IsPadding(std::uint64_t start, std::uint64_t end);

  FileIo& io_;
  std::vector<CheckFinding> findings_;
  std::uint64_t size_ = 0;
  FolderHeader header_;
  std::vector<Region> regions_;
  HiddenEntryRule hidden_{0};  // set once the header is read
  std::uint16_t last_id_ = 0;  // of the last entry walked
  bool walked_ = false;        // the whole chain could be walked
};

bool Checker::ReadHeader() {
  Status s = io_.Size(&size_);
  if (!s.ok()) {
    Damage("the file's size cannot be read: " + s.message());
    return false;
  }
  std::uint8_t bytes[kHeaderSize];
  std::size_t got = 0;
  if (!Read(0, bytes, &got)) return false;
  if (got < kHeaderSize) {
    Damage("the header is cut short: the file has " + At(size_) + " bytes, a folder at least " +
           At(kHeaderSize));
    return false;
  }
  header_ = DecodeHeader(bytes);
  hidden_ = HiddenEntryRule(header_.last_id);
  std::uint16_t version = getw(bytes + kVersionOffset);
  if (version != kVersion) Note("the header's version is " + At(version) + ", not 1");
  // The walk sizes its blocks from this value, so one out of range stops the check here, while an
  // odd version is only noted.
  if (header_.index_size == 0 || header_.index_size > kMaxIndexSize) {
    Damage("index size " + At(header_.index_size) + " is not between 1 and " + At(kMaxIndexSize));
    return false;
  }
  regions_.push_back(HeaderRegion());
  return true;
}

void Checker::WalkChain() {
  const std::uint32_t block_size = BlockSize(header_.index_size);
  ChainWalker chain(io_, size_, header_.first_block, header_.index_size);
  while (chain.Next()) {
    const ChainBlock& block = chain.block();
    regions_.push_back(BlockRegion(block.pos(), block_size));
    CheckBlock(block);
  }
  if (chain.damaged()) {
    Damage(chain.StopText());
    return;
  }
  walked_ = true;
  // Whether a hidden entry is damage can hang on the IDs of all entries, so this waits until the
  // last block has been added.
  for (const HiddenEntry& e : hidden_.Damage()) Damage(hidden_.Text(e));
}

// The block's used entries, then what lies behind its first free one.
void Checker::CheckBlock(const ChainBlock& block) {
  for (std::uint32_t k = 0; k < block.used(); ++k) CheckEntry(block.slot(k));
  hidden_.Add(block);
  for (std::string& note : BlockNotes(block, header_.last_id)) Note(std::move(note));
}

void Checker::CheckEntry(const EntrySlot& slot) {
  const std::uint8_t* e = slot.bytes;
  const std::uint64_t entry_pos = slot.offset;
  const std::uint16_t id = getw(e + kIdOffset);
  const std::uint32_t pointer = getl(e + kPointerOffset);
  const std::uint32_t count = getl(e + kCountOffset);
  const std::uint16_t status = getw(e + kStatusOffset);
  // The sum is an int: after ID 65535 it is 65536, which no 16-bit ID matches, so a wrap to 0 is
  // noted. Counting resumes from the ID found: 1, 2, 5, 6 gives one note, at 5.
  if (id != last_id_ + 1 && last_id_ == 0)
    Note("the first document (entry at " + At(entry_pos) + ") has ID " + At(id) + ", not 1");
  else if (id != last_id_ + 1)
    Note("document " + At(id) + " (entry at " + At(entry_pos) + ") follows document " +
         At(last_id_) + ": the IDs are not 1, 2, 3 ...");
  last_id_ = id;
  if (status & ~kStatusExternal)
    Note("document " + At(id) + " has status " + At(status) + "; only 0 and 2 are written");
  const bool external = status & kStatusExternal;
  // What Folder::Open holds against a document: its region outside the file.
  switch (EntryFault fault = EntryFaultOf(pointer, count, external, size_)) {
    case EntryFault::kNone:
      break;
    // Both faults return before a region is recorded. A span into the header would otherwise turn
    // up again as an overlap and end the coverage check.
    case EntryFault::kIntoHeader:
      Damage(EntryFaultText(fault, id, pointer));
      return;
    case EntryFault::kPastEnd:
      Damage(EntryFaultText(fault, id, pointer) + " (at " + At(pointer) + ", " +
             At(external ? 0 : count) + " bytes)");
      return;
  }
  if (external)
    CheckRecord(id, pointer);
  else
    CheckStored(id, pointer, count);
}

void Checker::CheckStored(std::uint16_t id, std::uint32_t pointer, std::uint32_t count) {
  // Widened before adding: 0xFFFFFFF0 + 0x20 gives 0x100000010 here, where 32 bits would wrap to
  // 0x10 and test a byte near the file's start.
  std::uint64_t mark_at = std::uint64_t{pointer} + count;
  std::uint8_t mark = 0;
  std::size_t got = 0;
  if (!Read(mark_at, Bytes(&mark, 1), &got)) return;
  if (got != 1 || mark != kDocumentEnd)
    Note("document " + At(id) + ": its " + At(count) + " bytes at " + At(pointer) +
         " are not followed by 0x1A");
  // The end is exclusive and takes in the mark byte, found or not: 10 bytes at 100 make the region
  // 100 to 111.
  regions_.push_back({pointer, mark_at + 1, Region::Kind::kDocument, id});
}

void Checker::CheckRecord(std::uint16_t id, std::uint32_t pointer) {
  VolumeRecord record;
  Status s = ReadVolumeRecordAt(ReaderOf(io_), pointer, size_, &record);
  if (!s.ok()) {
    Damage("reading at " + At(pointer) + " failed: " + s.message());
    return;
  }
  regions_.push_back({pointer, record.end, Region::Kind::kDocument, id});
  const std::string& text = record.text;
  std::string part;
  // Splits the text into parts from the first backslash on; what stands before it is not examined.
  // The turn at i == text.size() acts as a closing separator, so a final ".." is seen too. In
  // VOL\..\x the scan starts at 3, gathers ".." from 4 and 5 and notes it at 6.
  for (std::size_t i = text.find('\\'); i != std::string::npos && i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\' || text[i] == '/') {
      if (part == "..") {
        Note("document " + At(id) + ": its volume record climbs out of its volume with \"..\"");
        break;
      }
      part.clear();
    } else {
      part += text[i];
    }
  }
  if (!record.has_nul)
    Note("document " + At(id) + ": its volume record at " + At(pointer) + " has no NUL");
  else if (!record.complete)
    Note("document " + At(id) + ": its volume record at " + At(pointer) +
         " is not ended by NUL and 0x1A");
}

void Checker::CheckLastId() {
  // With h = 5, last IDs of 5 and 6 pass, while 4 and 7 are noted. A folder without entries passes
  // when h is 0 too.
  const std::uint16_t h = header_.last_id;
  // This program writes the header last: an addition cut off before it
  // leaves the header one behind, and the next addition mends it.
  if (last_id_ == h || last_id_ == h + 1) return;
  if (h > last_id_)
    Note("the header's last document ID is " + At(h) + ", the last document's " + At(last_id_) +
         ": the next addition goes on from " + At(last_id_ + 1) + " and corrects the header");
  else
    Note("the header's last document ID is " + At(h) + ", the last document's " + At(last_id_));
}

// No two regions overlap, and every byte of the file is the header's, a
// block's or a document's, but for zero padding in front of a block.
void Checker::CheckCoverage() {
  if (auto overlap = FindOverlap(&regions_)) {
    Damage(*overlap);
    return;
  }
  std::uint64_t covered = 0;  // end of the regions so far
  // With covered at 101 and the next region at 104, the 3 bytes between are a gap, passed over
  // only when that region is a block and they are padding.
  for (const Region& r : regions_) {
    if (r.start > covered && !(r.kind == Region::Kind::kBlock && IsPadding(covered, r.start)))
      Note(At(r.start - covered) + " bytes at " + At(covered) + " are referenced by no entry");
    covered = std::max(covered, r.end);
  }
  if (size_ > covered)
    Note(At(size_ - covered) + " bytes at " + At(covered) +
         " behind the last document are referenced by no entry; the next addition reclaims them");
}

bool Checker::IsPadding(std::uint64_t start, std::uint64_t end) {
  // Padding is shorter than the alignment: for a block at 104 aligned to 4, a gap from 101 may
  // pass but one from 100 may not, as 100 was aligned already. The same test keeps the read below
  // within the buffer.
  if (end % kBlockAlignment != 0 || end - start >= kBlockAlignment) return false;
  std::uint8_t bytes[kBlockAlignment] = {};
  std::size_t got = 0;
  Status s = io_.ReadAt(start, Bytes(bytes, end - start), &got);
  return s.ok() && got == end - start &&
         std::all_of(bytes, bytes + got, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

std::vector<CheckFinding> CheckFolderFile(FileIo& io) { return Checker(io).Run(); }

Status CheckFolder(const std::string& path, std::vector<CheckFinding>* findings) {
  // Ok means only that the file could be opened; damage shows in the findings.
  findings->clear();
  // release() later hands the descriptor to a temporary FileIo, which lives to the end of that
  // statement, so through the whole check, and then closes it.
  UniqueFd fd;
  Status s = OpenRegularFile(path, O_RDONLY, &fd);
  if (s.code() == Status::Code::kInvalidArgument)
    return Status::InvalidArgument("?Open failed for file " + path + " (not a regular file)");
  if (!s.ok()) return Status::NotFound("?Open failed for file " + path);
  *findings = CheckFolderFile(*NewPosixFileIo(fd.release()));
  return Status::Ok();
}

}  // namespace orv
