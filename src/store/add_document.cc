// Appending documents to the open folder, one or a batch at a time.
//
// A batch changes the file in this order, each phase made durable before
// the next, so that a crash, a full disk, a failed write or a power loss
// (which may keep any part of the writes since the last sync, each cut at
// a sector boundary) never leaves an entry that names bytes which are not
// on disk, an ID in front of a half-written entry, or a gap in the IDs:
//   1. for each document in turn: a new zeroed index block at the end when
//      the last block is full (behind zero bytes that bring it to a multiple
//      of 4, so that no pointer or ID in it crosses a sector), then the
//      document's bytes and 0x1A (or its volume record) at the end (the
//      file may gather these appends into fewer writes: FileIo::AppendAt);
//      fdatasync;
//   2. every entry's fields with its ID still 0 (a free entry), and a 0
//      over any ID that an earlier, interrupted batch left behind the last
//      block's first free entry; fdatasync;
//   3. block by block along the chain: the pointer that links the block
//      when it is new, then the IDs of its entries; fdatasync. A block's
//      entries thus get their IDs only once the block before is full on
//      disk, so the used entries always form one run;
//   4. the header's last document ID; fdatasync.
// A failure undoes what phases 2-4 wrote, in reverse order, and cuts the
// file back to its old end, so the folder is byte for byte what it was and
// no document of the batch is added. The next ID follows the entries' largest: the header
// is written last, so after this program's crash it lags behind the
// entries (an older writer's may have left it ahead), and the run of IDs
// goes on without a gap either way. Before 1, bytes behind the last
// referenced region (a killed addition's) are cut off and the cut synced.
// Source files are deleted only after 4.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "base/regular_file.h"
#include "base/unique_fd.h"
#include "store/chain.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "store/own_additions.h"

