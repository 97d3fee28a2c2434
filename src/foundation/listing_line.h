// The folder listing's lines: the header of column titles and one line per
// document, with the columns the settings word chooses, in this order:
//
//   bit    title (width)                         per document
//   0x01   "      ID" (8)                        ID, right-aligned in 8
//   0x02   "       Name  " (13)                  " " + stored name, right-aligned in 12
//   0x04   "     Size  " (11)                    " " + size, right-aligned in 10
//   0x08   "    Date   " (11)                    " mm/dd/yyyy", month and day right-aligned
//                                                in 2; no date (0/0/0) is blank; a date
//                                                that is not a real one shows its
//                                                stored numbers (" 2/30/92")
//   0x10   "        To           " (21)           " " + To, left-aligned in 20
//   0x20   "         From        " (21)          " " + From, left-aligned in 20
//   0x40   "                Subject                  " (41)  " " + Subject in 40
//
// A value longer than its field widens that line's column. Text fields are
// shown as UTF-8 (Windows-1252 bytes decoded) and padded by display cells
// (cell_text.h: a wide character takes two), so the columns line up on
// screen and on paper. The search results, the viewer's heading
// and the printout use these lines unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/doc.h"

namespace orv {

std::string ListingHeader(std::uint16_t settings);
std::string ListingLine(const DOC& doc, std::uint16_t settings);

// The longest a listing line can be in bytes: every column, each text
// character decoded to three bytes of UTF-8, every number at its widest.
// (Plus 40 bytes of room that the writer may fill with blanks behind the
// line's end: padding is copied in whole blocks.)
inline constexpr std::size_t kMaxListingLineBytes = 8 + (1 + 12 * 3) + 11 +
                                                    (1 + 6 + 1 + 6 + 1 + 6) + (1 + 20 * 3) +
                                                    (1 + 20 * 3) + (1 + 40 * 3) + 40;
// Writes the line (no newline) at `at`, which must have room for
// kMaxListingLineBytes, and returns its end. For writing many lines fast.
char* WriteListingLine(const DOC& doc, std::uint16_t settings, char* at);
// The plain reference for ListingLine: each column written with snprintf
// and padded cell by cell. Slow; tests hold the fast writer
// against it.
std::string ReferenceListingLine(const DOC& doc, std::uint16_t settings);

// Texts shown in place of the entry's (UTF-8; an empty one keeps the
// entry's): the whole name and fields the folder's catalogue keeps. Each
// longer one widens its column on that line, as above.
struct ListingTexts {
  std::string name, to, from, subject;
};
std::string ListingLine(const DOC& doc, std::uint16_t settings, const ListingTexts& texts);

// Width in characters of a listing line under these settings (iCharDOC):
// the sum of the chosen titles' widths; 126 with every column.
int ListingWidth(std::uint16_t settings);

}  // namespace orv
