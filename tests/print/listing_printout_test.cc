// The printed listing's pages, composed without a printer.
#include "print/listing_printout.h"

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "print/printer_entry.h"

namespace orv {
namespace {

// Composes the printed listing in memory and checks the text, boldness and vertical position of
// its lines, then checks how a printer entry string is cut into its parts. The tests give
// ListingPrintout::Make a line height and a page height, and on success ask the filled optional
// for single pages. Docs numbers its documents from 1 and Id gives the row expected for such a
// number, so order can be followed across page breaks. Times are passed in through At, which keeps
// the header lines independent of the clock.
DocList Docs(int n) {
  DocList docs(n);
  for (int i = 0; i < n; ++i) docs[i].iUDI = static_cast<std::uint16_t>(i + 1);
  return docs;
}

// std::tm counts years from 1900 and months from 0, so March 1992 is stored as 92 and 2.
std::tm At(int year, int mon, int mday, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

// Right-aligned in 8 places: Id(12) is six blanks and 12. An id of more than 8 digits would make
// the unsigned subtraction wrap.
std::string Id(int id) {
  std::string s = std::to_string(id);
  return std::string(8 - s.size(), ' ') + s;  // the ID column alone
}

// A page holds page_height / line_height lines, rounded down, less four: 3300 / 50 is 66, so 62
// rows. Rows start at the fourth line, after the header, the headings and a gap, and one line
// stays free at the bottom.
TEST(ListingPrintoutTest, PagesHoldTheirRowsInListOrder) {
  struct Case {
    int line_height, page_height, documents;
    std::vector<int> rows;  // rows on each page
  } cases[] = {
      {50, 3300, 130, {62, 62, 6}},                           // 66 lines: 62 rows a page
      {50, 3349, 62, {62}},                                   // a part of a line does not count
      {50, 3300, 63, {62, 1}},      {50, 250, 3, {1, 1, 1}},  // the shortest page that holds a row
      {50, 3300, 0, {0}},                                     // an empty list prints one page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.page_height << "/" << c.line_height << ", " << c.documents << " documents");
    std::optional<ListingPrintout> p;
    ASSERT_TRUE(ListingPrintout::Make(Docs(c.documents), settings::kShowId, "A.ORV", c.line_height,
                                      c.page_height, &p)
                    .ok());
    ASSERT_EQ(p->page_count(), static_cast<int>(c.rows.size()));
    const int L = c.line_height;
    // Runs on across the pages, so a row lost or repeated at a page break shows up as a wrong ID.
    int next_id = 1;
    for (int page = 1; page <= p->page_count(); ++page) {
      std::vector<PrintedLine> lines = p->Page(page, At(1992, 3, 15, 14, 5, 9));
      // The gap under the headings is only a jump in y and has no PrintedLine of its own.
      ASSERT_EQ(lines.size(), 2u + c.rows[page - 1]);
      EXPECT_EQ(lines[0].y, 0);
      EXPECT_TRUE(lines[0].bold);
      EXPECT_TRUE(lines[0].text.ends_with("     Page " + std::to_string(page)));
      EXPECT_EQ(lines[1], (PrintedLine{L, true, "      ID"}));
      // With L = 50 the first row is lines[2] at y 150, and the 62nd is lines[63] at y 3200.
      for (int k = 1; k <= c.rows[page - 1]; ++k)
        EXPECT_EQ(lines[k + 1], (PrintedLine{(k + 2) * L, false, Id(next_id++)}));
    }
    EXPECT_EQ(next_id, c.documents + 1);
  }
}

// Rows without columns still take their places: at line height 40 the three documents stand at
// 120, 160 and 200.
TEST(ListingPrintoutTest, NoColumnBitPrintsEmptyLinesOnePerDocument) {
  std::optional<ListingPrintout> p;
  ASSERT_TRUE(ListingPrintout::Make(Docs(3), settings::kDeleteAdded | settings::kClickViews,
                                    "A.ORV", 40, 2000, &p)
                  .ok());
  std::vector<PrintedLine> lines = p->Page(1, At(2026, 1, 2, 3, 4, 5));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], (PrintedLine{40, true, ""}));
  EXPECT_EQ(lines[2], (PrintedLine{120, false, ""}));
  EXPECT_EQ(lines[4], (PrintedLine{200, false, ""}));
}

// The folder name is printed with its full path, and the Windows-1252 byte E9 comes out as the
// Unicode letter.
TEST(ListingPrintoutTest, HeaderLine) {
  struct Case {
    std::string name;
    std::tm now;
    int page;
    std::string header;
  } cases[] = {
      {"MAIL.ORV", At(1992, 3, 15, 14, 5, 9), 1,
       "ORV 2.16     FOLDER - MAIL.ORV   03/15/1992 14:05:09     Page 1"},
      {"/home/ann/Briefe 2005.orv", At(2005, 1, 2, 3, 4, 5), 12,
       "ORV 2.16     FOLDER - /home/ann/Briefe 2005.orv   01/02/2005 03:04:05     Page 12"},
      {"R\xE9sum\xE9.ORV", At(2000, 12, 31, 23, 59, 59), 3,  // Windows-1252 bytes
       "ORV 2.16     FOLDER - R\u00e9sum\u00e9.ORV   12/31/2000 23:59:59     Page 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageHeaderLine(c.name, c.now, c.page), c.header);

  // Each page is dated as it is asked for.
  std::optional<ListingPrintout> p;
  // 300 / 50 leaves two rows a page, so five documents make three pages and page 2 exists.
  ASSERT_TRUE(ListingPrintout::Make(Docs(5), settings::kAll, "MAIL.ORV", 50, 300, &p).ok());
  EXPECT_EQ(p->Page(2, At(1992, 3, 15, 14, 5, 10))[0].text,
            "ORV 2.16     FOLDER - MAIL.ORV   03/15/1992 14:05:10     Page 2");
}

// 249 / 50 gives four whole lines and so no row, one unit short of the 250 that prints one. A line
// height of zero or less gets the same message, and the optional stays empty.
TEST(ListingPrintoutTest, PageTooShortForOneRowIsRefused) {
  struct Case {
    int line_height, page_height;
  } cases[] = {{50, 249}, {50, 200}, {50, 0}, {0, 3300}, {-5, 3300}};
  for (const Case& c : cases) {
    std::optional<ListingPrintout> p;
    Status s =
        ListingPrintout::Make(Docs(3), settings::kAll, "A.ORV", c.line_height, c.page_height, &p);
    EXPECT_EQ(s.message(), "?The page is too short for the listing.") << c.page_height;
    EXPECT_FALSE(p.has_value());
  }
}

TEST(ListingPrintoutTest, KeepsItsOwnCopyOfTheList) {
  DocList docs = Docs(2);
  std::optional<ListingPrintout> p;
  ASSERT_TRUE(ListingPrintout::Make(docs, settings::kShowId, "A.ORV", 50, 3300, &p).ok());
  docs.clear();  // the folder closed while printing
  // Index 3 is the second row, after the header, the headings and the first row.
  EXPECT_EQ(p->Page(1, At(2026, 1, 1, 0, 0, 0))[3].text, Id(2));
}

// Blanks after a comma are dropped and blanks inside the name are kept, but the port ends at the
// first blank or comma. All three parts must be there: a missing or blank port gives nullopt.
TEST(PrinterEntryTest, CutsNameDriverAndPort) {
  struct Case {
    std::string entry;
    std::optional<PrinterEntry> parsed;
  } cases[] = {
      {"HP LaserJet III,HPPCL5A,LPT1:", PrinterEntry{"HP LaserJet III", "HPPCL5A", "LPT1:"}},
      {"HP LaserJet III, HPPCL5A, LPT1:", PrinterEntry{"HP LaserJet III", "HPPCL5A", "LPT1:"}},
      {"Files,PDF,/tmp/out.pdf,extra", PrinterEntry{"Files", "PDF", "/tmp/out.pdf"}},
      {"Files,PDF,/tmp/my out.pdf", PrinterEntry{"Files", "PDF", "/tmp/my"}},
      {"HP LaserJet III", std::nullopt},
      {"HP LaserJet III,HPPCL5A", std::nullopt},
      {"HP LaserJet III,HPPCL5A, ,", std::nullopt},
      {"", std::nullopt},
      {",,,", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePrinterEntry(c.entry), c.parsed) << c.entry;
  // The driver part decides, and its case counts.
  EXPECT_TRUE(ParsePrinterEntry("x,PDF,y")->is_pdf());
  EXPECT_FALSE(ParsePrinterEntry("x,pdf,y")->is_pdf());
}

}  // namespace
}  // namespace orv
