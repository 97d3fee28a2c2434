/*
 * Decides what kind a document is. KindOfBytes, KindOfFile and KindOfStored each describe their
 * source as a KindProbe, and RecogniseKind runs it past the rows of kRows: the content tests
 * first, then the extensions, then plain text. The mail and mbox tests share ScanHeaderBlock,
 * while the DOCX and ODT tests read fixed zip fields. The one thing the functions share is the
 * constant table, whose order is checked when it is compiled.
 */
#include "reader/kinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/ascii.h"
#include "base/coding.h"
#include "base/regular_file.h"
#include "base/text_codec.h"
#include "base/unique_fd.h"
#include "foundation/document_ids.h"
#include "store/folder_format.h"

namespace orv {

namespace {

// A field only a mail's header block holds.
bool IsMailField(std::string_view name) {
  for (std::string_view key : {"Date", "Message-ID", "Received", "MIME-Version", "Content-Type",
                               "Content-Transfer-Encoding"})
    if (EqualsIgnoringAsciiCase(name, key)) return true;
  return false;
}

// A field whose value a mail program writes in encoded words.
bool IsAddressOrSubject(std::string_view name) {
  for (std::string_view key : {"From", "To", "Subject"})
    if (EqualsIgnoringAsciiCase(name, key)) return true;
  return false;
}

// True when `value` holds an RFC 2047 encoded word: =?charset?B?text?= or
// the same with Q.
bool HasEncodedWord(std::string_view value) {
  // Tries each "=?" in turn. In "=?utf-8?B?SGk=?=" the charset ends at 7, the coding is at 8, its
  // closing "?" at 9, and the search for "?=" from 10 finds 14.
  for (std::size_t at = value.find("=?"); at != std::string_view::npos;
       at = value.find("=?", at + 2)) {
    std::size_t charset_end = value.find('?', at + 2);
    if (charset_end == std::string_view::npos) return false;
    // The size check comes before the reads at charset_end + 1 and + 2, which it keeps inside the
    // value. An empty charset is passed over too.
    if (charset_end == at + 2 || charset_end + 2 >= value.size() || value[charset_end + 2] != '?') continue;
    char coding = value[charset_end + 1];
    if (coding != 'B' && coding != 'b' && coding != 'Q' && coding != 'q') continue;
    // Starts past the "?" after the coding, because a Q text may begin with "=": in
    // "=?utf-8?Q?=41?=" the "?=" at 9 is not the end.
    std::size_t end = value.find("?=", charset_end + 3);
    if (end != std::string_view::npos && value.substr(at, end - at).find(' ') == value.npos)
      return true;
  }
  return false;
}

// What the start of a document shows of a header block: whether one is
// there (at least one field, every line a field or its continuation, up to
// an empty line or the end of what was looked at), and whether it is a
// mail's.
struct HeaderScan {
  bool block = false;
  bool mail = false;
};

// One line that is neither a field nor a continuation voids the whole block, so ordinary prose is
// turned down at its first such line.
HeaderScan ScanHeaderBlock(std::string_view head) {
  bool mail = false, encodable = false;
  std::size_t lines = 0, at = 0;
  while (at < head.size()) {
    std::size_t end = head.find('\n', at);
    std::string_view line = head.substr(at, end == std::string_view::npos ? head.npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    switch (ClassifyHeaderLine(line)) {
      case HeaderLine::kContinuation:
        if (lines == 0) return {};
        break;
      case HeaderLine::kField: {
        // Cuts at a blank as well as at the colon, so "Date :" gives "Date".
        std::string_view name = line.substr(0, line.find_first_of(" \t:"));
        mail = mail || IsMailField(name);
        // Set anew by each field and left alone by a continuation, so an encoded word on the
        // second line of a folded Subject still counts.
        encodable = IsAddressOrSubject(name);
        ++lines;
        break;
      }
      default:
        return {};
    }
    mail = mail || (encodable && HasEncodedWord(line));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {lines > 0, lines > 0 && mail};
}

// Word and Long check no bounds; a caller must first make sure that 2 or 4 bytes are there.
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
// A zip comment's length is a 16-bit number, so the end record starts at most 22 + 65535 = 65557
// bytes before the end of the file.
constexpr std::size_t kEndSearchBytes = kEndRecordSize + 65535;  // the record and a comment
constexpr std::size_t kCentralDirectoryMax = 16u << 20;

// Works on the head alone, since the entry it wants is the archive's first. With no extra field
// the name takes bytes 30 to 37, and the 39 bytes of the type start at 38. Method 0 means stored,
// so the type can be compared as it stands.
bool IsOdtHead(std::string_view head) {
  constexpr std::string_view kName = "mimetype";
  constexpr std::string_view kType = "application/vnd.oasis.opendocument.text";
  if (head.size() < kLocalHeaderSize) return false;
  std::uint16_t method = Word(head, 8);
  std::size_t name_length = Word(head, 26), extra_length = Word(head, 28);
  std::size_t data = kLocalHeaderSize + name_length + extra_length;
  if (method != 0 || head.substr(kLocalHeaderSize, name_length) != kName) return false;
  std::size_t size = Long(head, 18);
  return size == kType.size() && head.size() >= data + size && head.substr(data, size) == kType;
}

// Goes from the end record to the central directory and looks for the body's name there, without
// unpacking anything. When read_at returns an empty string, for the tail or for the directory, the
// answer is false.
bool ListsDocxBody(std::uint64_t file_size, const ByteRangeReader& read_at) {
  constexpr std::string_view kBody = "word/document.xml";
  std::size_t tail_length =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kEndSearchBytes));
  std::string tail = read_at(file_size - tail_length, tail_length);
  // Searches backwards, as the record stands at the end of the archive.
  std::size_t end = tail.rfind(kZipEnd);
  if (end == std::string::npos || tail.size() - end < kEndRecordSize) return false;
  std::uint64_t cd_size = Long(tail, end + 12), cd_offset = Long(tail, end + 16);
  // Both values are 32-bit numbers held in 64 bits, so their sum cannot wrap. The size limit
  // bounds the string read next.
  if (cd_size > kCentralDirectoryMax || cd_offset + cd_size > file_size) return false;
  std::string cd = read_at(cd_offset, static_cast<std::size_t>(cd_size));
  std::size_t at = 0;
  while (at + kCentralHeaderSize <= cd.size() && cd.substr(at, 4) == kZipCentral) {
    std::size_t name_length = Word(cd, at + 28), extra = Word(cd, at + 30),
                comment = Word(cd, at + 32);
    if (cd.substr(at + kCentralHeaderSize, name_length) == kBody) return true;
    // An entry with a 19-byte name and no extra field or comment takes 46 + 19 = 65 bytes. The
    // step is at least 46, so the loop ends whatever the lengths say.
    at += kCentralHeaderSize + name_length + extra + comment;
  }
  return false;
}

// A head under two bytes gives 0xFFFF, which is none of the identifiers compared with it.
std::uint16_t FirstWord(std::string_view head) { return head.size() < 2 ? 0xFFFF : Word(head, 0); }

bool IsDocName(std::string_view extension) { return EqualsIgnoringAsciiCase(extension, "doc"); }

// The content tests the table names.

bool IsDoc1(const KindProbe& p) {
  return IsDocName(p.extension) && FirstWord(p.head) == kDocV1Identifier;
}

bool IsDoc2(const KindProbe& p) {
  return IsDocName(p.extension) && FirstWord(p.head) == kDocV2Identifier;
}

bool IsMhs(const KindProbe& p) { return FirstWord(p.head) == kMhsIdentifier; }

bool IsMail(const KindProbe& p) { return StartsWithMailHeader(p.head); }

// The "From " line has no colon after its name and would fail the header scan, so the scan starts
// on the line after it.
bool IsMbox(const KindProbe& p) {
  if (p.head.substr(0, 5) != "From ") return false;
  std::size_t line_end = p.head.find('\n');
  return line_end != std::string_view::npos && StartsWithHeaderBlock(p.head.substr(line_end + 1));
}

bool IsPdf(const KindProbe& p) {
  // The 5 added are the marker's own length, so one that starts at offset 1024 is still found
  // whole.
  return p.head.substr(0, kPdfMarkerWindow + 5).find("%PDF-") != std::string_view::npos;
}

bool IsDocx(const KindProbe& p) {
  // The signature is tested first, so the directory is read for zip archives alone, and an empty
  // read_at is not called.
  return p.head.substr(0, 4) == kZipLocal && p.read_at && ListsDocxBody(p.size, p.read_at);
}

bool IsOdt(const KindProbe& p) { return p.head.substr(0, 4) == kZipLocal && IsOdtHead(p.head); }

bool IsImage(const KindProbe& p) {
  constexpr std::string_view kSignatures[] = {
      std::string_view("II*\0", 4), std::string_view("MM\0*", 4),
      std::string_view("\x89PNG\r\n\x1a\n", 8), std::string_view("\xFF\xD8\xFF", 3)};
  for (std::string_view signature : kSignatures)
    if (p.head.substr(0, signature.size()) == signature) return true;
  return false;
}

// Drops the reader column, so this table refers to no reader function and can be linked where the
// readers are not.
#define ORV_KIND_ROW(kind, number, name, word, named, test, reader) \
  {Kind::kind, number, name, word, named, test},
constexpr KindRow kRows[] = {ORV_KINDS(ORV_KIND_ROW)};
#undef ORV_KIND_ROW

// Each kind's row is at its enumerator's place, and no two kinds share a
// number in the helper's frames.
constexpr bool RowsInOrderWithNumbersOfTheirOwn() {
  // RowOf uses the enumerator as an index and KindOfNumber takes the first match, so both rely on
  // this check. Number 0 is exempt, as several kinds share it.
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].kind) != i) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kRows[i].number != 0 && kRows[i].number == kRows[j].number) return false;
  }
  return true;
}
static_assert(RowsInOrderWithNumbersOfTheirOwn());