namespace orv {

// Where one document of a batch goes.
struct Folder::Placement {
  bool new_block = false;            // a block was appended just before its bytes
  std::uint32_t block = 0;           // the block that holds its entry
  std::uint32_t previous_block = 0;  // the block linked to a new one
  DOC doc;                           // the entry, as the list will hold it
};

namespace {

constexpr std::uint64_t kMaxPosition = UINT32_MAX;
// A document up to this size is read whole and written with its end byte.
constexpr std::size_t kSmallDocument = 256 * 1024;

const std::string kDiskError = "?Disk Error";

// The directory's absolute path with symbolic links resolved, or itself.
std::string RealDirectory(const std::string& dir) {
  char* real = ::realpath(dir.c_str(), nullptr);
  if (!real) return dir;
  std::string out(real);
  std::free(real);
  return out;
}

Status DiskError() { return Status::IOError(CrashText(kDiskError, 1)); }

Status NoMemoryToAdd() { return Status::IOError("AddDocument; Memory Allocation Failed."); }

// Writes 0 over every ID behind the first free entry of `block`. No reader
// looks there, but a batch cut short by a power loss can leave IDs there,
// which would show once the entries in front of them are used.
Status ClearStaleIds(FileIo& io, std::uint32_t block, std::uint32_t used,
                     std::uint16_t index_size) {
  if (used + 1 >= index_size) return Status::Ok();
  const std::uint64_t start = EntryOffset(block, used + 1);
  std::vector<std::uint8_t> entries(std::size_t{index_size - used - 1u} * kEntrySize);
  std::size_t got = 0;
  if (!io.ReadAt(start, entries, &got).ok()) return DiskError();
  const std::uint8_t zero[2] = {};
  for (std::size_t at = 0; at + kEntrySize <= got; at += kEntrySize)
    if (getw(entries.data() + at) != 0 && !io.WriteAt(start + at, zero).ok()) return DiskError();
  return Status::Ok();
}

}  // namespace

// A document of a batch, checked before anything is written. It is opened
// only while it is looked at or copied: a batch may hold more files than a
// process may keep open.
struct Folder::Source {
  const PendingDocument* pending = nullptr;
  struct stat st {};
  std::string record;  // the volume record with its NUL and 0x1A, when external
};

namespace {

// A document's file opened for reading, never blocking (a FIFO does not
// wait for a writer), and only when it is a regular file.
UniqueFd OpenSource(const std::string& path, struct stat* st) {
  UniqueFd fd;
  OpenRegularFile(path, O_RDONLY, &fd, st);
  return fd;
}

Status OpenFailed(const std::string& path) {
  return Status::NotFound(CrashText("?Open failed for - " + path, 1));
}

}  // namespace

Status Folder::AddDocument(const PendingDocument& doc) {
  std::vector<Status> results;
  Status s = AddDocuments(std::span<const PendingDocument>(&doc, 1), &results);
  return results.empty() ? s : results[0];
}

bool Folder::IsFolderFile(const struct stat& st) const {
  struct stat self;
  return ::fstat(io_->fd(), &self) == 0 && self.st_dev == st.st_dev && self.st_ino == st.st_ino;
}

Status Folder::PrepareSource(const PendingDocument& pending, Source* out) {
  Source& source = *out;
  source.pending = &pending;
  UniqueFd file = OpenSource(pending.path, &source.st);
  if (!file) return OpenFailed(pending.path);
  if (IsFolderFile(source.st))
    return Status::InvalidArgument("?A folder cannot be added to itself - " + pending.path);
  if (static_cast<std::uint64_t>(source.st.st_size) > kMaxPosition)
    return Status::Full("?Document too large for a folder - " + pending.path);
  if (pending.external) {
    std::string dir = RealDirectory(DirectoryOf(pending.path));
    auto volume = options_.volumes ? options_.volumes(dir) : std::nullopt;
    if (!volume) return Status::NoVolumeLabel("Failed to get the Volume Label");
    source.record = ExternalRecordText(*volume, dir);
    source.record.push_back('\0');
    source.record.push_back(static_cast<char>(kDocumentEnd));
  }
  return Status::Ok();
}

namespace {

// The first failure among `results`; a document left out as added
// meanwhile (kAlreadyExists) is none.
Status FirstFailure(const std::vector<Status>& results) {
  for (const Status& r : results)
    if (!r.ok() && r.code() != Status::Code::kAlreadyExists) return r;
  return Status::Ok();
}

}  // namespace

Status Folder::AddDocuments(std::span<const PendingDocument> batch, std::vector<Status>* results,
                            const StillToAdd& still_to_add) {
  try {
    results->assign(batch.size(), Status::Ok());
  } catch (const std::bad_alloc&) {
    results->clear();
    return NoMemoryToAdd();
  }
  if (batch.empty()) return Status::Ok();
  auto fail_all = [results](const Status& s) {
    for (Status& r : *results) r = s;
    return s;
  };
  if (read_only_) return fail_all(Status::InvalidArgument("?Folder is read-only - " + path_));
  if (hides_documents()) return fail_all(HiddenDocumentsRefusal());

  // Every source is opened and looked at before a lock is taken, those
  // stored whole by several threads (a batch of letters waits on the file
  // system, not on the processor); an external one asks for its volume.
  std::vector<Source> sources;
  std::vector<std::size_t> accepted;  // indices into batch
  try {
    std::vector<Source> prepared(batch.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> no_memory{false};
    auto prepare = [&](bool external) {
      for (std::size_t i; (i = next++) < batch.size();) {
        if (batch[i].external != external) continue;
        try {
          (*results)[i] = PrepareSource(batch[i], &prepared[i]);
        } catch (const std::bad_alloc&) {
          no_memory = true;
        }
      }
    };
    constexpr std::size_t kSourcesPerThread = 256;
    const std::size_t threads = std::min<std::size_t>(8, 1 + batch.size() / kSourcesPerThread);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(prepare, false);
      } catch (const std::system_error&) {
        break;  // fewer threads, the same checks
      }
    }
    prepare(false);
    for (std::thread& t : helpers) t.join();
    next = 0;
    prepare(true);
    if (no_memory) return fail_all(NoMemoryToAdd());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if ((*results)[i].ok()) {
        sources.push_back(std::move(prepared[i]));
        accepted.push_back(i);
      }
    }
  } catch (const std::bad_alloc&) {
    return fail_all(NoMemoryToAdd());
  }
  if (sources.empty()) return (*results)[0];

  // Noted, so that an index beside the folder knows the change for this
  // process's own (own_additions.h).
  std::string stamp_before = FileStamp(io_->fd());
  auto noted = [&](Status s) {
    struct stat st;
    if (s.ok() && ::fstat(io_->fd(), &st) == 0)
      NoteOwnAddition(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      stamp_before, FileStamp(io_->fd()));
    return s;
  };
  if (options_.access == FolderAccess::kWrite) return noted(AddBatch(sources, accepted, results));

  // kDesktop and kAdd hold no exclusive lock while open: the list is
  // brought up to date under the exclusive lock, before anything is
  // appended (kAdd taking the presence lock too, refused at once while a
  // desktop program has the folder open).
  const int fd = io_->fd();
  const bool presence = options_.access == FolderAccess::kAdd;
  Status s;
  if (presence) s = LockFolder(fd, LockRange::kPresence, LockKind::kExclusive, 0, path_);
  if (s.ok())
    s = LockFolder(fd, LockRange::kAccess, LockKind::kExclusive, options_.lock_wait_ms, path_);
  if (!s.ok()) {
    if (presence) UnlockFolder(fd, LockRange::kPresence);
    return fail_all(s);
  }
  // What others added before the lock is theirs.
  stamp_before = FileStamp(fd);
  adding_ = true;  // loading the list again keeps the exclusive lock
  bool added = false;
  const std::size_t listed = docs_.size();
  s = AddedElsewhere(&added);
  if (s.ok() && added) {
    s = GetDocIndex();
    ++reloads_;
  }
  // What another program added meanwhile may be what this batch holds.
  if (s.ok() && added && still_to_add && docs_.size() > listed) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < sources.size(); ++k) {
      if (!still_to_add(*sources[k].pending, listed)) {
        (*results)[accepted[k]] = Status::AlreadyExists("added meanwhile");
        continue;
      }
      sources[kept] = std::move(sources[k]);
      accepted[kept++] = accepted[k];
    }
    sources.resize(kept);
    accepted.resize(kept);
  }
  if (!s.ok())
    fail_all(s);
  else if (!sources.empty())
    s = AddBatch(sources, accepted, results);
  adding_ = false;
  noted(s);
  UnlockFolder(fd, LockRange::kAccess);
  if (presence) UnlockFolder(fd, LockRange::kPresence);
  return s.ok() ? FirstFailure(*results) : s;
}

