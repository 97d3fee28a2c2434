#include "index/decoded_texts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "base/coding.h"
#include "index/index_location.h"
#include "reader/recognition.h"
#include "store/file_io.h"

namespace orv::index {

const char kDecodedTextsSchemaSql[] = R"(
CREATE TABLE IF NOT EXISTS texts(
  pos INTEGER PRIMARY KEY,   -- position in the document list
  id INTEGER NOT NULL,       -- document ID
  stored INTEGER NOT NULL,   -- the document's stored size
  reading TEXT NOT NULL,     -- DecodedTextReading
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

std::string DecodedTextReading(Kind kind) {
  return MayRecognise(kind) ? RecognitionEngine() + " " + RecognitionLanguages() : std::string();
}

std::string TextsFile(const std::string& index_file) { return index_file + kTextsSuffix; }

namespace {

// TextChecksum's keys, one for each of its eight lanes.
constexpr std::uint64_t kKey[8] = {
    0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull,
    0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull, 0x27D4EB2F165667C5ull, 0x94D049BB133111EBull};

// One step of 64 bytes, one word a lane: a lane adds the product of the
// halves of its word mixed with its key, and its neighbour's word, so
// that every bit counts.
void ChecksumStep(const std::uint8_t* q, std::uint64_t* acc) {
  for (int k = 0; k < 8; ++k) {
    const std::uint64_t mixed = getll(q + 8 * k) ^ kKey[k];
    acc[k] += (mixed & 0xFFFFFFFFu) * (mixed >> 32);
  }
  for (int k = 0; k < 8; ++k) acc[k] += getll(q + 8 * (k ^ 1));
}

#if defined(__x86_64__)
// The same steps over q[0..n), n a multiple of 64, two lanes a register
// (SSE2, which every x86-64 processor has).
void ChecksumSteps(const std::uint8_t* q, std::size_t n, std::uint64_t* acc) {
  __m128i a[4], key[4];
  for (int j = 0; j < 4; ++j) {
    a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 2 * j));
    key[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKey + 2 * j));
  }
  for (std::size_t i = 0; i < n; i += 64)
    for (int j = 0; j < 4; ++j) {
      const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i + 16 * j));
      const __m128i mixed = _mm_xor_si128(word, key[j]);
      a[j] = _mm_add_epi64(a[j], _mm_mul_epu32(mixed, _mm_srli_epi64(mixed, 32)));
      a[j] = _mm_add_epi64(a[j], _mm_shuffle_epi32(word, _MM_SHUFFLE(1, 0, 3, 2)));
    }
  for (int j = 0; j < 4; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + 2 * j), a[j]);
}
#else
void ChecksumSteps(const std::uint8_t* q, std::size_t n, std::uint64_t* acc) {
  for (std::size_t i = 0; i < n; i += 64) ChecksumStep(q + i, acc);
}
#endif

std::uint64_t Checksum(std::string_view text, bool vector) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::uint64_t acc[8];
  for (int k = 0; k < 8; ++k) acc[k] = kKey[k] ^ n;
  const std::size_t whole = n / 64 * 64;
  if (vector) {
    ChecksumSteps(p, whole, acc);
  } else {
    for (std::size_t i = 0; i < whole; i += 64) ChecksumStep(p + i, acc);
  }
  std::uint8_t last[64] = {};
  if (n > whole) std::memcpy(last, p + whole, n - whole);
  ChecksumStep(last, acc);
  std::uint64_t h = n * kKey[0];
  for (int k = 0; k < 8; ++k) {
    h = (h ^ acc[k]) * kKey[1];
    h ^= h >> 29;
  }
  return h;
}

}  // namespace

std::uint64_t TextChecksum(std::string_view text) { return Checksum(text, true); }
std::uint64_t ReferenceTextChecksum(std::string_view text) { return Checksum(text, false); }

DecodedTextsWriter::DecodedTextsWriter(Db& db, UniqueFd fd, std::uint64_t end)
    : insert_(db, "INSERT INTO texts(pos, id, stored, reading, at, size, sum) VALUES(?,?,?,?,?,?,?)"),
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

