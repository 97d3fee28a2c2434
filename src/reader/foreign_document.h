// What the reader takes out of a document of one of today's formats: a mail
// message, an mbox file, a PDF, a DOCX or an ODT file.
//
// Everything here is UTF-8. The fields are the document's own (the Add form
// cuts them to the index's widths); the text is what the viewer shows and
// Find searches: for a mail a short header block, an empty line, the body
// and the attachments; for the others the text of the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "reader/kinds.h"

namespace orv {

// Raised whenever what the readers give for a document changes (its kind,
// fields, date or text): what was made from an older reader's text, as a
// folder's index, is then made anew.
inline constexpr int kReaderVersion = 3;

// A calendar date as the document states it; year 0 means none.
struct ForeignDate {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  bool known() const { return year != 0; }
};

struct ForeignDocument {
  Kind kind = Kind::kMail;  // one the helper reads (kinds.h)
  std::string to, from, subject;
  ForeignDate date;
  std::string text;
  // A mail's whole From, and To (Cc when it has no To), decoded: names and
  // addresses, as the header block shows them; empty for other kinds.
  std::string from_header, to_header;
  // The bytes of `text` that are a mail's header block and the empty line
  // after it (of an mbox, its first message's); 0 for other kinds.
  std::size_t header_end = 0;
  // True when some of the text was recognised from images of its pages
  // (a scan, a fax, a PDF page without text): it may hold errors.
  bool recognised = false;
};

// The longest field the reader hands back (bytes, cut at a character).
inline constexpr std::size_t kForeignFieldMax = 1024;
// The longest text the reader hands back; a longer one is cut and ends
// with kTextCutNote.
inline constexpr std::size_t kForeignTextMax = 64u << 20;
inline constexpr char kTextCutNote[] = "\n[The rest of the text is not shown.]\n";
// The largest document the reader is given; of a larger mbox only the
// messages in its first kForeignInputMax bytes are read.
inline constexpr std::size_t kForeignInputMax = 512u << 20;

}  // namespace orv
