/*
 * Checks how many cells text takes on a line, first one code point at a time through CellWidth,
 * then whole strings through DisplayCells and the column-tagged pieces of CellPieces.
 */
#include "foundation/cell_text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(CellTextTest, CellsByEastAsianWidth) {
  const std::pair<char32_t, int> cases[] = {
      {U'A', 1},          {U'\u00E9', 1}, {U'\u0301', 0},     {U'\u00AD', 0}, {U'\u3042', 2},
      {U'\u65E5', 2},     {U'\uFF21', 2}, {U'\U0001F600', 2}, {U'\uAC00', 2}, {U'\u1160', 0},
      {U'\u200B', 0},     {U'\u2500', 1}, {U'\uFF61', 1},     {U'\u3000', 2}, {U'\U00020000', 2},
      {U'\U0010FFFF', 1}, {U'\u20DD', 0},
  };
  for (const auto& [c, cells] : cases)
    EXPECT_EQ(CellWidth(c), cells) << std::hex << static_cast<unsigned>(c);
}

TEST(CellTextTest, LinesInCellsAndPieces) {
  // "ab日本e\u0301x": a, b, two wide characters, e with a combining acute, x.
  const std::string line =
      "ab\xE6\x97\xA5\xE6\x9C\xAC"
      "e\xCC\x81x";
  // 12 bytes make 8 cells: 1+1 for a and b, 2+2 for the wide pair, 1+0 for e and its accent, 1 for
  // x.
  EXPECT_EQ(DisplayCells(line), 8u);
  EXPECT_EQ(DisplayCells("M\xFCller"), 6u);  // not UTF-8: a cell a byte
  std::vector<CellPiece> pieces = CellPieces(line);
  std::vector<std::pair<int, std::string>> got;
  for (const CellPiece& p : pieces) got.push_back({p.column, p.text});
  // Narrow a and b share a piece, while x starts at 7 because the accent adds no cell.
  EXPECT_EQ(got,
            (std::vector<std::pair<int, std::string>>{
                {0, "ab"}, {2, "\xE6\x97\xA5"}, {4, "\xE6\x9C\xAC"}, {6, "e\xCC\x81"}, {7, "x"}}));
}

}  // namespace
}  // namespace orv
