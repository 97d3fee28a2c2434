// The listing's column model: widths as the profile keeps them, and texts
// cut to their column.
#include "shell/listing_columns.h"

#include <gtest/gtest.h>

#include "foundation/listing_line.h"
#include "foundation/settings.h"

namespace orv {
namespace {

// The column model and ListingWidth compute a line's width separately, so both must give the same
// number of cells for every column, for two columns and for none.
TEST(ListingColumnsTest, DefaultWidthsAreTheFixedLinesColumns) {
  for (std::uint16_t bits : {settings::kAll, std::uint16_t{settings::kShowTo | settings::kShowId},
                             std::uint16_t{0}})
    EXPECT_EQ(LineCells(LayOutColumns(bits, DefaultColumnWidths())), ListingWidth(bits)) << bits;
}

TEST(ListingColumnsTest, WidthsReadBackFromTheProfilesForm) {
  ColumnWidths dragged = DefaultColumnWidths();
  dragged[0] = 12;
  dragged[6] = 90;
  EXPECT_EQ(ParseColumnWidths(ColumnWidthsText(dragged)), dragged);
  // An id of 1 is raised to the minimum and a subject of 100000 lowered to the maximum. A value
  // that isn't a plain number, an unknown name, a missing name or value and a name in capitals
  // leave the defaults, 8 and 41.
  struct Case {
    const char* text;
    int id, subject;
  } cases[] = {
      {"", 8, 41},
      {"id=3 subject=60", 3, 60},
      {"id=1 subject=100000", kMinColumnWidth, kMaxColumnWidth},
      {"id=x subject=5z tags=9 =4 id", 8, 41},
      {"ID=30", 8, 41},
  };
  for (const Case& c : cases) {
    ColumnWidths w = ParseColumnWidths(c.text);
    EXPECT_EQ(w[0], c.id) << c.text;
    EXPECT_EQ(w[6], c.subject) << c.text;
  }
}

TEST(ListingColumnsTest, ATextLongerThanItsRoomEndsWithAnEllipsis) {
  // The ellipsis takes one of the cells, so five cells hold four letters of Garden. The Japanese
  // characters take two cells each: of four cells, three remain for text, one character fits and
  // the result is three cells wide. A combining mark takes no cell.
  struct Case {
    const char* text;
    int cells;
    const char* shown;
  } cases[] = {
      {"Garden", 6, "Garden"},
      {"Garden", 5, "Gard\u2026"},
      {"Garden", 1, "\u2026"},
      {"Garden", 0, ""},
      {"\u65E5\u672C\u8A9E", 6, "\u65E5\u672C\u8A9E"},
      {"\u65E5\u672C\u8A9E", 5, "\u65E5\u672C\u2026"},
      {"\u65E5\u672C\u8A9E", 4, "\u65E5\u2026"},  // a wide character is never halved
      {"Mu\u0308ller GmbH", 5, "Mu\u0308ll\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(ElidedToCells(c.text, c.cells), c.shown) << c.text;
}

}  // namespace
}  // namespace orv