Status DecodedTextsWriter::Add(std::size_t pos, const DOC& doc, std::string_view text,
                               std::string_view reading) {
  if (!WriteWhole(fd_.get(), end_, text.data(), text.size()))
    return Status::IOError("?Index: cannot write " + file_ + " (" + ErrnoText(errno) + ")");
  insert_.Bind(1, static_cast<std::int64_t>(pos));
  insert_.Bind(2, static_cast<std::int64_t>(doc.iUDI));
  insert_.Bind(3, static_cast<std::int64_t>(doc.ulByteCount));
  insert_.Bind(4, reading);
  insert_.Bind(5, static_cast<std::int64_t>(end_));
  insert_.Bind(6, static_cast<std::int64_t>(text.size()));
  insert_.Bind(7, static_cast<std::int64_t>(TextChecksum(text)));
  end_ += text.size();
  return insert_.Run();
}

Status DecodedTexts::Open(Db& db, const std::string& index_file, std::size_t covered,
                          std::unique_ptr<DecodedTexts>* out,
                          const std::vector<std::uint8_t>* wanted) {
  std::unique_ptr<DecodedTexts> texts(new DecodedTexts);
  *out = nullptr;
  auto is_wanted = [&](std::size_t pos) {
    return wanted == nullptr || (pos < wanted->size() && (*wanted)[pos] != 0);
  };
  std::size_t want = 0;
  for (std::size_t pos = 0; pos < covered; ++pos) want += is_wanted(pos) ? 1 : 0;
  if (want == 0 || ::access(TextsFile(index_file).c_str(), F_OK) != 0 ||
      !OpenTextsFile(TextsFile(index_file), false, &texts->fd_).ok()) {
    texts->fd_.reset();
    *out = std::move(texts);  // none to give: every document is read
    return Status::Ok();
  }
  struct stat st;
  if (::fstat(texts->fd_.get(), &st) != 0) texts->fd_.reset();
  texts->file_size_ = texts->fd_ ? static_cast<std::uint64_t>(st.st_size) : 0;
  // The reading of a scan now, found once when a row asks for it.
  std::optional<std::string> scan_reading;
  auto reading_now = [&]() -> const std::string& {
    if (!scan_reading) scan_reading = DecodedTextReading(Kind::kImage);
    return *scan_reading;
  };
  // A few positions are looked up one by one, many read in one pass.
  const bool one_by_one = want * 8 < covered;
  Stmt q(db, one_by_one ? "SELECT pos, id, stored, at, size, sum, reading FROM texts WHERE pos = ?"
                        : "SELECT pos, id, stored, at, size, sum, reading FROM texts WHERE pos < ?");
  if (!q.ok()) return q.status();
  texts->entries_.resize(covered);
  auto take = [&] {
    const std::int64_t pos = q.Int(0);
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= covered ||
        !is_wanted(static_cast<std::size_t>(pos)))
      return;
    Entry& e = texts->entries_[static_cast<std::size_t>(pos)];
    e.id = q.Int(1);
    e.stored = static_cast<std::uint64_t>(q.Int(2));
    e.at = static_cast<std::uint64_t>(q.Int(3));
    e.size = static_cast<std::uint64_t>(q.Int(4));
    e.sum = static_cast<std::uint64_t>(q.Int(5));
    // Most rows have none; one that has is compared with the reading now.
    const std::string reading = q.Text(6);
    e.reading = reading.empty() || reading == reading_now();
    ++texts->count_;
  };
  if (one_by_one) {
    for (std::size_t pos = 0; pos < covered && q.status().ok(); ++pos) {
      if (!is_wanted(pos)) continue;
      q.Bind(1, static_cast<std::int64_t>(pos));
      if (q.Step()) take();
      q.Reset();
    }
  } else {
    q.Bind(1, static_cast<std::int64_t>(covered));
    while (q.Step()) take();
  }
  if (!q.status().ok()) return q.status();
  *out = std::move(texts);
  return Status::Ok();
}

bool DecodedTexts::Get(std::size_t pos, const DOC& doc, std::string* text) const {
  if (!fd_ || pos >= entries_.size()) return false;
  const Entry& e = entries_[pos];
  // A row that reaches past the file (cut short since, or damaged) names
  // no text.
  if (e.id < 0 || e.id != doc.iUDI || e.stored != doc.ulByteCount || !e.reading ||
      e.at > file_size_ || e.size > file_size_ - e.at)
    return false;
  text->resize(static_cast<std::size_t>(e.size));
  return ReadWhole(fd_.get(), e.at, text->data(), text->size()) && TextChecksum(*text) == e.sum;
}

}  // namespace orv::index
