#include "index/decoded_texts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/coding.h"
#include "index/index_location.h"
#include "store/file_io.h"

namespace orv::index {

const char kDecodedTextsSchemaSql[] = R"(
CREATE TABLE IF NOT EXISTS texts(
  pos INTEGER PRIMARY KEY,   -- position in the document list
  id INTEGER NOT NULL,       -- document ID
  stored INTEGER NOT NULL,   -- the document's stored size
  at INTEGER NOT NULL,       -- where the text begins in the texts file
  size INTEGER NOT NULL,     -- its bytes
  sum INTEGER NOT NULL);     -- TextChecksum of them
)";

namespace {

constexpr char kTextsSuffix[] = ".texts";

// Reads and writes of the texts file go in pieces of at most this size.
constexpr std::size_t kMaxIo = 1u << 30;

bool ReadWhole(int fd, std::uint64_t at, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, std::min(size, kMaxIo), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    at += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteWhole(int fd, std::uint64_t at, const char* p, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, std::min(size, kMaxIo), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    at += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The texts file, opened for writing (made when missing) or reading, only
// when it is the user's own, closed to others and not a link.
Status OpenTextsFile(const std::string& file, bool create, UniqueFd* out) {
  const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(::open(file.c_str(), flags, 0600));
  if (!fd && errno == ELOOP) return Refused(file);
  if (!fd)
    return Status::IOError("?Index: cannot open " + file + " (" + ErrnoText(errno) + ")");
  if (Status s = CheckIndexFile(fd.get(), file); !s.ok()) return s;
  *out = std::move(fd);
  return Status::Ok();
}

}  // namespace

std::string TextsFile(const std::string& index_file) { return index_file + kTextsSuffix; }

std::uint64_t TextChecksum(std::string_view text) {
  // Four lanes of eight bytes, each multiplied and shifted, so that the
  // multiplications of one step do not wait for each other.
  constexpr std::uint64_t kP1 = 0x9E3779B97F4A7C15ull, kP2 = 0xC2B2AE3D27D4EB4Full;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::uint64_t lane[4] = {kP1, kP2, ~kP1, ~kP2};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) {
      lane[k] = (lane[k] ^ getll(p + i + 8 * k)) * kP1;
      lane[k] ^= lane[k] >> 31;
    }
  std::uint8_t last[32] = {};
  std::memcpy(last, p + i, n - i);
  for (int k = 0; k < 4; ++k) lane[k] = ((lane[k] ^ getll(last + 8 * k)) * kP2) ^ (lane[k] >> 29);
  std::uint64_t h = n * kP1;
  for (int k = 0; k < 4; ++k) {
    h = (h ^ lane[k]) * kP2;
    h ^= h >> 32;
  }
  return h;
}

DecodedTextsWriter::DecodedTextsWriter(Db& db, UniqueFd fd, std::uint64_t end)
    : insert_(db, "INSERT INTO texts(pos, id, stored, at, size, sum) VALUES(?,?,?,?,?,?)"),
      fd_(std::move(fd)),
      end_(end) {}

Status DecodedTextsWriter::Open(Db& db, const std::string& index_file,
                                std::unique_ptr<DecodedTextsWriter>* out) {
  // The end of the last text a committed row (or this transaction) names:
  // anything past it is no text of any row.
  std::uint64_t end = 0;
  {
    Stmt q(db, "SELECT coalesce(max(at + size), 0) FROM texts");
    if (!q.Step()) return q.status().ok() ? Status::Corruption("?Index: no texts' end") : q.status();
    end = static_cast<std::uint64_t>(std::max<std::int64_t>(0, q.Int(0)));
  }
  const std::string file = TextsFile(index_file);
  UniqueFd fd;
  Status s = OpenTextsFile(file, true, &fd);
  if (!s.ok()) return s;
  if (::ftruncate(fd.get(), static_cast<off_t>(end)) != 0)
    return Status::IOError("?Index: cannot cut " + file + " (" + ErrnoText(errno) + ")");
  out->reset(new DecodedTextsWriter(db, std::move(fd), end));
  (*out)->file_ = file;
  return (*out)->insert_.ok() ? Status::Ok() : (*out)->insert_.status();
}

Status DecodedTextsWriter::Add(std::size_t pos, const DOC& doc, std::string_view text) {
  if (!WriteWhole(fd_.get(), end_, text.data(), text.size()))
    return Status::IOError("?Index: cannot write " + file_ + " (" + ErrnoText(errno) + ")");
  insert_.Bind(1, static_cast<std::int64_t>(pos));
  insert_.Bind(2, static_cast<std::int64_t>(doc.iUDI));
  insert_.Bind(3, static_cast<std::int64_t>(doc.ulByteCount));
  insert_.Bind(4, static_cast<std::int64_t>(end_));
  insert_.Bind(5, static_cast<std::int64_t>(text.size()));
  insert_.Bind(6, static_cast<std::int64_t>(TextChecksum(text)));
  end_ += text.size();
  return insert_.Run();
}

Status DecodedTexts::Open(Db& db, const std::string& index_file, std::size_t covered,
                          std::unique_ptr<DecodedTexts>* out) {
  std::unique_ptr<DecodedTexts> texts(new DecodedTexts);
  *out = nullptr;
  if (::access(TextsFile(index_file).c_str(), F_OK) != 0 ||
      !OpenTextsFile(TextsFile(index_file), false, &texts->fd_).ok()) {
    *out = std::move(texts);  // none to give: every document is read
    return Status::Ok();
  }
  Stmt q(db, "SELECT pos, id, stored, at, size, sum FROM texts WHERE pos < ?");
  if (!q.ok()) return q.status();
  q.Bind(1, static_cast<std::int64_t>(covered));
  texts->entries_.resize(covered);
  while (q.Step()) {
    const std::int64_t pos = q.Int(0);
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= covered) continue;
    Entry& e = texts->entries_[static_cast<std::size_t>(pos)];
    e.id = q.Int(1);
    e.stored = static_cast<std::uint64_t>(q.Int(2));
    e.at = static_cast<std::uint64_t>(q.Int(3));
    e.size = static_cast<std::uint64_t>(q.Int(4));
    e.sum = static_cast<std::uint64_t>(q.Int(5));
    ++texts->count_;
  }
  if (!q.status().ok()) return q.status();
  *out = std::move(texts);
  return Status::Ok();
}

bool DecodedTexts::Get(std::size_t pos, const DOC& doc, std::string* text) const {
  if (!fd_ || pos >= entries_.size()) return false;
  const Entry& e = entries_[pos];
  if (e.id < 0 || e.id != doc.iUDI || e.stored != doc.ulByteCount || e.size > (1ull << 40))
    return false;
  text->resize(static_cast<std::size_t>(e.size));
  return ReadWhole(fd_.get(), e.at, text->data(), text->size()) && TextChecksum(*text) == e.sum;
}

}  // namespace orv::index