// True when `named` (space-separated) lists `extension`, in any case.
bool Names(std::string_view named, std::string_view extension) {
  // With "eml mbo" and "MBO", "eml" fails, four characters are dropped, and "mbo" matches.
  if (extension.empty()) return false;
  while (!named.empty()) {
    std::size_t space = named.find(' ');
    if (EqualsIgnoringAsciiCase(named.substr(0, space), extension)) return true;
    if (space == std::string_view::npos) break;
    named.remove_prefix(space + 1);
  }
  return false;
}

}  // namespace

std::span<const KindRow> KindTable() { return kRows; }

const KindRow& RowOf(Kind kind) {
  auto at = static_cast<std::size_t>(kind);
  // A value past the table gets plain text's row. The second call ends at once, because kText has
  // a row of its own.
  return at < std::size(kRows) ? kRows[at] : RowOf(Kind::kText);
}

std::optional<Kind> KindOfNumber(std::uint8_t number) {
  // Zero belongs to several kinds, so it cannot name one.
  if (number == 0) return std::nullopt;
  for (const KindRow& row : kRows)
    if (row.number == number) return row.kind;
  return std::nullopt;
}

std::vector<std::string_view> KindWords() {
  std::vector<std::string_view> words;
  for (const KindRow& row : kRows)
    if (std::find(words.begin(), words.end(), row.word) == words.end()) words.push_back(row.word);
  return words;
}

