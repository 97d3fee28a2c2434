// A scan or a fax: a TIFF (one page or many; uncompressed, LZW, Deflate,
// PackBits, JPEG or CCITT Group 3 and Group 4 fax, at any resolution
// including the fax's 204 × 98 and 204 × 196 dpi), a PNG or a JPEG, whose
// text is recognised (page_recognition.h). The text is the pages' in
// order, each under a line naming it when there are several; pages past
// kMaxRecognisedPages are named in a closing note, and a page that cannot
// be decoded (too large, damaged) in a line of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/foreign_document.h"
#include "base/status.h"

namespace orv {

// `depth` (how deep it lies inside a mail) changes nothing. Fails when no
// page can be decoded; without recognition wanted (only the fields) it
// reads nothing and succeeds.
Status ReadImage(std::string_view bytes, int depth, ForeignDocument* out);

// The pages' text as the reader gives it, of `pages` pages in all (more
// than were recognised when the document is longer than the bound).
struct PageText {
  Status status;
  std::string text;
};
std::string JoinPageTexts(const std::vector<PageText>& texts, std::int64_t pages);

}  // namespace orv
