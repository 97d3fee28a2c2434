// Creating, opening and loading a folder. Appending is in add_document.cc.
#include "store/folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "base/paths.h"
#include "base/regular_file.h"
#include "base/unique_fd.h"
#include "store/chain.h"
#include "store/folder_format.h"
#include "store/regions.h"
#include "store/volume_record.h"

namespace orv {

namespace {

std::string Damaged(const std::string& path, const std::string& what) {
  return "?Damaged folder " + path + " - " + what;
}

std::string At(std::uint64_t pos) { return std::to_string(pos); }

// A file the user may not write, or one on read-only media.
bool IsReadOnlyError(int err) { return err == EROFS || err == EACCES || err == EPERM; }

Status ReadOnly(const std::string& path) {
  return Status::InvalidArgument("?Folder is read-only - " + path);
}

Status NoMemoryToLoad() { return Status::IOError("?Global Allocate Failed"); }

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return tm;
}

}  // namespace

Folder::Folder(std::string path, std::unique_ptr<FileIo> io, FolderOptions options)
    : path_(std::move(path)), io_(std::move(io)), options_(std::move(options)) {
  if (options_.wrap_io) io_ = options_.wrap_io(std::move(io_));
}

Folder::~Folder() = default;  // closing the descriptor releases the lock

Status NewFolderPath(const std::string& typed, const std::string& folder_ext, std::string* path) {
  *path = typed.find('.') == std::string::npos ? typed + folder_ext : typed;
  std::string file = BaseName(*path);
  if (file.empty() || file == folder_ext)
    return Status::InvalidArgument("?Open Failed for file - " + *path);
  return Status::Ok();
}

Status Folder::Create(const std::string& path, std::unique_ptr<Folder>* out,
                      FolderOptions options) {
  return Create(path, LocalNow(), out, std::move(options));
}

Status Folder::Create(const std::string& path, const std::tm& created, std::unique_ptr<Folder>* out,
                      FolderOptions options) {
  out->reset();
  int fd = -1;
  Status made = CreateExclusive(path, &fd);
  if (!made.ok()) return made;
  std::unique_ptr<Folder> folder(new Folder(path, NewPosixFileIo(fd), std::move(options)));
  Status s = folder->TakeLocks();
  if (s.ok()) {
    // The header and the first, empty index block in one write.
    std::vector<std::uint8_t> bytes(kNewFolderSize, 0);
    EncodeNewHeader(created, bytes.data());
    s = folder->io_->WriteAt(0, bytes);
    if (s.ok()) s = folder->io_->Sync();
    if (!s.ok()) s = Status::IOError("?Open Failed for file - " + path + " (" + s.message() + ")");
  }
  if (s.ok()) s = folder->GetDocIndex();
  if (!s.ok()) {
    folder.reset();
    ::unlink(path.c_str());  // we made it, and it is not a folder yet
    return s;
  }
  *out = std::move(folder);
  return Status::Ok();
}

Status Folder::OpenLocked(const std::string& path, FolderOptions options,
                          std::unique_ptr<Folder>* out) {
  out->reset();
  const FolderAccess access = options.access;
  // Never blocking, and only a regular file: a FIFO or a device put in
  // a folder's place is refused at once, before any lock or read.
  UniqueFd fd;
  Status opened =
      OpenRegularFile(path, access == FolderAccess::kRead ? O_RDONLY : O_RDWR, &fd);
  bool read_only = access == FolderAccess::kRead;
  if (!fd && opened.code() == Status::Code::kNotFound && access != FolderAccess::kRead &&
      IsReadOnlyError(errno)) {
    if (access != FolderAccess::kDesktop && ::access(path.c_str(), F_OK) == 0)
      return ReadOnly(path);
    opened = OpenRegularFile(path, O_RDONLY, &fd);
    read_only = true;
  }
  if (opened.code() == Status::Code::kInvalidArgument)
    return Status::InvalidArgument("?Open failed for file " + path + " (not a regular file)");
  if (!fd) return Status::NotFound("?Open failed for file " + path);
  std::unique_ptr<Folder> folder(new Folder(path, NewPosixFileIo(fd.release()), std::move(options)));
  folder->read_only_ = read_only;
  Status s = folder->TakeLocks();
  if (!s.ok()) return s;
  *out = std::move(folder);
  return Status::Ok();
}