Kind RecogniseKind(const KindProbe& probe) {
  KindProbe p = probe;
  // Cut here because KindOfBytes passes the whole document: the same content then gets the same
  // answer however much the caller had at hand.
  p.head = p.head.substr(0, kRecogniseHeadBytes);
  // This pass finishes before any extension is looked at, so a PDF named "letter.eml" is still a
  // PDF.
  for (const KindRow& row : kRows)
    if (row.test != nullptr && row.test(p)) return row.kind;
  for (const KindRow& row : kRows)
    if (Names(row.named, p.extension)) return row.kind;
  return Kind::kText;
}

HeaderLine ClassifyHeaderLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return HeaderLine::kEnd;
  if (line[0] == ' ' || line[0] == '\t') return HeaderLine::kContinuation;
  // The name is a run of printable ASCII. "Subject : x" stops at 7, skips the blank and finds the
  // colon, so it is a field; "Dear Sir:" stops at 4, finds "S" and is not.
  std::size_t i = 0;
  while (i < line.size() && line[i] > 32 && line[i] < 127 && line[i] != ':') ++i;
  std::size_t name_end = i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (name_end == 0 || i >= line.size() || line[i] != ':') return HeaderLine::kOther;
  return HeaderLine::kField;
}

bool StartsWithMailHeader(std::string_view head) { return ScanHeaderBlock(head).mail; }

bool StartsWithHeaderBlock(std::string_view head) { return ScanHeaderBlock(head).block; }

std::string_view ExtensionOf(std::string_view path) {
  std::size_t dot = path.find('.');
  if (dot == std::string_view::npos) return {};
  // "letter.doc.bak" gives "doc.bak", which does not match "doc".
  return path.substr(dot + 1);
}

Kind KindOfBytes(std::string_view bytes, std::string_view extension) {
  auto read_at = [bytes](std::uint64_t offset, std::size_t length) {
    // Compares by subtraction, after the offset is known to lie inside, so a huge offset and
    // length cannot wrap round.
    if (offset > bytes.size() || bytes.size() - offset < length) return std::string();
    return std::string(bytes.substr(offset, length));
  };
  return RecogniseKind({bytes, bytes.size(), read_at, extension});
}

Kind KindOfFile(const std::string& path) { return KindOfFile(path, ExtensionOf(path)); }

Kind KindOfFile(const std::string& path, std::string_view extension) {
  UniqueFd fd;
  struct stat st;
  if (!OpenRegularFile(path, O_RDONLY, &fd, &st).ok()) return Kind::kText;
  auto read_at = [&fd](std::uint64_t offset, std::size_t length) {
    std::string data(length, '\0');
    std::size_t done = 0;
    // pread may return less than asked, so it is repeated until all is there. An error or an early
    // end drops what was read, as ByteRangeReader promises all or nothing.
    while (done < length) {
      ssize_t n =
          ::pread(fd.get(), data.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n <= 0) return std::string();
      done += static_cast<std::size_t>(n);
    }
    return data;
  };
  auto size = static_cast<std::uint64_t>(st.st_size);
  std::string head =
      read_at(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, kRecogniseHeadBytes)));
  return RecogniseKind({head, size, read_at, extension});
}

Kind KindOfStored(const DOC& doc, std::string_view head, const ByteRangeReader& read_at) {
  if (doc.wDocStatus & kStatusExternal) return Kind::kText;
  std::string_view name = doc.cOldFileName.view();
  // The stored name has eight places for the name and the extension right after them, with no dot:
  // "REPORT  doc" gives "doc".
  std::string_view extension = name.size() > 8 ? name.substr(8) : std::string_view();
  while (!extension.empty() && extension.back() == ' ') extension.remove_suffix(1);
  return RecogniseKind({head, doc.ulByteCount, read_at, extension});
}

}  // namespace orv
