// Every kind of document the program tells apart, in one table: how each
// is recognised, what it is called, and which reader reads it. Adding a
// kind is a row here, its content test in kinds.cc, its reader and its
// tests.
//
// Recognition looks at the content first and at the name only where the
// content leaves it open. Each row's content test is tried in the table's
// order and the first that holds decides; the older kinds come first,
// because their identifiers are two bytes that a letter of today's kinds
// never starts with. When no test holds, a document whose name's extension
// is one a row lists under `named` is of that row's kind, and any other is
// plain text. The tests (kinds.cc):
//
// - DOC1, DOC2: the word-processor identifier 0xA59B or 0xA5DB as the
//   first word and an extension "doc" (in any case);
// - MHS: the first bytes 0x03 0x0A;
// - mail: an RFC 5322 header block at the very start holding a Date,
//   Message-ID, Received, MIME-Version, Content-Type or
//   Content-Transfer-Encoding field, or an RFC 2047 encoded word
//   ("=?utf-8?B?...?=") in From, To or Subject (a letter whose header
//   lines are only To, From and Subject is no mail);
// - mbox: a "From " line, then a header block of any fields;
// - PDF: "%PDF-" within the first kPdfMarkerWindow bytes;
// - DOCX: a zip archive whose central directory lists word/document.xml;
// - ODT: a zip archive whose first entry is an uncompressed "mimetype"
//   holding application/vnd.oasis.opendocument.text;
// - IMAGE: a scan or a fax, whose text is recognised: a TIFF ("II*\0" or
//   "MM\0*"), PNG ("\x89PNG\r\n\x1a\n") or JPEG ("\xFF\xD8\xFF")
//   signature at the very start.
//
// Recognition runs in the calling process on the first bytes only (and,
// for a zip archive, its central directory), so it parses nothing of a
// foreign format beyond a few fixed fields, each checked against the
// data's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/doc.h"

namespace orv {

// The table, one row a kind, in the order recognition tries them:
//
//   KIND(enumerator, number, name, word, named, test, reader)
//
// - number: the kind's byte in the reader helper's requests and answers
//   (reader_protocol.h), one of its own; 0 for a kind the helper does not
//   read (the older kinds and plain text are read in the calling process,
//   intake/document_readers.h);
// - name: what orvtool info prints;
// - word: what the index keeps and kind: in a query names (kinds may
//   share one);
// - named: the extensions, space-separated, that make a document no
//   content test claims of this kind;
// - test: the content test (kinds.cc), bool test(const KindProbe&);
//   nullptr for plain text, which is what no other kind claims;
// - reader: the helper's reader, Status reader(std::string_view bytes,
//   int depth, ForeignDocument* out), defined in the helper's library
//   orv_parsers; ReadNothing for a kind without a number.
#define ORV_KINDS(KIND)                                       \
  KIND(kDoc1, 0, "DOC1", "doc", "", IsDoc1, ReadNothing)      \
  KIND(kDoc2, 0, "DOC2", "doc", "", IsDoc2, ReadNothing)      \
  KIND(kMhs, 0, "MHS", "mhs", "", IsMhs, ReadNothing)         \
  KIND(kMail, 1, "MAIL", "mail", "eml mbo", IsMail, ReadMail) \
  KIND(kMbox, 2, "MBOX", "mail", "", IsMbox, ReadMbox)        \
  KIND(kPdf, 3, "PDF", "pdf", "", IsPdf, ReadPdf)             \
  KIND(kDocx, 4, "DOCX", "docx", "", IsDocx, ReadDocx)        \
  KIND(kOdt, 5, "ODT", "odt", "", IsOdt, ReadOdt)             \
  KIND(kImage, 6, "IMAGE", "image", "", IsImage, ReadImage)   \
  KIND(kText, 0, "TEXT", "text", "", nullptr, ReadNothing)

#define ORV_KIND_ENUMERATOR(kind, number, name, word, named, test, reader) kind,
enum class Kind : std::uint8_t { ORV_KINDS(ORV_KIND_ENUMERATOR) };
#undef ORV_KIND_ENUMERATOR

// What recognition looks at.
using ByteRangeReader = std::function<std::string(std::uint64_t offset, std::size_t length)>;
struct KindProbe {
  // The document's first bytes: at least min(size, kRecogniseHeadBytes).
  std::string_view head;
  std::uint64_t size = 0;
  // Reads `length` bytes at `offset` of the document (empty when they are
  // not all there), for a zip archive's directory; none: no zip is DOCX.
  ByteRangeReader read_at;
  // The text after the first "." of the document's name, without trailing
  // spaces; empty for a name without one.
  std::string_view extension;
};

// How much of a document's start the tests look at.
inline constexpr std::size_t kRecogniseHeadBytes = 64 * 1024;
inline constexpr std::size_t kPdfMarkerWindow = 1024;

struct KindRow {
  Kind kind;
  std::uint8_t number;
  const char* name;
  const char* word;
  const char* named;
  bool (*test)(const KindProbe&);
};

// The rows in the table's order.
std::span<const KindRow> KindTable();
const KindRow& RowOf(Kind kind);
inline const char* KindName(Kind kind) { return RowOf(kind).name; }
inline const char* KindWord(Kind kind) { return RowOf(kind).word; }
// True for a kind the reader helper reads.
inline bool ReadByHelper(Kind kind) { return RowOf(kind).number != 0; }
// True for a kind the small helper orv-reader-mail reads: mails and mboxes,
// whose parts of other kinds it sends on to orv-reader (parse_document.h).
inline bool ReadByMailHelper(Kind kind) { return kind == Kind::kMail || kind == Kind::kMbox; }
// The kind of a helper's kind byte; none for a byte no row has.
std::optional<Kind> KindOfNumber(std::uint8_t number);
// The words, each once, in the table's order.
std::vector<std::string_view> KindWords();

// The one recognition: the kind of the document `probe` describes.
Kind RecogniseKind(const KindProbe& probe);

// The text after the first "." of `path` (the whole path: a "." in a
// directory's name counts), as it stands; empty without one.
std::string_view ExtensionOf(std::string_view path);

// The kind of a whole document held in memory.
Kind KindOfBytes(std::string_view bytes, std::string_view extension = {});

// The kind of the file at `path`, reading its first bytes and, for a zip,
// its directory; the extension is ExtensionOf(path) unless given. Plain
// text for a file that cannot be read.
Kind KindOfFile(const std::string& path);
Kind KindOfFile(const std::string& path, std::string_view extension);

// The kind of a stored document from its stored name, its first bytes
// `head` and `read_at` (offsets within its stored bytes). A document kept
// on an external volume is plain text.
Kind KindOfStored(const DOC& doc, std::string_view head, const ByteRangeReader& read_at);

// The mail test alone: true when `head` starts with a mail's header block
// as above (a block cut off by the end of `head` counts).
bool StartsWithMailHeader(std::string_view head);

// True when `head` starts with a header block of any fields: at least one
// field, every line a field or a continuation, up to an empty line or the
// end of `head`. What follows an mbox's "From " line.
bool StartsWithHeaderBlock(std::string_view head);

// One line of a header block (a CR before its end ignored): a field
// ("Name:" or "Name :"), a continuation (it starts with a blank), the
// empty line that ends the block, or any other line.
enum class HeaderLine : std::uint8_t { kField, kContinuation, kEnd, kOther };
HeaderLine ClassifyHeaderLine(std::string_view line);

}  // namespace orv
