// The main window's listing: which documents and columns are in view, the
// scroll arithmetic of both bars and the selection by mouse. Pure rules on
// numbers; the window (listing_view.h) measures, paints and feeds them.
//
// Window lines are numbered from 0: line 0 is the header, line k >= 1 shows
// the document at list index iLineOffset + k - 1 and covers the pixel rows
// k*h to (k+1)*h, h being the font's character height.
#pragma once

#include <cstdint>

namespace orv {

struct ListingState {
  int iLineOffset = 0;        // list index of the first document shown
  int iCharacterOffset = 0;   // characters cut from the left of every line
  int iWindowLines = 0;       // document lines that fit under the header
  int iWindowCharacters = 0;  // characters that fit across
  int iCharDOC = 0;           // width of a listing line in characters
  int iSelectedLine = 0;      // window line shown inverted, 0 for none
  int iSelectedRecord = -1;   // list index of the selected document, -1 for none
};

// A scroll bar's requests.
enum class ScrollRequest {
  kLineUp,    // also line left
  kLineDown,  // also line right
  kPageUp,
  kPageDown,
  kThumbPosition,  // the thumb was released at a position
  kThumbTrack,     // the thumb is being dragged
  kTop,
  kBottom,
  kEndScroll,
};

// Both bars' ranges run from 0 to these; 0 hides a bar.
struct ScrollRanges {
  int vertical = 0;
  int horizontal = 0;
};

// What a paint computes from the client area and the font's cell (both in
// pixels; the cell's width may be a fraction), the number of documents and
// the cells the shown columns take together:
// iWindowCharacters, iCharDOC, iWindowLines and the ranges. When the lines fit across,
// iCharacterOffset goes back to 0. iLineOffset is kept, also when every
// document fits. A window lower than two lines shows no document line
// (iWindowLines is never below 0).
// `line_width`, when wider than the columns, is the widest line's (whole
// names and tags of the folder's catalogue).
ScrollRanges LayoutListing(ListingState& s, int client_width, int client_height, double cell_width,
                           int cell_height, int lines_doc, int line_cells);

// The new iLineOffset after a vertical request. `thumb` is the thumb's
// position for kThumbPosition. Line down, page down and the thumb stop when
// the last document reaches the bottom line; nothing goes below 0.
int VerticalScroll(const ListingState& s, int lines_doc, ScrollRequest request, int thumb = 0);

// The new iCharacterOffset after a horizontal request: line and page left
// and right move it, the thumb and the ends leave it. Right stops when the
// line's end reaches the window's right edge.
int HorizontalScroll(const ListingState& s, ScrollRequest request);

// The window line a click at pixel row y falls on.
int LineAt(int y, int cell_height);

// The list index a click on window line k selects, or -1 when the click
// selects nothing (no folder, the header, below the last window line or
// below the last document).
int RecordAtLine(const ListingState& s, bool folder_open, int lines_doc, int k);

// The keys that move the selection: a line, a window's height, the first
// or the last document.
enum class SelectionMove { kUp, kDown, kPageUp, kPageDown, kFirst, kLast };

// The list index selected after `move`, or -1 in an empty list. From no
// selection, Up and Down select the first document. Nothing moves past
// either end.
int MoveSelection(const ListingState& s, int lines_doc, SelectionMove move);

// The iLineOffset that shows document `record`: unchanged when it is in
// view, else the least scrolling that brings it to the top or bottom line.
int OffsetShowing(const ListingState& s, int lines_doc, int record);

// The window line on which the selected document shows, 0 when it is out
// of view or nothing is selected. Painting sets iSelectedLine to it.
int HighlightLine(const ListingState& s);

}  // namespace orv