Status Folder::AddedElsewhere(bool* added) {
  std::uint16_t header_id = 0;
  Status s = ReadLastId(&header_id);
  std::uint8_t bytes[4] = {};
  std::size_t got = 0;
  if (s.ok()) s = io_->ReadAt(last_block_, Bytes(bytes, 4), &got);
  *added = header_id != header_last_id_ || getl(bytes) != 0;
  if (s.ok() && used_in_last_ < index_size_) {
    s = io_->ReadAt(EntryOffset(last_block_, used_in_last_), Bytes(bytes, 2), &got);
    *added = *added || getw(bytes) != 0;
  }
  if (!s.ok()) return DiskError();
  return Status::Ok();
}

Status Folder::CutUnreferencedTail(std::uint64_t* end) {
  if (!io_->Size(end).ok()) return DiskError();
  if (*end <= referenced_end_) return Status::Ok();
  // What a killed addition left behind the last document: no entry names
  // it, so it goes, and crashes do not add up to waste.
  if (!io_->Truncate(referenced_end_).ok() || !io_->Sync().ok()) return DiskError();
  *end = referenced_end_;
  return Status::Ok();
}

Status Folder::AddBatch(const std::vector<Source>& sources, const std::vector<std::size_t>& accepted,
                        std::vector<Status>* results) {
  // Not even the cut: the bytes of hidden documents may lie behind the last listed one.
  if (hides_documents()) {
    const Status s = HiddenDocumentsRefusal();
    for (Status& r : *results) r = s;
    return s;
  }
  if (open_record_ != 0) {
    const Status s = Status::Corruption(
        "?Damaged folder " + path_ + " - the volume record of document " +
        std::to_string(open_record_) +
        " runs to the end of the file without its end bytes; adding would lengthen it");
    for (Status& r : *results) r = s;
    return s;
  }
  std::vector<Placement> placed;
  std::uint16_t header_id = 0;
  std::uint64_t old_end = 0;
  bool writing = false;
  Status s;
  try {
    s = ReadLastId(&header_id);
    // The entries' run goes on from their last ID: a header that lags
    // behind (a crash before it was written) or runs ahead (an older
    // writer's order) is put right by this addition.
    const std::uint16_t last_id = max_id_;
    if (s.ok() && std::uint64_t{last_id} + sources.size() > kMaxDocumentId)
      s = Status::Full("?Folder is full - " + path_ + " would pass the last document ID, 65535");
    if (s.ok()) s = CutUnreferencedTail(&old_end);
    // Everything the success path needs is allocated before the first write.
    docs_.reserve(docs_.size() + sources.size());
    placed.reserve(sources.size());
    writing = s.ok();
    if (s.ok()) s = AppendItems(sources, old_end, last_id, &placed);
    if (s.ok()) s = WriteIndex(placed, last_id);
  } catch (const std::bad_alloc&) {
    s = NoMemoryToAdd();
  }
  if (!s.ok()) {
    if (writing) UndoBatch(placed, old_end, header_id);
    ReportHeld(placed, accepted, s, results);
    return FirstFailure(*results);
  }

  for (Placement& p : placed) {
    MaskControlsOf(&p.doc);  // the file keeps the bytes as given
    docs_.push_back(p.doc);
    max_id_ = std::max(max_id_, p.doc.iUDI);
    if (p.new_block) {
      last_block_ = p.block;
      used_in_last_ = 0;
    }
    ++used_in_last_;
  }
  header_last_id_ = max_id_;
  io_->Size(&file_size_);
  referenced_end_ = file_size_;
  for (const Source& source : sources)
    if (source.pending->delete_source && !source.pending->external)
      ::unlink(source.pending->path.c_str());
  return FirstFailure(*results);
}

