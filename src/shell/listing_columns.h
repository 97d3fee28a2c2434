// The columns of the window's listing: one table of entries, each with its
// title, its width in character cells until the user drags it, where its
// text sits and how a document's cell text is made. Adding a column is one
// entry of the table. The window shows the entries whose settings bit is
// set, in table order; the widths the user dragged are kept in the profile
// (window_profile.h). `orvtool list`, the search results and the printout
// keep the fixed lines of listing_line.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "foundation/listing_order.h"
#include "store/doc.h"

namespace orv {

struct ListingColumn {
  SortColumn sort;        // what a click on its title sorts by
  std::uint16_t bit;      // the settings bit that shows it (0: Tags, shown when a
                          // document of the folder has tags)
  const char* key;        // its name in the profile
  const char* title;      // its title, also for screen readers
  int width;              // cells, the blank before the text included
  int gap;                // blank cells before the text
  bool right_aligned;
  // A document's cell, as shown: the catalogue's whole name or field where
  // it holds one (`facts` may be null).
  std::string (*text)(const DOC& doc, const catalogue::Facts* facts);
};

std::span<const ListingColumn> ListingColumns();

// A column cannot be dragged narrower than this many cells, nor wider than
// kMaxColumnWidth.
inline constexpr int kMinColumnWidth = 2;
inline constexpr int kMaxColumnWidth = 400;

// Widths in cells, one per entry of ListingColumns().
using ColumnWidths = std::vector<int>;
ColumnWidths DefaultColumnWidths();

// A column as shown: its entry, the cell it starts at from the line's
// start and its width.
struct ShownColumn {
  const ListingColumn* column;
  int start;
  int width;
};

// The columns `settings` shows, side by side, and Tags last when `tags`.
std::vector<ShownColumn> LayOutColumns(std::uint16_t settings, const ColumnWidths& widths,
                                       bool tags = false);
// The cells the shown columns take together (iCharDOC).
int LineCells(const std::vector<ShownColumn>& columns);

// `text` cut to `cells` display cells: whole when it fits, else as much as
// fits with "…" at the end.
std::string ElidedToCells(std::string_view text, int cells);

// The profile's form of the widths: "id=8 name=13 ..." for every column;
// read back, unknown names and bad numbers are passed over and a width is
// held to kMinColumnWidth..kMaxColumnWidth.
std::string ColumnWidthsText(const ColumnWidths& widths);
ColumnWidths ParseColumnWidths(std::string_view text);

}  // namespace orv
