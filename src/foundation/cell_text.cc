/*
 * Measures UTF-8 text in character cells and cuts it into pieces to draw. DisplayCells and
 * CellPieces both walk the bytes from left to right, handing whatever is not ASCII to Decode,
 * whose length tells them how far to step. CellWidth looks each code point up in a constant table,
 * so no state is kept between calls.
 */
#include "foundation/cell_text.h"

#include <algorithm>
#include <cstdint>

#include "base/text_codec.h"

namespace orv {

namespace {

struct CellRange {
  char32_t first;
  char32_t last;
  int cells;
};

constexpr CellRange kRanges[] = {
#include "cell_width_ranges.inc"
};

// The code point at `i`, and the bytes it takes; a byte that starts no
// well-formed sequence stands for itself, one byte long.
char32_t Decode(std::string_view s, std::size_t i, std::size_t* length) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data()) + i;
  char32_t c = p[0];
  const int n = p[0] < 0x80 ? 1 : Utf8Sequence(p, s.size() - i, &c);
  *length = n > 0 ? static_cast<std::size_t>(n) : 1;
  return n > 0 ? c : p[0];
}

}  // namespace

int CellWidth(char32_t c) {
  if (c < 0xA0) return 1;  // ASCII and the C1 controls
  const CellRange* end = std::end(kRanges);
  // Finds the first range that starts after c, so the one before it is the only range that can
  // hold c. This needs kRanges sorted by first and without overlaps.
  const CellRange* r =
      std::upper_bound(std::begin(kRanges), end, c,
                       [](char32_t v, const CellRange& range) { return v < range.first; });
  if (r == std::begin(kRanges)) return 1;
  --r;
  return c <= r->last ? r->cells : 1;
}

std::size_t DisplayCells(std::string_view utf8) {
  std::size_t cells = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<std::uint8_t>(utf8[i]) < 0x80) {
      ++cells;
      ++i;
      continue;
    }
    std::size_t length;
    cells += static_cast<std::size_t>(CellWidth(Decode(utf8, i, &length)));
    i += length;
  }
  return cells;
}

std::vector<CellPiece> CellPieces(std::string_view utf8) {
  std::vector<CellPiece> pieces;
  int column = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 1;
    const char32_t c =
        static_cast<std::uint8_t>(utf8[i]) < 0x80 ? utf8[i] : Decode(utf8, i, &length);
    const int cells = CellWidth(c);
    const std::string_view bytes = utf8.substr(i, length);
    i += length;
    if (cells == 0 && !pieces.empty()) {
      pieces.back().text += bytes;  // a mark goes with the character before it
      // Ends the run: for "ab", a combining mark and "c", the mark joins "ab" (column 0, two
      // cells) and "c" starts a new piece at column 2.
      pieces.back().ascii = false;
      continue;
    }
    if (c < 0x80 && !pieces.empty() && pieces.back().ascii) {
      pieces.back().text += bytes;
      pieces.back().cells += 1;
    } else {
      pieces.push_back({column, cells, std::string(bytes), c < 0x80});
    }
    column += cells;
  }
  return pieces;
}

}  // namespace orv