// After a failed batch and its undo: each document the folder holds now
// (the undo may have failed too) is reported added, each other one failed.
void Folder::ReportHeld(const std::vector<Placement>& placed,
                        const std::vector<std::size_t>& accepted, const Status& failure,
                        std::vector<Status>* results) {
  for (std::size_t k = 0; k < accepted.size(); ++k) {
    bool held = false;
    if (k < placed.size())
      for (auto d = docs_.rbegin(); d != docs_.rend() && !held; ++d)
        held = d->lpUDI == placed[k].doc.lpUDI && d->iUDI == placed[k].doc.iUDI &&
               d->lpPointer == placed[k].doc.lpPointer;
    (*results)[accepted[k]] = held ? Status::Ok() : failure;
  }
}

Status Folder::AppendItems(const std::vector<Source>& sources, std::uint64_t end,
                           std::uint16_t last_id, std::vector<Placement>* placed) {
  std::uint32_t block = last_block_;
  std::uint32_t used = used_in_last_;
  const std::vector<std::uint8_t> zeros(kBlockAlignment + BlockSize(index_size_), 0);
  // One buffer for the batch's small documents, not one (cleared) for each.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kSmallDocument + 1);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& source = sources[i];
    const PendingDocument& pending = *source.pending;
    Placement p;
    if (used >= index_size_) {
      const std::uint64_t pad = (kBlockAlignment - end % kBlockAlignment) % kBlockAlignment;
      if (end + pad + BlockSize(index_size_) > kMaxPosition)
        return Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
      if (!io_->AppendAt(end, ConstBytes(zeros.data(), pad + BlockSize(index_size_))).ok())
        return DiskError();
      p.new_block = true;
      p.previous_block = block;
      block = static_cast<std::uint32_t>(end + pad);
      used = 0;
      end += pad + BlockSize(index_size_);
    }
    p.block = block;
    DOC& doc = p.doc;
    doc.iUDI = static_cast<std::uint16_t>(last_id + i + 1);
    doc.lpUDI = static_cast<std::uint32_t>(EntryOffset(block, used));
    doc.lpPointer = static_cast<std::uint32_t>(end);
    if (pending.external) {
      if (end + source.record.size() > kMaxPosition)
        return Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.record.data());
      if (!io_->AppendAt(end, ConstBytes(bytes, source.record.size())).ok()) return DiskError();
      doc.ulByteCount = static_cast<std::uint32_t>(source.st.st_size);
      end += source.record.size();
    } else {
      // The descriptor that is read is the one checked: the path may have
      // been changed since PrepareSource looked at it.
      struct stat st {};
      UniqueFd file = OpenSource(pending.path, &st);
      if (!file) return OpenFailed(pending.path);
      if (IsFolderFile(st))
        return Status::InvalidArgument("?A folder cannot be added to itself - " + pending.path);
      std::uint32_t copied = 0;
      Status s = AppendDocumentBytes(file.get(), end, buffer.get(), &copied);
      if (!s.ok()) return s;
      doc.ulByteCount = copied;
      end += std::uint64_t{copied} + 1;
    }
    doc.zsTo = pending.to;  // cut to the fields' widths
    doc.zsFrom = pending.from;
    doc.zsSubject = pending.subject;
    doc.iYear = pending.day.y;
    doc.iMonth = pending.day.m;
    doc.iDay = pending.day.d;
    doc.cOldFileName =
        pending.stored_name.empty() ? StoredName(BaseName(pending.path)) : pending.stored_name;
    doc.wDocStatus = pending.external ? kStatusExternal : 0;
    placed->push_back(std::move(p));
    ++used;
  }
  if (!io_->Sync().ok()) return DiskError();
  return Status::Ok();
}