Status Folder::TakeLocks() {
  const int fd = io_->fd();
  const int wait = options_.lock_wait_ms;
  switch (options_.access) {
    case FolderAccess::kRead:
      return LockFolder(fd, LockRange::kAccess, LockKind::kShared, wait, path_);
    case FolderAccess::kDesktop:
      return LockFolder(fd, LockRange::kPresence, LockKind::kShared, wait, path_);
    case FolderAccess::kAdd: {
      // Only tried: the locks are taken for each addition.
      Status s = LockFolder(fd, LockRange::kPresence, LockKind::kExclusive, 0, path_);
      UnlockFolder(fd, LockRange::kPresence);
      return s;
    }
    case FolderAccess::kWrite:
      break;
  }
  // Refused at once while a desktop program has the folder open.
  Status s = LockFolder(fd, LockRange::kPresence, LockKind::kExclusive, 0, path_);
  if (s.ok()) s = LockFolder(fd, LockRange::kAccess, LockKind::kExclusive, wait, path_);
  return s;
}

Status Folder::Open(const std::string& path, std::unique_ptr<Folder>* out, FolderOptions options) {
  std::unique_ptr<Folder> folder;
  Status s = OpenLocked(path, std::move(options), &folder);
  if (s.ok()) s = folder->GetDocIndex();
  if (!s.ok()) return s;
  *out = std::move(folder);
  return Status::Ok();
}

Status Folder::Scan(const std::string& path, const BlockVisitor& visit, FolderOptions options) {
  options.access = FolderAccess::kRead;
  std::unique_ptr<Folder> folder;
  Status s = OpenLocked(path, std::move(options), &folder);
  if (s.ok()) s = folder->ScanDocIndex(visit);
  return s;
}

Status Folder::GetDocIndex() {
  docs_.clear();
  DocList docs;
  Status s = ScanDocIndex(nullptr, &docs);
  if (s.ok()) docs_ = std::move(docs);
  return s;
}

Status Folder::ScanDocIndex(const BlockVisitor& visit, DocList* keep) {
  // The desktop program reads under the shared access lock, so that it
  // never sees half of another program's addition.
  const bool lock =
      (options_.access == FolderAccess::kDesktop || options_.access == FolderAccess::kAdd) &&
      !adding_;
  if (lock) {
    Status s =
        LockFolder(io_->fd(), LockRange::kAccess, LockKind::kShared, options_.lock_wait_ms, path_);
    if (!s.ok()) return s;
  }
  Status s;
  try {
    s = ScanBlocks(visit, keep);
  } catch (const std::bad_alloc&) {
    s = NoMemoryToLoad();
  }
  if (lock) UnlockFolder(io_->fd(), LockRange::kAccess);
  return s;
}

Status Folder::ScanBlocks(const BlockVisitor& visit, DocList* keep) {
  Status s = io_->Size(&file_size_);
  if (!s.ok()) return Status::IOError("?Open failed for file " + path_ + " (" + s.message() + ")");
  auto read_failed = [this](const Status& s) {
    return Status::IOError("?Open failed for file " + path_ + " (" + s.message() + ")");
  };
  auto damaged = [this](const std::string& what) {
    return Status::Corruption(Damaged(path_, what));
  };

  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  s = io_->ReadAt(0, header, &got);
  if (!s.ok()) return read_failed(s);
  if (got < kHeaderSize) return damaged("the header is cut short");
  FolderHeader h = DecodeHeader(header);
  if (h.index_size == 0 || h.index_size > kMaxIndexSize)
    return damaged("index size " + At(h.index_size) + " is not between 1 and " + At(kMaxIndexSize));
  const std::uint32_t block_size = BlockSize(h.index_size);

  // Entries are decoded into `keep`, or else into a list that holds one
  // block at a time. The header's last ID is a good guess at the count;
  // the file's size bounds it, so a damaged header cannot make the
  // allocation huge.
  DocList one_block;
  DocList& docs = keep ? *keep : one_block;
  docs.reserve(keep ? std::min<std::uint64_t>(h.last_id, file_size_ / kEntrySize) : h.index_size);
  // The regions come in the order of the file as additions make them:
  // each behind the ones before, which then cannot overlap. Only when one
  // comes out of order are they all gathered and compared (OverlapOf).
  RegionOrder order;
  order.Add(HeaderRegion());
  ChainWalker chain(*io_, file_size_, h.first_block, h.index_size);
  std::uint32_t last_block = 0, used_in_last = 0;
  std::uint16_t max_id = 0;
  std::uint16_t open_record = 0;
  HiddenEntryRule hidden(h.last_id);
  while (chain.Next()) {
    const ChainBlock& block = chain.block();
    hidden.Add(block);
    order.Add(BlockRegion(block.pos(), block_size));
    if (!keep) docs.clear();
    const std::size_t first = docs.size();
    const std::uint32_t used = block.used();
    for (std::uint32_t k = 0; k < used; ++k) {
      DOC& doc = docs.emplace_back(Unset{});
      block.slot(k).Decode(&doc);
      max_id = std::max(max_id, doc.iUDI);
      const bool external = doc.wDocStatus & kStatusExternal;
      if (EntryFault fault = EntryFaultOf(doc.lpPointer, doc.ulByteCount, external, file_size_);
          fault != EntryFault::kNone)
        return damaged(EntryFaultText(fault, doc.iUDI, doc.lpPointer));
      std::uint64_t end = StoredEnd(doc);
      if (external) {
        VolumeRecord record;
        s = ReadVolumeRecord(doc, &record);
        if (!s.ok()) return read_failed(s);
        end = record.end;
        // Its end would move with the next bytes appended.
        if (!record.complete && end == file_size_) open_record = doc.iUDI;
      }
      order.Add(DocumentRegion(doc, end));
    }
    if (visit && used > 0) visit(std::span<const DOC>(docs.data() + first, used));
    last_block = static_cast<std::uint32_t>(block.pos());
    used_in_last = used;
  }
  if (chain.damaged())
    return chain.stop() == ChainStop::kReadFailed ? read_failed(chain.read_status())
                                                  : damaged(chain.StopText());
  if (!order.in_order()) {
    std::vector<Region> regions;
    s = GatherRegions(h, &regions);
    if (!s.ok()) return read_failed(s);
    if (auto overlap = FindOverlap(&regions)) return damaged(*overlap);
  }
  const std::vector<HiddenEntry> damage = hidden.Damage();
  hidden_ = damage.empty() ? std::string() : hidden.Text(damage[0]);
  more_hidden_ = damage.empty() ? 0 : damage.size() - 1;
  index_size_ = h.index_size;
  first_block_ = h.first_block;
  last_block_ = last_block;
  used_in_last_ = used_in_last;
  referenced_end_ = order.end();
  max_id_ = max_id;
  open_record_ = open_record;
  header_last_id_ = h.last_id;
  return Status::Ok();
}

