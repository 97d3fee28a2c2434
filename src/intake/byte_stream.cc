#include "intake/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text_codec.h"

namespace orv {

bool ByteStream::Fill() {
  // Once a read came up short the end is known: the readers rewind and read
  // to the end several times, and a small file then costs one read.
  if (position_ >= end_) return false;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
  buffered_ = 0;
  std::size_t got = ReadAt(position_, buffer_.get(), kBufferSize);
  buffered_ = got;
  buffer_start_ = position_;
  if (got < kBufferSize) end_ = position_ + got;
  return got > 0;
}

int ByteStream::Peek() {
  if (position_ < buffer_start_ || position_ - buffer_start_ >= buffered_) {
    if (position_ >= end_ || !Fill()) return -1;
  }
  return buffer_[position_ - buffer_start_];
}

std::string_view ByteStream::Buffered() {
  if (Peek() < 0) {
    eof_ = true;
    return {};
  }
  std::size_t at = static_cast<std::size_t>(position_ - buffer_start_);
  return {reinterpret_cast<const char*>(buffer_.get()) + at, buffered_ - at};
}

int ByteStream::Get() {
  int c = Peek();
  if (c < 0) {
    eof_ = true;
    return -1;
  }
  ++position_;
  return c;
}

void ByteStream::Seek(std::uint64_t offset) {
  position_ = offset;
  eof_ = false;
}

std::size_t MemoryStream::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
  if (offset >= bytes_.size()) return 0;
  std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(dst, bytes_.data() + offset, count);
  return count;
}

std::unique_ptr<FileStream> FileStream::Open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
  // below anyway.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return nullptr;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::unique_ptr<FileStream>(
      new FileStream(std::move(fd), static_cast<std::uint64_t>(st.st_size)));
}

FileStream::~FileStream() = default;

bool FileStream::ReadFromStart(std::size_t max, std::string* bytes) {
  bytes->clear();
  // One read more than the size, to meet the end.
  bytes->resize(static_cast<std::size_t>(std::min<std::uint64_t>(max, size_ + 1)));
  std::size_t done = 0;
  for (;;) {
    if (done == bytes->size()) {
      if (done == max) break;
      bytes->resize(std::min(max, done + (std::size_t{64} << 10)));
    }
    ssize_t r = ::pread(fd_.get(), bytes->data() + done, bytes->size() - done,
                        static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  bytes->resize(done);
  return true;
}

std::size_t FileStream::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_.get(), dst + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // end of file, or a read error taken as the end
    done += static_cast<std::size_t>(r);
  }
  return done;
}

std::uint16_t getw(ByteStream& stream) {
  int lo = stream.Get();
  int hi = stream.Get();
  if (lo < 0 || hi < 0) return 0xFFFF;
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t getl(ByteStream& stream) {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int c = stream.Get();
    std::uint32_t byte = c < 0 ? 0xFF : static_cast<std::uint32_t>(c);
    value |= byte << shift;
  }
  return value;
}

namespace {

// The position of the first CR or LF in `chunk`, or npos. memchr runs many
// bytes per cycle; it looks for each end in windows of 256 bytes, so a file
// that uses only one of them is not scanned to the buffer's end per line.
std::size_t LineEnd(std::string_view chunk) {
  constexpr std::size_t kWindow = 256;
  const char* begin = chunk.data();
  for (std::size_t at = 0; at < chunk.size(); at += kWindow) {
    std::size_t n = std::min(kWindow, chunk.size() - at);
    if (const void* lf = std::memchr(begin + at, '\n', n))
      n = static_cast<std::size_t>(static_cast<const char*>(lf) - (begin + at));
    else if (!std::memchr(begin + at, '\r', n))
      continue;
    if (const void* cr = std::memchr(begin + at, '\r', n))
      return static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    return at + n;
  }
  return std::string_view::npos;
}

// The same position as LineEnd, 16 bytes a step: a text whose lines are
// short (random bytes hold a CR or LF every 128 bytes) pays no call per line.
std::size_t FirstLineEnd(std::string_view chunk) {
  const char* p = chunk.data();
  const std::size_t n = chunk.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n') return i;
  return std::string_view::npos;
}

}  // namespace

bool SkipLine(ByteStream& stream) {
  bool any = false;
  for (;;) {
    std::string_view chunk = stream.Buffered();
    if (chunk.empty()) return any;
    any = true;
    const std::size_t end = FirstLineEnd(chunk);
    if (end == std::string_view::npos) {
      stream.Consume(chunk.size());
      continue;
    }
    const bool cr = chunk[end] == '\r';
    stream.Consume(end + 1);
    if (cr && stream.Peek() == '\n') stream.Get();  // CR LF is one end
    return true;
  }
}

bool SkipToLineBeginningWith(ByteStream& stream, std::string_view first_bytes) {
  bool wanted_byte[256] = {};
  for (char c : first_bytes) wanted_byte[static_cast<std::uint8_t>(c)] = true;
  auto wanted = [&wanted_byte](char c) { return wanted_byte[static_cast<std::uint8_t>(c)]; };
  // Every byte behind a CR or LF begins a line, or is the LF of a CR LF,
  // which begins none and is no wanted byte either.
  for (;;) {
    const std::string_view chunk = stream.Buffered();  // begins a line
    if (chunk.empty()) return false;
    for (std::size_t at = 0;;) {
      if (wanted(chunk[at])) {
        stream.Consume(at);
        return true;
      }
      const std::size_t end = FirstLineEnd(chunk.substr(at));
      if (end == std::string_view::npos) {  // the line goes on past this load
        stream.Consume(chunk.size());
        SkipLine(stream);
        break;
      }
      at += end + 1;
      if (at == chunk.size()) {
        stream.Consume(at);
        break;
      }
    }
  }
}

bool getline(ByteStream& stream, std::string* line) {
  line->clear();
  bool any = false;
  for (;;) {
    std::string_view chunk = stream.Buffered();
    if (chunk.empty()) {  // the end: an unterminated last line counts
      line->resize(CharacterCut(*line, kMaxLineLength));
      return any;
    }
    any = true;
    std::size_t end = LineEnd(chunk);
    std::string_view text = chunk.substr(0, end);
    // A few bytes past the limit are kept to see whether the cut would
    // split a character; they go again once the line has ended.
    constexpr std::size_t kLookAhead = 3;
    if (line->size() < kMaxLineLength + kLookAhead)
      line->append(text.substr(0, kMaxLineLength + kLookAhead - line->size()));
    if (end == std::string_view::npos) {
      stream.Consume(chunk.size());
      continue;
    }
    stream.Consume(end + 1);
    if (chunk[end] == '\r' && stream.Peek() == '\n') stream.Get();  // CR LF is one end
    line->resize(CharacterCut(*line, kMaxLineLength));
    return true;
  }
}

}  // namespace orv
