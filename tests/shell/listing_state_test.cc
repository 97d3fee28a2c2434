/*
 * Checks the listing's layout, scrolling and selection arithmetic on plain ListingState values,
 * with no window. LayoutListing turns a client area in pixels, a cell size and a document count
 * into the lines and characters that fit, the line's width and the ranges of the bars.
 * VerticalScroll and HorizontalScroll read that state and return a new offset, which the caller
 * has to store. RecordAtLine and HighlightLine convert between window lines and records in
 * opposite directions, both through iLineOffset.
 */
#include "shell/listing_state.h"

#include <gtest/gtest.h>

#include "foundation/listing_line.h"
#include "foundation/settings.h"

namespace orv {
namespace {

constexpr int kCellW = 8;
constexpr int kCellH = 16;

// A listing laid out in a client area of `chars` x `lines` cells (the
// header included), with `docs` documents and every column (126 wide).
ListingState Layout(int chars, int lines, int docs, ScrollRanges* ranges = nullptr,
                    std::uint16_t settings = settings::kAll) {
  ListingState s;
  // The 3 and 5 spare pixels are less than a cell and must not count: 200 characters give 1603
  // pixels, still 200 whole cells of 8.
  ScrollRanges r =
      LayoutListing(s, chars * kCellW + 3, lines * kCellH + 5, kCellW, kCellH, docs,
                    ListingWidth(settings));
  if (ranges) *ranges = r;
  return s;
}

TEST(ListingLayoutTest, SizesAndRanges) {
  // The header uses one line, so 30 lines leave 29 for documents, and the count stops at 0 when
  // there is no room. A vertical range is the document count once the documents fill the window
  // (29 in 29 lines), a horizontal one the line's width up to an exact fit (126 in 126). One cell
  // more room makes the range 0, which hides the bar.
  struct Case {
    const char* what;
    int chars, lines, docs;
    int window_lines, window_chars, char_doc, v_range, h_range;
  } cases[] = {
      {"wide and tall: both bars hidden", 200, 30, 10, 29, 200, 126, 0, 0},
      {"more documents than lines", 200, 30, 100, 29, 200, 126, 100, 0},
      {"exactly as many documents as lines", 200, 30, 29, 29, 200, 126, 29, 0},
      {"narrower than the line", 80, 30, 10, 29, 80, 126, 0, 126},
      {"exactly as wide as the line", 126, 30, 10, 29, 126, 126, 0, 126},
      {"one cell wider than the line", 127, 30, 10, 29, 127, 126, 0, 0},
      {"only the header fits", 80, 1, 10, 0, 80, 126, 10, 126},
      {"lower than one line", 80, 0, 10, 0, 80, 126, 10, 126},
  };
  for (const Case& c : cases) {
    ScrollRanges r;
    ListingState s = Layout(c.chars, c.lines, c.docs, &r);
    EXPECT_EQ(s.iWindowLines, c.window_lines) << c.what;
    EXPECT_EQ(s.iWindowCharacters, c.window_chars) << c.what;
    EXPECT_EQ(s.iCharDOC, c.char_doc) << c.what;
    EXPECT_EQ(r.vertical, c.v_range) << c.what;
    EXPECT_EQ(r.horizontal, c.h_range) << c.what;
  }
}

TEST(ListingLayoutTest, NoColumnsGiveAnEmptyLine) {
  ScrollRanges r;
  // This setting shows no column, so the line is 0 wide and the horizontal bar has no range.
  ListingState s = Layout(80, 30, 10, &r, settings::kClickViews);
  EXPECT_EQ(s.iCharDOC, 0);
  EXPECT_EQ(r.horizontal, 0);
}

TEST(ListingLayoutTest, LinesThatFitAcrossResetOnlyTheHorizontalOffset) {
  ListingState s;
  s.iCharacterOffset = 30;
  s.iLineOffset = 7;
  // The 126 characters fit in 200, which resets the offset across; the 10 documents fit too, yet
  // the line offset stays 7.
  LayoutListing(s, 200 * kCellW, 50 * kCellH, kCellW, kCellH, 10, 126);
  EXPECT_EQ(s.iCharacterOffset, 0);
  EXPECT_EQ(s.iLineOffset, 7);
  s.iCharacterOffset = 30;
  LayoutListing(s, 100 * kCellW, 50 * kCellH, kCellW, kCellH, 10, 126);
  EXPECT_EQ(s.iCharacterOffset, 30);
}

TEST(ListingScrollTest, VerticalRequests) {
  using R = ScrollRequest;
  // The greatest offset is the documents less the window's lines, 100 - 10 = 90, and never below
  // 0, as with 4 documents in 10 lines. A page is the window's lines, so 25 goes to 15 or 35. The
  // thumb can reach 100, because the range is the document count, but its release there gives 90.
  // Dragging it changes nothing until the release.
  struct Case {
    const char* what;
    int window_lines, docs, offset;
    R request;
    int thumb, want;
  } cases[] = {
      {"line up", 10, 100, 5, R::kLineUp, 0, 4},
      {"line up at the top", 10, 100, 0, R::kLineUp, 0, 0},
      {"line down", 10, 100, 5, R::kLineDown, 0, 6},
      {"line down at the end", 10, 100, 90, R::kLineDown, 0, 90},
      {"line down, exact fit", 10, 10, 0, R::kLineDown, 0, 0},
      {"line down, all fit", 10, 4, 0, R::kLineDown, 0, 0},
      {"page up", 10, 100, 25, R::kPageUp, 0, 15},
      {"page up past the top", 10, 100, 7, R::kPageUp, 0, 0},
      {"page down", 10, 100, 25, R::kPageDown, 0, 35},
      {"page down past the end", 10, 100, 85, R::kPageDown, 0, 90},
      {"thumb released", 10, 100, 0, R::kThumbPosition, 40, 40},
      {"thumb released at the range's end", 10, 100, 0, R::kThumbPosition, 100, 90},
      {"thumb dragged", 10, 100, 3, R::kThumbTrack, 40, 3},
      {"top", 10, 100, 50, R::kTop, 0, 0},
      {"bottom", 10, 100, 0, R::kBottom, 0, 90},
      {"bottom, all fit", 10, 4, 0, R::kBottom, 0, 0},
      {"end of scrolling", 10, 100, 12, R::kEndScroll, 0, 12},
      {"page down, no line fits", 0, 100, 12, R::kPageDown, 0, 12},
  };
  for (const Case& c : cases) {
    ListingState s;
    s.iWindowLines = c.window_lines;
    s.iLineOffset = c.offset;
    EXPECT_EQ(VerticalScroll(s, c.docs, c.request, c.thumb), c.want) << c.what;
  }
}

TEST(ListingScrollTest, HorizontalRequests) {
  using R = ScrollRequest;
  // The greatest offset is the line's width less the window's: 124 - 80 = 44, or 74 for a window
  // of 50. A page is the window's width, so 10 goes to 60. Thumb, top and bottom requests leave
  // this offset alone, unlike the vertical one.
  struct Case {
    const char* what;
    int window_chars, char_doc, offset;
    R request;
    int want;
  } cases[] = {
      {"line left", 80, 124, 5, R::kLineUp, 4},
      {"line left at 0", 80, 124, 0, R::kLineUp, 0},
      {"line right", 80, 124, 5, R::kLineDown, 6},
      {"line right stops at the line's end", 80, 124, 44, R::kLineDown, 44},
      {"line right, exact fit", 124, 124, 0, R::kLineDown, 0},
      {"page left", 80, 124, 40, R::kPageUp, 0},
      {"page right", 50, 124, 10, R::kPageDown, 60},
      {"page right past the end", 50, 124, 60, R::kPageDown, 74},
      {"thumb released: unchanged", 80, 124, 7, R::kThumbPosition, 7},
      {"top: unchanged", 80, 124, 7, R::kTop, 7},
      {"bottom: unchanged", 80, 124, 7, R::kBottom, 7},
  };
  for (const Case& c : cases) {
    ListingState s;
    s.iWindowCharacters = c.window_chars;
    s.iCharDOC = c.char_doc;
    s.iCharacterOffset = c.offset;
    EXPECT_EQ(HorizontalScroll(s, c.request), c.want) << c.what;
  }
}

TEST(ListingSelectionTest, WhatAClickSelects) {
  ListingState s;
  s.iWindowLines = 10;
  s.iLineOffset = 20;
  struct Case {
    const char* what;
    bool open;
    int docs, y, want;
  } cases[] = {
      {"first document line", true, 100, kCellH, 20},
      {"last pixel row of line 3", true, 100, 4 * kCellH - 1, 22},
      {"last window line", true, 100, 10 * kCellH, 29},
      {"the header", true, 100, kCellH - 1, -1},
      {"under the last window line", true, 100, 11 * kCellH, -1},
      {"below the last document", true, 23, 5 * kCellH, -1},
      {"no folder open", false, 100, kCellH, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordAtLine(s, c.open, c.docs, LineAt(c.y, kCellH)), c.want) << c.what;
}

TEST(ListingSelectionTest, HighlightFollowsTheOffset) {
  ListingState s;
  s.iWindowLines = 10;
  s.iSelectedRecord = 25;
  struct Case {
    int offset, want;
  } cases[] = {{0, 0}, {16, 10}, {20, 6}, {25, 1}, {26, 0}};
  for (const Case& c : cases) {
    s.iLineOffset = c.offset;
    EXPECT_EQ(HighlightLine(s), c.want) << c.offset;
  }
  s.iSelectedRecord = -1;
  s.iLineOffset = 0;
  EXPECT_EQ(HighlightLine(s), 0);
}

}  // namespace
}  // namespace orv
