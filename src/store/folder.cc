// Creating, opening and loading a folder. Appending is in add_document.cc.
#include "store/folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "store/folder_format.h"
#include "store/paths.h"

namespace orv {

namespace {

std::string Damaged(const std::string& path, const std::string& what) {
  return "?Damaged folder " + path + " - " + what;
}

std::string At(std::uint64_t pos) { return std::to_string(pos); }

// Takes the folder's lock; the message names the folder when another
// program holds it.
Status Lock(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Status::Ok();
  if (errno == EWOULDBLOCK) return Status::Busy("?Folder in use by another program - " + path);
  return Status::IOError("?Open failed for file " + path + " (" + ErrnoText(errno) + ")");
}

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
  Status s = Lock(fd, path);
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

Status Folder::OpenLocked(const std::string& path, int flags, FolderOptions options,
                          std::unique_ptr<Folder>* out) {
  out->reset();
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return Status::NotFound("?Open failed for file " + path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::InvalidArgument("?Open failed for file " + path);
  }
  std::unique_ptr<Folder> folder(new Folder(path, NewPosixFileIo(fd), std::move(options)));
  Status s = Lock(fd, path);
  if (!s.ok()) return s;
  *out = std::move(folder);
  return Status::Ok();
}

Status Folder::Open(const std::string& path, std::unique_ptr<Folder>* out, FolderOptions options) {
  std::unique_ptr<Folder> folder;
  Status s = OpenLocked(path, O_RDWR, std::move(options), &folder);
  if (s.ok()) s = folder->GetDocIndex();
  if (!s.ok()) return s;
  *out = std::move(folder);
  return Status::Ok();
}

Status Folder::Scan(const std::string& path, const BlockVisitor& visit, FolderOptions options) {
  std::unique_ptr<Folder> folder;
  Status s = OpenLocked(path, O_RDONLY, std::move(options), &folder);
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
  Status s = io_->Size(&file_size_);
  if (!s.ok()) return Status::IOError("?Open failed for file " + path_ + " (" + s.message() + ")");

  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  s = io_->ReadAt(0, header, &got);
  if (!s.ok()) return Status::IOError("?Open failed for file " + path_ + " (" + s.message() + ")");
  if (got < kHeaderSize) return Status::Corruption(Damaged(path_, "the header is cut short"));
  FolderHeader h = DecodeHeader(header);
  if (h.index_size == 0 || h.index_size > kMaxIndexSize)
    return Status::Corruption(Damaged(
        path_, "index size " + At(h.index_size) + " is not between 1 and " + At(kMaxIndexSize)));
  const std::uint32_t block_size = BlockSize(h.index_size);

  // Entries are decoded into `keep`, or else into a list that holds one
  // block at a time. The header's last ID is a good guess at the count;
  // the file's size bounds it, so a damaged header cannot make the
  // allocation huge.
  DocList one_block;
  DocList& docs = keep ? *keep : one_block;
  docs.reserve(keep ? std::min<std::uint64_t>(h.last_id, file_size_ / kEntrySize) : h.index_size);
  std::vector<std::uint8_t> block(block_size);
  std::uint64_t pos = h.first_block;
  std::uint64_t min_pos = kHeaderSize;  // a block never lies before the end of the previous one
  std::uint32_t last_block = 0, used_in_last = 0;
  while (pos != 0) {
    // Blocks are appended at the end of the file, so each lies behind the
    // one before: a pointer that goes back is damage, and a loop is one.
    if (pos < min_pos)
      return Status::Corruption(
          Damaged(path_, "index block at " + At(pos) + " lies before the block that names it"));
    if (pos + block_size > file_size_)
      return Status::Corruption(
          Damaged(path_, "index block at " + At(pos) + " lies past the end of the file"));
    s = io_->ReadAt(pos, block, &got);
    if (!s.ok())
      return Status::IOError("?Open failed for file " + path_ + " (" + s.message() + ")");
    if (got < block_size)
      return Status::Corruption(Damaged(path_, "index block at " + At(pos) + " is cut short"));
    if (!keep) docs.clear();
    const std::size_t first = docs.size();
    std::uint32_t used = 0;
    for (; used < h.index_size; ++used) {
      const std::uint8_t* e = block.data() + kNextPointerSize + used * kEntrySize;
      if (getw(e + kIdOffset) == 0) break;
      DOC& doc = docs.emplace_back(Unset{});
      DecodeEntry(e, &doc);
      doc.lpUDI = static_cast<std::uint32_t>(pos + kNextPointerSize + used * kEntrySize);
      std::uint64_t end =
          std::uint64_t{doc.lpPointer} + ((doc.wDocStatus & kStatusExternal) ? 1 : doc.ulByteCount);
      if (doc.lpPointer < kHeaderSize || end > file_size_)
        return Status::Corruption(
            Damaged(path_, "document " + At(doc.iUDI) + " lies past the end of the file"));
    }
    if (visit && used > 0) visit(std::span<const DOC>(docs.data() + first, used));
    last_block = static_cast<std::uint32_t>(pos);
    used_in_last = used;
    min_pos = pos + block_size;
    pos = getl(block.data());
  }
  index_size_ = h.index_size;
  first_block_ = h.first_block;
  last_block_ = last_block;
  used_in_last_ = used_in_last;
  return Status::Ok();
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

}  // namespace orv
