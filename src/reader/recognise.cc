/*
 * Guesses a document's kind by running cheap tests in a fixed order and stopping at the first that
 * fits. The entry points for memory and for files both end in ForeignKindOf and differ in the
 * ByteRangeReader they supply, which is called only once the data starts like a zip archive. That
 * reader returns either all the bytes asked for or an empty string, and the zip code relies on
 * this to treat a failed read as "not found".
 */
#include "reader/recognise.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <functional>

#include "base/coding.h"
#include "base/ascii.h"
#include "base/text_codec.h"
#include "base/unique_fd.h"

namespace orv {

namespace {

bool IsKeyHeader(std::string_view name) {
  for (std::string_view key : {"Date", "Message-ID", "Received", "MIME-Version"})
    if (EqualsIgnoringAsciiCase(name, key)) return true;
  return false;
}

// The name of a header line ("Name:" or "Name :"), or empty.
std::string_view HeaderName(std::string_view line) {
  // Takes visible ASCII up to the colon and allows blanks before it. "Subject : hi" gives
  // "Subject", whereas "Dear John: hi" gives nothing, because after the blank comes a 'J' and no
  // colon.
  std::size_t i = 0;
  while (i < line.size() && line[i] > 32 && line[i] < 127 && line[i] != ':') ++i;
  std::size_t name_end = i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (name_end == 0 || i >= line.size() || line[i] != ':') return {};
  return line.substr(0, name_end);
}

// Word and Long check no bounds: the caller must know that two or four bytes lie at `at`.
std::uint16_t Word(std::string_view s, std::size_t at) {
  return getw(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}
std::uint32_t Long(std::string_view s, std::size_t at) {
  return getl(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}

constexpr std::string_view kZipLocal("PK\x03\x04", 4);
constexpr std::string_view kZipCentral("PK\x01\x02", 4);
constexpr std::string_view kZipEnd("PK\x05\x06", 4);
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
// A zip comment's length is a 16-bit field, so the end record starts at most 65557 bytes before
// the end of the file.
constexpr std::size_t kEndSearchBytes = kEndRecordSize + 65535;  // the record and a comment
// Bounds the memory that a size field in the file can make ListsDocxBody ask for.
constexpr std::size_t kCentralDirectoryMax = 16u << 20;

// Looks at the first local header alone. With an 8-byte name and no extra field the data starts at
// 30 + 8 = 38, and the 39 bytes of the type must end within `head`, at 77. An entry that leaves
// its size field 0 does not match.
bool IsOdt(std::string_view head) {
  constexpr std::string_view kName = "mimetype";
  constexpr std::string_view kType = "application/vnd.oasis.opendocument.text";
  if (head.size() < kLocalHeaderSize) return false;
  std::uint16_t method = Word(head, 8);
  std::size_t name_length = Word(head, 26), extra_length = Word(head, 28);
  std::size_t data = kLocalHeaderSize + name_length + extra_length;
  if (method != 0 || head.substr(kLocalHeaderSize, name_length) != kName) return false;
  std::size_t size = Long(head, 18);
  // The size tests come first, as substr throws when its start lies beyond the end.
  return size == kType.size() && head.size() >= data + size && head.substr(data, size) == kType;
}

bool ListsDocxBody(std::uint64_t file_size, const ByteRangeReader& read_at) {
  constexpr std::string_view kBody = "word/document.xml";
  std::size_t tail_length =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kEndSearchBytes));
  std::string tail = read_at(file_size - tail_length, tail_length);
  // Searches backwards, as the record stands at the end with at most a comment after it. After a
  // failed read the tail is empty and nothing is found.
  std::size_t end = tail.rfind(kZipEnd);
  if (end == std::string::npos || tail.size() - end < kEndRecordSize) return false;
  std::uint64_t cd_size = Long(tail, end + 12), cd_offset = Long(tail, end + 16);
  // Both values come from 32-bit fields, so their 64-bit sum cannot overflow.
  if (cd_size > kCentralDirectoryMax || cd_offset + cd_size > file_size) return false;
  std::string cd = read_at(cd_offset, static_cast<std::size_t>(cd_size));
  std::size_t at = 0;
  // The loop condition guarantees a whole fixed part before its fields are read. Each round
  // advances by at least 46 bytes, so the walk ends even on damaged lengths.
  while (at + kCentralHeaderSize <= cd.size() && cd.substr(at, 4) == kZipCentral) {
    std::size_t name_length = Word(cd, at + 28), extra = Word(cd, at + 30),
                comment = Word(cd, at + 32);
    if (cd.substr(at + kCentralHeaderSize, name_length) == kBody) return true;
    at += kCentralHeaderSize + name_length + extra + comment;
  }
  return false;
}

}  // namespace

std::optional<ForeignKind> ForeignKindOf(std::string_view head, std::uint64_t size,
                                         const ByteRangeReader& read_at) {
  // Gives a document in memory the same view as a file, of which only this much is read.
  head = head.substr(0, kRecogniseHeadBytes);
  if (StartsWithMailHeader(head)) return ForeignKind::kMail;
  // The separator line has no colon after "From", so the mail test above has already turned it
  // down; here it is skipped and the test repeated on the next line.
  if (head.substr(0, 5) == "From ") {
    std::size_t line_end = head.find('\n');
    if (line_end != std::string_view::npos && StartsWithMailHeader(head.substr(line_end + 1)))
      return ForeignKind::kMbox;
  }
  // The extra 5 bytes let a marker that starts right at the window's end be seen whole.
  if (head.substr(0, kPdfMarkerWindow + 5).find("%PDF-") != std::string_view::npos)
    return ForeignKind::kPdf;
  if (head.substr(0, 4) == kZipLocal) {
    if (ListsDocxBody(size, read_at)) return ForeignKind::kDocx;
    if (IsOdt(head)) return ForeignKind::kOdt;
  }
  return std::nullopt;
}

// Walks line by line and gives up at the first line that is neither a header nor a continuation.
// "To: a", "Date: b" and a blank line give true; without the Date line the blank line gives false.
bool StartsWithMailHeader(std::string_view head) {
  bool key = false;
  std::size_t lines = 0, at = 0;
  while (at < head.size()) {
    std::size_t end = head.find('\n', at);
    std::string_view line = head.substr(at, end == std::string_view::npos ? head.npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return key;
    if (line[0] == ' ' || line[0] == '\t') {
      // A continuation needs a header line before it.
      if (lines == 0) return false;
    } else {
      std::string_view name = HeaderName(line);
      if (name.empty()) return false;
      key = key || IsKeyHeader(name);
      ++lines;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return key;  // the block runs past what was looked at
}

std::optional<ForeignKind> ForeignKindOfBytes(std::string_view bytes) {
  return ForeignKindOf(bytes, bytes.size(), [bytes](std::uint64_t offset, std::size_t length) {
    // The first test keeps the subtraction in the second from wrapping.
    if (offset > bytes.size() || bytes.size() - offset < length) return std::string();
    return std::string(bytes.substr(offset, length));
  });
}

std::optional<ForeignKind> ForeignKindOfFile(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::nullopt;
  const int fd = file.get();
  struct stat st;
  std::optional<ForeignKind> kind;
  // Only a regular file has an st_size that can serve as the document's size.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    auto read_at = [fd](std::uint64_t offset, std::size_t length) {
      std::string data(length, '\0');
      std::size_t done = 0;
      while (done < length) {
        ssize_t n =
            ::pread(fd, data.data() + done, length - done, static_cast<off_t>(offset + done));
        // An error or an early end, as when the file shrinks meanwhile, discards what was read so
        // far.
        if (n <= 0) return std::string();
        done += static_cast<std::size_t>(n);
      }
      return data;
    };
    auto size = static_cast<std::uint64_t>(st.st_size);
    std::string head =
        read_at(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, kRecogniseHeadBytes)));
    kind = ForeignKindOf(head, size, read_at);
  }
  return kind;
}

}  // namespace orv
