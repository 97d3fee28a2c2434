// Text in character cells, as the listing shows it in the window, in
// orvtool list and on the printed page: a character takes the cells that
// Unicode's East Asian Width gives it in a fixed-pitch font, two for wide
// and fullwidth characters (CJK, kana, Hangul, most emoji), none for
// combining marks, one for the rest. Columns are padded by cells, and each
// character is drawn at its own cell, so that columns line up even where a
// fallback font's glyph is not exactly one or two cells wide.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// 0, 1 or 2 (cell_width_gen.cc has the rule).
int CellWidth(char32_t c);

// The cells of UTF-8 text. Bytes that are not UTF-8 count one cell each.
std::size_t DisplayCells(std::string_view utf8);

// A piece of a line to draw at one place: a run of plain ASCII, drawn as
// one text, or one other character with the combining marks that follow it.
struct CellPiece {
  int column = 0;  // the cell it starts at, from the line's start
  int cells = 0;   // the cells it takes
  std::string text;
  bool ascii = false;
};

// The line cut into pieces at the cells where they start.
std::vector<CellPiece> CellPieces(std::string_view utf8);

}  // namespace orv
