// Appending a document to the open folder.
//
// The file changes in this order, each phase made durable before the next,
// so that a crash, a full disk or a failed write never leaves an entry that
// names bytes which are not on disk:
//   1. a new zeroed index block at the end, when the last block is full;
//   2. the document's bytes and 0x1A (or its volume record) at the end;
//   3. fdatasync;
//   4. the entry's fields with its ID still 0, and fdatasync;
//   5. the old last block's next pointer (when a block was added), the
//      header's last document ID, the entry's ID, and fdatasync.
// A failure cuts the file back to its old end and undoes what phases 4-5
// wrote, so the folder is byte for byte what it was. The next ID follows
// the larger of the header's last ID and the last entry's, so an entry
// whose header update was lost to a crash never gets its ID twice. The
// source file is deleted only after phase 5.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "store/folder.h"
#include "store/folder_format.h"

namespace orv {

struct Folder::Placement {
  std::uint64_t old_end = 0;       // the file's size before the addition
  bool new_block = false;          // a block is appended at old_end
  std::uint32_t block = 0;         // the block that gets the entry
  std::uint32_t entry = 0;         // the entry's position
  std::uint32_t text_pointer = 0;  // where the bytes or the record begin
};

namespace {

constexpr std::uint64_t kMaxPosition = UINT32_MAX;

const std::string kDiskError = "?Disk Error";

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The directory's absolute path with symbolic links resolved, or itself.
std::string RealDirectory(const std::string& dir) {
  char* real = ::realpath(dir.c_str(), nullptr);
  if (!real) return dir;
  std::string out(real);
  std::free(real);
  return out;
}

// An open source file, closed when it goes.
struct SourceFile {
  int fd = -1;
  struct stat st{};
  ~SourceFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Status Folder::AddDocument(const PendingDocument& pending) {
  const bool external = pending.external;
  SourceFile source;
  source.fd = ::open(pending.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source.fd < 0 || ::fstat(source.fd, &source.st) != 0 || S_ISDIR(source.st.st_mode))
    return Status::NotFound(CrashText("?Open failed for - " + pending.path, 1));

  struct stat self;
  if (::fstat(io_->fd(), &self) == 0 && self.st_dev == source.st.st_dev &&
      self.st_ino == source.st.st_ino)
    return Status::InvalidArgument("?A folder cannot be added to itself - " + pending.path);

  std::uint16_t last_id = 0;
  Status s = ReadLastId(&last_id);
  if (!s.ok()) return s;
  if (!docs_.empty()) last_id = std::max(last_id, docs_.back().iUDI);
  if (last_id >= kMaxDocumentId)
    return Status::Full("?Folder is full - " + path_ + " holds the last document ID, 65535");

  std::string record;
  if (external) {
    auto volume = options_.volumes(RealDirectory(DirectoryOf(pending.path)));
    if (!volume) return Status::NotFound("Failed to get the Volume Label");
    record = ExternalRecordText(*volume, RealDirectory(DirectoryOf(pending.path)));
    record.push_back('\0');
    record.push_back(static_cast<char>(kDocumentEnd));
  }
  if (static_cast<std::uint64_t>(source.st.st_size) > kMaxPosition)
    return Status::Full("?Document too large for a folder - " + pending.path);

  Placement where;
  s = io_->Size(&where.old_end);
  if (!s.ok()) return Status::IOError(CrashText(kDiskError, 1));
  where.new_block = used_in_last_ >= index_size_;
  std::uint64_t text_at = where.old_end + (where.new_block ? BlockSize(index_size_) : 0);
  std::uint64_t item_size = external ? record.size() : static_cast<std::uint64_t>(source.st.st_size) + 1;
  if (text_at + item_size > kMaxPosition)
    return Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
  where.text_pointer = static_cast<std::uint32_t>(text_at);
  where.block = where.new_block ? static_cast<std::uint32_t>(where.old_end) : last_block_;
  where.entry = where.block + kNextPointerSize +
                (where.new_block ? 0 : used_in_last_) * kEntrySize;

  // Phases 1-3: everything the entry will name, then make it durable.
  std::uint32_t count = 0;
  if (where.new_block) {
    std::vector<std::uint8_t> zeros(BlockSize(index_size_), 0);
    s = io_->WriteAt(where.old_end, zeros);
    if (!s.ok()) s = Status::IOError(CrashText(kDiskError, 1));
  }
  if (s.ok()) {
    if (external) {
      s = io_->WriteAt(text_at, ConstBytes(reinterpret_cast<const std::uint8_t*>(record.data()),
                                           record.size()));
      count = static_cast<std::uint32_t>(source.st.st_size);
    } else {
      s = CopyDocument(source.fd, text_at, kMaxPosition - 1, &count);
      if (s.ok() && text_at + count + 1 > kMaxPosition)
        s = Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
      if (s.ok()) {
        std::uint8_t end = kDocumentEnd;
        s = io_->WriteAt(text_at + count, ConstBytes(&end, 1));
        if (!s.ok()) s = Status::IOError(CrashText(kDiskError, 1));
      }
    }
  }
  if (s.ok()) {
    s = io_->Sync();
    if (!s.ok()) s = Status::IOError(CrashText(kDiskError, 1));
  }
  if (!s.ok()) {
    io_->Truncate(where.old_end);  // back to exactly the folder it was
    return s;
  }

  // Phases 4-5: the metadata that makes the document part of the folder.
  DOC doc;
  doc.iUDI = static_cast<std::uint16_t>(last_id + 1);
  doc.lpUDI = where.entry;
  doc.lpPointer = where.text_pointer;
  doc.zsTo = pending.to;  // cut to the field's width
  doc.zsFrom = pending.from;
  doc.zsSubject = pending.subject;
  doc.iYear = pending.day.y;
  doc.iMonth = pending.day.m;
  doc.iDay = pending.day.d;
  doc.cOldFileName = StoredName(BaseName(pending.path));
  doc.ulByteCount = count;
  doc.wDocStatus = external ? kStatusExternal : 0;
  s = WriteIndex(where, doc);
  if (!s.ok()) {
    UndoIndex(where, last_id);
    GetDocIndex();  // the list follows whatever the file now holds
    return s;
  }

  docs_.push_back(std::move(doc));
  if (where.new_block) {
    last_block_ = where.block;
    used_in_last_ = 0;
  }
  ++used_in_last_;
  io_->Size(&file_size_);
  if (pending.delete_source && !external) ::unlink(pending.path.c_str());
  return Status::Ok();
}

Status Folder::CopyDocument(int source_fd, std::uint64_t at, std::uint64_t limit,
                            std::uint32_t* count) {
  std::uint64_t copied = 0;
  Status s = io_->CopyFrom(source_fd, at, limit, &copied);
  if (s.code() == Status::Code::kFull)
    return Status::Full("?Folder is full - " + path_ + " cannot grow past 4 GiB");
  if (!s.ok() && s.message().rfind("read", 0) == 0)
    return Status::IOError(CrashText("?Read failed for the document", 2));
  if (!s.ok()) return Status::IOError(CrashText(kDiskError, 1));
  *count = static_cast<std::uint32_t>(copied);
  return Status::Ok();
}

Status Folder::WriteIndex(const Placement& where, const DOC& doc) {
  // The entry's body goes first while its ID is still 0 (a free entry), so
  // that no crash can leave an ID in front of a half-written body.
  std::uint8_t entry[kEntryFieldsSize];
  EncodeEntry(doc, entry);
  Status s = io_->WriteAt(where.entry + 2, ConstBytes(entry + 2, kEntryFieldsSize - 2));
  if (s.ok()) s = io_->Sync();
  if (s.ok() && where.new_block) {
    std::uint8_t link[4];
    putl(where.block, link);
    s = io_->WriteAt(last_block_, link);
  }
  if (s.ok()) {
    std::uint8_t id[2];
    putw(doc.iUDI, id);
    s = io_->WriteAt(kLastIdOffset, id);
    if (s.ok()) s = io_->WriteAt(where.entry, id);
  }
  if (s.ok()) s = io_->Sync();
  if (!s.ok()) return Status::IOError(CrashText(kDiskError, 1));
  return Status::Ok();
}

void Folder::UndoIndex(const Placement& where, std::uint16_t last_id) {
  // Best effort: the device has just failed a write and may fail these too.
  std::uint8_t zeros[kEntryFieldsSize] = {};
  io_->WriteAt(where.entry, zeros);
  std::uint8_t id[2];
  putw(last_id, id);
  io_->WriteAt(kLastIdOffset, id);
  if (where.new_block) {
    std::uint8_t link[4] = {};
    io_->WriteAt(last_block_, link);
  }
  io_->Truncate(where.old_end);
  io_->Sync();
}

}  // namespace orv