Status Folder::GatherRegions(const FolderHeader& h, std::vector<Region>* regions) {
  // The chain has been walked once and found sound: every block and every
  // document lies inside the file and no block comes twice.
  const std::uint32_t block_size = BlockSize(h.index_size);
  regions->reserve(1 + file_size_ / block_size +
                   std::min<std::uint64_t>(h.last_id, file_size_ / kEntrySize));
  regions->push_back(HeaderRegion());
  ChainWalker chain(*io_, file_size_, h.first_block, h.index_size);
  while (chain.Next()) {
    const ChainBlock& block = chain.block();
    regions->push_back(BlockRegion(block.pos(), block_size));
    for (std::uint32_t k = 0; k < block.used(); ++k) {
      // Only the fields that place the document: its texts are not read again.
      const std::uint8_t* entry = block.slot(k).bytes;
      const std::uint32_t pointer = getl(entry + kPointerOffset);
      std::uint64_t end = std::uint64_t{pointer} + getl(entry + kCountOffset) + 1;  // StoredEnd
      if (getw(entry + kStatusOffset) & kStatusExternal) {
        VolumeRecord record;
        Status s = ReadVolumeRecordAt(ReaderOf(*io_), pointer, file_size_, &record);
        if (!s.ok()) return s;
        end = record.end;
      }
      regions->push_back({pointer, end, Region::Kind::kDocument, getw(entry + kIdOffset)});
    }
  }
  switch (chain.stop()) {
    case ChainStop::kEnd:
      return Status::Ok();
    case ChainStop::kReadFailed:
      return chain.read_status();
    case ChainStop::kCutShort:
      return Status::IOError("the file was cut short");
    default:
      return Status::IOError(chain.StopText());
  }
}

Status Folder::HiddenDocumentsRefusal() const {
  std::string text = hidden_;
  if (more_hidden_ > 0) text += " (and " + At(more_hidden_) + " more)";
  return Status::Corruption(Damaged(path_, text) +
                            "; nothing is added to it: orvtool salvage (or the salvage the "
                            "desktop program offers) copies what it holds into a new folder");
}

Status Folder::ReadLastId(std::uint16_t* id) {
  std::uint8_t bytes[2];
  std::size_t got = 0;
  Status s = io_->ReadAt(kLastIdOffset, bytes, &got);
  if (s.ok() && got < 2) s = Status::Corruption(Damaged(path_, "the header is cut short"));
  if (s.ok()) *id = getw(bytes);
  return s;
}

Status Folder::ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) const {
  return io_->ReadAt(offset, dst, got);
}

Status Folder::ReadVolumeRecord(const DOC& doc, VolumeRecord* record) const {
  return ReadVolumeRecordAt(ReaderOf(*io_), doc.lpPointer, file_size_, record);
}

}  // namespace orv