Status Folder::AppendDocumentBytes(int source_fd, std::uint64_t at, std::uint8_t* buffer,
                                   std::uint32_t* count) {
  // A letter is small: read it whole and write it with its end byte at
  // once. A read that comes up short has met the end of a regular file.
  constexpr std::size_t kSmall = kSmallDocument;
  std::size_t got = 0;
  while (got < kSmall) {
    ssize_t n = ::read(source_fd, buffer + got, kSmall - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::IOError(CrashText("?Read failed for the document", 2));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < kSmall) {
    if (at + got + 1 > kMaxPosition)
      return Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
    buffer[got] = kDocumentEnd;
    if (!io_->AppendAt(at, ConstBytes(buffer, got + 1)).ok()) return DiskError();
    *count = static_cast<std::uint32_t>(got);
    return Status::Ok();
  }
  // A large document: its start as read, the rest copied in the kernel.
  if (!io_->AppendAt(at, ConstBytes(buffer, got)).ok()) return DiskError();
  std::uint32_t rest = 0;
  Status s = CopyDocument(source_fd, at + got, kMaxPosition - 1, &rest);
  if (!s.ok()) return s;
  std::uint64_t total = got + std::uint64_t{rest};
  if (at + total + 1 > kMaxPosition)
    return Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
  std::uint8_t mark = kDocumentEnd;
  if (!io_->AppendAt(at + total, ConstBytes(&mark, 1)).ok()) return DiskError();
  *count = static_cast<std::uint32_t>(total);
  return Status::Ok();
}

Status Folder::CopyDocument(int source_fd, std::uint64_t at, std::uint64_t limit,
                            std::uint32_t* count) {
  std::uint64_t copied = 0;
  Status s = io_->CopyFrom(source_fd, at, limit, &copied);
  if (s.code() == Status::Code::kFull)
    return Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
  if (s.code() == Status::Code::kSourceUnreadable)
    return Status::IOError(CrashText("?Read failed for the document", 2));
  if (!s.ok()) return DiskError();
  *count = static_cast<std::uint32_t>(copied);
  return Status::Ok();
}

// Writes the placed entries in runs of neighbours (entries of one block lie
// side by side), with or without their IDs: one write per block, not two
// per document.
Status Folder::WriteEntries(const std::vector<Placement>& placed, bool with_ids) {
  std::vector<std::uint8_t> run;
  std::size_t first = 0;
  for (std::size_t i = 0; i <= placed.size(); ++i) {
    bool ends_run = i == placed.size() ||
                    (i > first && placed[i].doc.lpUDI != placed[i - 1].doc.lpUDI + kEntrySize);
    if (ends_run && i > first) {
      if (!io_->WriteAt(placed[first].doc.lpUDI, run).ok()) return DiskError();
      run.clear();
      first = i;
    }
    if (i == placed.size()) break;
    std::size_t at = run.size();
    run.resize(at + kEntrySize, 0);
    EncodeEntry(placed[i].doc, run.data() + at);
    if (!with_ids) putw(0, run.data() + at + kIdOffset);
  }
  return Status::Ok();
}

Status Folder::WriteIndex(const std::vector<Placement>& placed, std::uint16_t last_id) {
  // Every entry's body first, while its ID is still 0 (a free entry).
  Status s = ClearStaleIds(*io_, last_block_, used_in_last_, index_size_);
  if (s.ok()) s = WriteEntries(placed, false);
  if (s.ok() && !io_->Sync().ok()) s = DiskError();
  // Then, block by block, the link to a new block and the entries again
  // with their IDs (their other bytes unchanged, so a torn write cannot
  // spoil them).
  for (std::size_t first = 0, end = 0; s.ok() && first < placed.size(); first = end) {
    end = first;
    while (end < placed.size() && placed[end].block == placed[first].block) ++end;
    if (placed[first].new_block) {
      std::uint8_t link[4];
      putl(placed[first].block, link);
      if (!io_->WriteAt(placed[first].previous_block, link).ok()) s = DiskError();
    }
    if (s.ok()) s = WriteEntries({placed.begin() + first, placed.begin() + end}, true);
    if (s.ok() && !io_->Sync().ok()) s = DiskError();
  }
  // The header last: it never names an ID that no entry holds.
  if (s.ok()) {
    std::uint8_t id[2];
    putw(static_cast<std::uint16_t>(last_id + placed.size()), id);
    if (!io_->WriteAt(kLastIdOffset, id).ok()) s = DiskError();
  }
  if (s.ok() && !io_->Sync().ok()) s = DiskError();
  return s;
}

void Folder::UndoBatch(const std::vector<Placement>& placed, std::uint64_t old_end,
                       std::uint16_t last_id) {
  // Best effort: the device has just failed a write and may fail these too.
  // Entries and links behind old_end go with the truncation. The steps go
  // backwards through the order of writing, each synced, so that a crash
  // in the middle leaves the folder as some step of the addition would
  // have: the header first (it may then lag behind the entries, never run
  // ahead of them), then the links to new blocks, then the IDs, then the
  // entries' other bytes and the cut.
  const std::uint8_t zeros[kEntryFieldsSize] = {};
  std::uint8_t id[2];
  putw(last_id, id);
  io_->WriteAt(kLastIdOffset, id);
  io_->Sync();
  for (const Placement& p : placed)
    if (p.new_block && p.previous_block < old_end)
      io_->WriteAt(p.previous_block, ConstBytes(zeros, 4));
  io_->Sync();
  for (const Placement& p : placed)
    if (p.doc.lpUDI < old_end) io_->WriteAt(p.doc.lpUDI, ConstBytes(zeros, 2));
  io_->Sync();
  for (const Placement& p : placed)
    if (p.doc.lpUDI < old_end) io_->WriteAt(p.doc.lpUDI, zeros);
  io_->Truncate(old_end);
  io_->Sync();
  GetDocIndex();  // the list follows whatever the file now holds
}

}  // namespace orv
