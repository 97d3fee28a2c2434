#include "foundation/listing_line.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/settings.h"
#include "store/folder_format.h"

namespace orv {
namespace {

DOC Letter() {
  DOC d;
  d.iUDI = 7;
  d.cOldFileName = StoredName("LETTER.TXT");
  d.ulByteCount = 987;
  d.iMonth = 3;
  d.iDay = 7;
  d.iYear = 92;
  d.zsTo = "Bob";
  d.zsFrom = "Alice";
  d.zsSubject = "Rent";
  return d;
}

TEST(ListingLineTest, ColumnsByTheirBits) {
  const DOC d = Letter();
  const std::pair<std::uint16_t, std::string> cases[] = {
      {settings::kShowId, "       7"},
      {settings::kShowName, " LETTER  TXT "},
      {settings::kShowSize, "        987"},
      {settings::kShowDate, "  3/ 7/92"},
      {settings::kShowTo, " Bob                 "},
      {settings::kShowSubject, " Rent" + std::string(36, ' ')},
      {settings::kShowId | settings::kShowDate, "       7  3/ 7/92"},
      {0, ""},
      {settings::kClickViews | settings::kLaunch, ""},  // option bits show nothing
  };
  for (const auto& [bits, line] : cases) {
    EXPECT_EQ(ListingLine(d, bits), line) << bits;
    EXPECT_EQ(static_cast<int>(line.size()), ListingWidth(bits)) << bits;
  }
  EXPECT_EQ(ListingWidth(settings::kAll), 124);
  EXPECT_EQ(ListingLine(d, settings::kAll).size(), 124u);
  EXPECT_EQ(ListingHeader(settings::kShowId | settings::kShowSize), "      ID     Size  ");
}

TEST(ListingLineTest, WideValuesWidenTheirColumn) {
  DOC d = Letter();
  d.iYear = 126;   // 2026: three digits
  d.iUDI = 65535;  // IDs and sizes print unsigned
  d.ulByteCount = 3000000000u;
  EXPECT_EQ(ListingLine(d, settings::kShowDate), "  3/ 7/126");
  EXPECT_EQ(ListingLine(d, settings::kShowId | settings::kShowSize), "   65535 3000000000");
}

// Numbers as printf's %8u, %10u and %2d write them, at the edges of each
// way of writing them.
TEST(ListingLineTest, NumbersAsPrintfWritesThem) {
  DOC d = Letter();
  char want[64];
  for (std::uint16_t id : {0, 1, 9, 10, 99, 100, 9999, 10000, 65535}) {
    d.iUDI = id;
    std::snprintf(want, sizeof want, "%8u", static_cast<unsigned>(id));
    EXPECT_EQ(ListingLine(d, settings::kShowId), want);
  }
  for (std::uint32_t size :
       {0u, 7u, 10u, 1234u, 99999999u, 100000000u, 100000001u, 1000000000u, 4294967295u}) {
    d.ulByteCount = size;
    std::snprintf(want, sizeof want, " %10u", size);
    EXPECT_EQ(ListingLine(d, settings::kShowSize), want);
  }
  for (int v : {0, 9, 10, 99, 100, 255, 999, 1000, 32767, -1, -10, -32768}) {
    d.iMonth = d.iDay = d.iYear = static_cast<std::int16_t>(v);
    std::snprintf(want, sizeof want, " %2d/%2d/%2d", v, v, v);
    EXPECT_EQ(ListingLine(d, settings::kShowDate), want);
  }
}

TEST(ListingLineTest, PadsByCharactersNotBytes) {
  DOC d = Letter();
  d.zsTo = "M\xC3\xBCller";  // UTF-8: 7 bytes, 6 characters
  EXPECT_EQ(ListingLine(d, settings::kShowTo), " M\xC3\xBCller" + std::string(14, ' '));
  d.zsTo = "M\xFCller";  // Windows-1252: shown as UTF-8
  EXPECT_EQ(ListingLine(d, settings::kShowTo), " M\xC3\xBCller" + std::string(14, ' '));
  d.zsTo = std::string(20, '\xE9');  // the longest a line's text can grow
  EXPECT_LE(ListingLine(d, settings::kAll).size(), kMaxListingLineBytes);
}

}  // namespace
}  // namespace orv
