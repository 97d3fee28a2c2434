// A PDF read with poppler: Author as From, Title (else the first line of
// text) as Subject, CreationDate as the date, and the text of every page
// in reading order.
#pragma once

#include <string_view>

#include "reader/foreign_document.h"
#include "base/status.h"

namespace orv {

// `depth` (how deep it lies inside a mail) changes nothing.
Status ReadPdf(std::string_view bytes, int depth, ForeignDocument* out);

// The date of a PDF date string ("D:20240131093000+01'00'"), as written.
ForeignDate ParsePdfDate(std::string_view text);

}  // namespace orv
