#include "foundation/listing_line.h"

#include <gtest/gtest.h>

#include <random>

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
      {settings::kShowDate, "  3/ 7/1992"},
      {settings::kShowTo, " Bob                 "},
      {settings::kShowSubject, " Rent" + std::string(36, ' ')},
      {settings::kShowId | settings::kShowDate, "       7  3/ 7/1992"},
      {0, ""},
      {settings::kClickViews | settings::kLaunch, ""},  // option bits show nothing
  };
  for (const auto& [bits, line] : cases) {
    EXPECT_EQ(ListingLine(d, bits), line) << bits;
    EXPECT_EQ(static_cast<int>(line.size()), ListingWidth(bits)) << bits;
  }
  EXPECT_EQ(ListingWidth(settings::kAll), 126);
  EXPECT_EQ(ListingLine(d, settings::kAll).size(), 126u);
  EXPECT_EQ(ListingHeader(settings::kShowDate), "    Date   ");
  EXPECT_EQ(ListingHeader(settings::kShowId | settings::kShowSize), "      ID     Size  ");
}

TEST(ListingLineTest, WideValuesWidenTheirColumn) {
  DOC d = Letter();
  d.iUDI = 65535;  // IDs and sizes print unsigned
  d.ulByteCount = 3000000000u;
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
}

// Real dates show the full year; no date (0/0/0) is blank; a stored date
// that is not one shows its numbers as stored, in the column's width.
TEST(ListingLineTest, DatesWithFullYears) {
  struct Case {
    int m, d, y;
    const char* shown;
  } cases[] = {
      {12, 22, 126, " 12/22/2026"},    {1, 5, 0, "  1/ 5/1900"},    {12, 31, 255, " 12/31/2155"},
      {2, 29, 92, "  2/29/1992"},      {2, 29, 100, "  2/29/2000"}, {2, 29, 0, "  2/29/ 0  "},
      {0, 0, 0, "           "},        {13, 1, 92, " 13/ 1/92  "},  {4, 31, 92, "  4/31/92  "},
      {255, 255, 255, " 255/255/255"},
  };
  DOC d = Letter();
  for (const Case& c : cases) {
    d.iMonth = static_cast<std::int16_t>(c.m);
    d.iDay = static_cast<std::int16_t>(c.d);
    d.iYear = static_cast<std::int16_t>(c.y);
    EXPECT_EQ(ListingLine(d, settings::kShowDate), c.shown) << c.shown;
  }
}

TEST(ListingLineTest, PadsByCellsNotBytes) {
  DOC d = Letter();
  d.zsTo = "M\xC3\xBCller";  // UTF-8: 7 bytes, 6 characters
  EXPECT_EQ(ListingLine(d, settings::kShowTo), " M\xC3\xBCller" + std::string(14, ' '));
  d.zsTo = "M\xFCller";  // Windows-1252: shown as UTF-8
  EXPECT_EQ(ListingLine(d, settings::kShowTo), " M\xC3\xBCller" + std::string(14, ' '));
  // Wide characters take two cells: 日本語 pads to 20 cells with 14 blanks.
  d.zsTo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  EXPECT_EQ(ListingLine(d, settings::kShowTo),
            " \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" + std::string(14, ' '));
  d.zsTo = std::string(20, '\xE9');  // the longest a line's text can grow
  EXPECT_LE(ListingLine(d, settings::kAll).size(), kMaxListingLineBytes);
}

// The fast writer against the plain one, over every column choice and
// records of random numbers and texts (ASCII, UTF-8, Windows-1252 bytes).
TEST(ListingLineTest, AgreesWithTheReference) {
  std::mt19937 rng(11);
  const std::string pieces[] = {"a", "Z", " ", "\xC3\xBC", "\xE6\x97\xA5", "\xFC", "\x92", "7"};
  auto text = [&](std::size_t most) {
    std::string t;
    for (std::size_t n = rng() % (most + 1); t.size() < n;) t += pieces[rng() % 8];
    return t;
  };
  for (int round = 0; round < 2000; ++round) {
    DOC d;
    d.iUDI = static_cast<std::uint16_t>(rng());
    d.ulByteCount = round % 3 == 0 ? rng() : rng() % 5000;
    d.iMonth = static_cast<std::int16_t>(rng() % 256);
    d.iDay = static_cast<std::int16_t>(rng() % 256);
    d.iYear = static_cast<std::int16_t>(rng() % 256);
    d.zsTo = text(20);
    d.zsFrom = text(20);
    d.zsSubject = text(40);
    d.cOldFileName = text(12);
    auto settings = static_cast<std::uint16_t>(rng());
    ASSERT_EQ(ListingLine(d, settings), ReferenceListingLine(d, settings))
        << "round " << round << " settings " << settings;
  }
}

// Every year a folder holds, days about the month's end, and the numbers
// at each count of digits: the fast writer's date and number columns
// against the plain one.
TEST(ListingLineTest, DatesAndNumbersAgreeWithTheReference) {
  const std::uint32_t numbers[] = {0, 1, 9, 10, 99, 100, 9999, 10000, 65535, 99999999,
                                   100000000, 4294967295u};
  for (int year = 0; year < 256; ++year)
    for (int month : {0, 1, 2, 12, 13})
      for (int day : {0, 1, 28, 29, 30, 31}) {
        DOC d;
        d.iYear = static_cast<std::int16_t>(year);
        d.iMonth = static_cast<std::int16_t>(month);
        d.iDay = static_cast<std::int16_t>(day);
        const std::uint32_t n = numbers[(year + month + day) % std::size(numbers)];
        d.iUDI = static_cast<std::uint16_t>(n);
        d.ulByteCount = n;
        ASSERT_EQ(ListingLine(d, settings::kAll), ReferenceListingLine(d, settings::kAll))
            << year << " " << month << " " << day << " " << n;
      }
}

}  // namespace
}  // namespace orv
