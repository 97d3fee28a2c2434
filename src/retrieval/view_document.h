// What the viewer shows for one document of the open folder.
//
// A document's text is read straight from the folder, in large blocks,
// decoded and broken into lines (view_lines.h):
//   - a stored document: its bytes, whole;
//   - a word-processor document (stored name's extension "DOC" in any case
//     and stored bytes beginning with one of the two word-processor
//     identifiers): its text area, from offset 384, of the length held in
//     the 32-bit little-endian value at offset 52. The text area never
//     runs past the document's stored bytes: a longer length is cut to
//     them. A negative length, or a document too short to have a text
//     area, shows the one line kViewDamagedLine.
// A stored name ending in DOC whose bytes do not begin with an identifier
// is a plain file and is shown whole. A mail, mbox, PDF, DOCX or ODT
// document shows the text its reader decodes (reader/reader_client.h: a
// mail's header block, its text and attachments; its empty lines show, as
// a blank each), never its raw bytes;
// when the reader fails, one line "Could not read this document: REASON.".
//
// Bytes are decoded as UTF-8 where they form valid UTF-8, each other byte
// as Windows-1252, so both newer and older documents show their letters.
//
// A document of 0 bytes, or a text area of length 0, shows the one line
// kViewDeletedLine. A document kept on an external volume shows
// kViewExternalLine and then its volume record (the label and directory);
// the volume itself is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/document_ids.h"
#include "retrieval/view_lines.h"
#include "base/coding.h"
#include "store/doc.h"
#include "store/folder.h"
#include "base/status.h"

namespace orv {

inline constexpr char kViewDeletedLine[] = ".... Document Deleted ....";
inline constexpr char kViewExternalLine[] = ".... Document is on an External Volumn ....";
inline constexpr char kViewDamagedLine[] = ".... Document Text Area is Damaged ....";

// The bytes of a document that the viewer decodes, as positions in the
// folder file.
struct TextArea {
  enum class Kind {
    kText,     // `length` bytes at `start`; length > 0
    kEmpty,    // nothing to show: kViewDeletedLine
    kDamaged,  // a word-processor header that gives no text: kViewDamagedLine
  };
  Kind kind = Kind::kEmpty;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// Finds the text area of a stored document (not an external one): of a
// word-processor DOC file (reader/kinds.h) its text, of any other the
// whole.
Status FindTextArea(const Folder& folder, const DOC& doc, TextArea* area);

// The text of an external document's volume record, up to its first NUL
// or 0x1A byte, decoded for display and without control characters.
Status ReadExternalRecord(const Folder& folder, const DOC& doc, std::string* text);

// Replaces `out` with the lines the viewer shows for `doc`. `measure` gives
// a line's width in the unit of limits.width. A read error ends the text
// where it happened: `out` holds the lines read until then and the error
// is returned.
Status ViewDocumentLines(const Folder& folder, const DOC& doc, const ViewLimits& limits,
                         const LineMeasure& measure, ViewLines* out);

// Decodes a byte stream given in pieces: valid UTF-8 sequences as their
// characters, every other byte as Windows-1252. A sequence cut by the end
// of a piece is completed from the next one.
class TextDecoder {
 public:
  // Appends the characters of `bytes` to `out`.
  void Decode(ConstBytes bytes, std::u32string* out);
  // The stream has ended: a sequence it cut short is decoded byte by byte.
  void Finish(std::u32string* out);

 private:
  std::uint8_t pending_[4] = {};
  std::size_t pending_size_ = 0;
};

}  // namespace orv
