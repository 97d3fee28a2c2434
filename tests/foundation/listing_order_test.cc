// The listing's order: stable, by collation for texts, by the real date,
// numeric for ID and size.
#include "foundation/listing_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

DOC Doc(std::uint16_t id, std::string to, std::uint32_t size = 0, date day = {}) {
  DOC d;
  d.iUDI = id;
  d.lpUDI = 100u * id;
  d.zsTo = to;
  d.zsFrom = to;
  d.zsSubject = to;
  d.cOldFileName = to;
  d.ulByteCount = size;
  d.iDay = day.d;
  d.iMonth = day.m;
  d.iYear = day.y;
  return d;
}

std::vector<std::uint16_t> Ids(const DocList& docs, const std::vector<std::size_t>& order) {
  std::vector<std::uint16_t> ids;
  for (std::size_t i : order) ids.push_back(docs[i].iUDI);
  return ids;
}

// Case and accents do not matter, ties keep the list order in both
// directions, a blank-padded field sorts as its text, and a Windows-1252
// byte is the character it stands for.
TEST(ListingOrderTest, TextsCollateIgnoringCaseAndAccentsAndStayStable) {
  DocList docs = {Doc(1, "bravo"),
                  Doc(2,
                      "\xC3\xA9"
                      "cho"),  // écho
                  Doc(3, "Alpha"),
                  Doc(4, "ALPHA"),
                  Doc(5, "echo"),
                  Doc(6,
                      "\xC9"
                      "CHO"),  // ÉCHO in Windows-1252
                  Doc(7, "alpha       "),
                  Doc(8, "Delta")};
  EXPECT_EQ(Ids(docs, SortedPositions(docs, {SortColumn::kTo, false})),
            (std::vector<std::uint16_t>{3, 4, 7, 1, 8, 2, 5, 6}));
  EXPECT_EQ(Ids(docs, SortedPositions(docs, {SortColumn::kSubject, true})),
            (std::vector<std::uint16_t>{2, 5, 6, 8, 1, 3, 4, 7}));
}

TEST(ListingOrderTest, NumbersAndDatesCompareAsValues) {
  // Years since 1900: 105 is 2005, after 1999; the list order is no help.
  DocList docs = {Doc(10, "a", 900, {1, 1, 105}), Doc(9, "b", 10000, {31, 12, 99}),
                  Doc(200, "c", 95, {2, 1, 105}), Doc(3, "d", 900, {15, 6, 99})};
  struct Case {
    SortOrder order;
    std::vector<std::uint16_t> ids;
  } cases[] = {
      {{SortColumn::kAddition, false}, {10, 9, 200, 3}},
      {{SortColumn::kId, false}, {3, 9, 10, 200}},
      {{SortColumn::kSize, false}, {200, 10, 3, 9}},
      {{SortColumn::kSize, true}, {9, 10, 3, 200}},
      {{SortColumn::kDate, false}, {3, 9, 10, 200}},
      {{SortColumn::kDate, true}, {200, 10, 9, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Ids(docs, SortedPositions(docs, c.order)), c.ids) << SortOrderText(c.order);
}

// Keys made once are kept: a list grown at its end is sorted with the new
// documents in place; another list is not mistaken for it.
TEST(ListingOrderTest, SorterFollowsAGrowingListAndNoticesAnother) {
  ListingSorter sorter;
  DocList docs = {Doc(1, "m"), Doc(2, "c")};
  EXPECT_EQ(Ids(docs, sorter.Sorted(docs, {SortColumn::kTo})), (std::vector<std::uint16_t>{2, 1}));
  docs.push_back(Doc(3, "a"));
  EXPECT_EQ(Ids(docs, sorter.Sorted(docs, {SortColumn::kTo})),
            (std::vector<std::uint16_t>{3, 2, 1}));
  DocList other = {Doc(7, "z"), Doc(8, "y"), Doc(9, "x")};
  EXPECT_EQ(Ids(other, sorter.Sorted(other, {SortColumn::kTo})),
            (std::vector<std::uint16_t>{9, 8, 7}));
}

TEST(ListingOrderTest, OrderTextsRoundTrip) {
  for (SortColumn c : kSortColumns)
    for (bool down : {false, true}) {
      SortOrder o{c, down && c != SortColumn::kAddition};
      EXPECT_EQ(ParseSortOrder(SortOrderText(o)), o) << SortOrderText(o);
    }
  EXPECT_EQ(ParseSortOrder("Subject DESCENDING"), (SortOrder{SortColumn::kSubject, true}));
  for (const char* junk : {"", "sideways", "descending", " descending", "date down"})
    EXPECT_EQ(ParseSortOrder(junk), SortOrder{}) << junk;
}

}  // namespace
}  // namespace orv
