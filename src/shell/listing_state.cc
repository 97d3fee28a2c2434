/*
 * Works out with plain numbers how much of a list fits a window, where its offsets go on a scroll
 * request, and which record a click or a key selects. LayoutListing writes the fit into
 * ListingState; the other functions take the state as const and return a new offset, record or
 * line for the caller to store. They count with the fit of the last layout, so one has to run
 * first.
 */
#include "shell/listing_state.h"

#include <algorithm>
#include <cmath>

#include "foundation/listing_line.h"

namespace orv {

namespace {

// Moving down or to the right stops where the end of the list (or of the
// line) meets the end of the window.
int LimitEnd(int offset, int shown, int total) {
  // With 10 lines shown of 100, an offset of 95 becomes 90. A list shorter than the window gives a
  // negative offset here, which the next line lifts to 0.
  if (offset + shown > total) offset = total - shown;
  return std::max(offset, 0);
}

}  // namespace

ScrollRanges LayoutListing(ListingState& s, int client_width, int client_height, double cell_width,
                           int cell_height, int lines_doc, std::uint16_t settings,
                           int line_width) {
  ScrollRanges r;
  // Whole cells only: a cell cut by the right edge does not count.
  s.iWindowCharacters =
      cell_width > 0 ? static_cast<int>(std::floor(client_width / cell_width + 1e-9)) : 0;
  s.iCharDOC = std::max(ListingWidth(settings), line_width);
  if (s.iCharDOC < s.iWindowCharacters) {
    s.iCharacterOffset = 0;
  } else {
    r.horizontal = s.iCharDOC;
  }
  // The header takes one line: 400 pixels at 16 make 25 lines, 24 of them for documents.
  s.iWindowLines = cell_height > 0 ? std::max(client_height / cell_height - 1, 0) : 0;
  if (s.iWindowLines <= lines_doc) r.vertical = lines_doc;
  return r;
}

int VerticalScroll(const ListingState& s, int lines_doc, ScrollRequest request, int thumb) {
  const int lines = s.iWindowLines;
  switch (request) {
    case ScrollRequest::kLineUp:
      return std::max(s.iLineOffset - 1, 0);
    case ScrollRequest::kLineDown:
      return LimitEnd(s.iLineOffset + 1, lines, lines_doc);
    case ScrollRequest::kPageUp:
      return std::max(s.iLineOffset - lines, 0);
    case ScrollRequest::kPageDown:
      return LimitEnd(s.iLineOffset + lines, lines, lines_doc);
    case ScrollRequest::kThumbPosition:
      // The bar's range runs up to lines_doc, so the thumb can be let go past the last full
      // window; LimitEnd pulls it back.
      return LimitEnd(std::max(thumb, 0), lines, lines_doc);
    case ScrollRequest::kTop:
      return 0;
    case ScrollRequest::kBottom:
      return std::max(lines_doc - lines, 0);
    case ScrollRequest::kThumbTrack:
    case ScrollRequest::kEndScroll:
      break;
  }
  return s.iLineOffset;
}

int HorizontalScroll(const ListingState& s, ScrollRequest request) {
  const int chars = s.iWindowCharacters;
  switch (request) {
    case ScrollRequest::kLineUp:
      return std::max(s.iCharacterOffset - 1, 0);
    case ScrollRequest::kLineDown:
      return LimitEnd(s.iCharacterOffset + 1, chars, s.iCharDOC);
    case ScrollRequest::kPageUp:
      return std::max(s.iCharacterOffset - chars, 0);
    case ScrollRequest::kPageDown:
      return LimitEnd(s.iCharacterOffset + chars, chars, s.iCharDOC);
    default:
      break;
  }
  return s.iCharacterOffset;
}

int LineAt(int y, int cell_height) {
  if (y < 0 || cell_height <= 0) return -1;
  return y / cell_height;
}

int RecordAtLine(const ListingState& s, bool folder_open, int lines_doc, int k) {
  if (!folder_open || k < 1 || k > s.iWindowLines) return -1;
  int record = s.iLineOffset + k - 1;
  return record < lines_doc ? record : -1;
}

int MoveSelection(const ListingState& s, int lines_doc, SelectionMove move) {
  if (lines_doc <= 0) return -1;
  const int last = lines_doc - 1;
  const int page = std::max(s.iWindowLines, 1);
  const int now = std::clamp(s.iSelectedRecord, -1, last);
  switch (move) {
    case SelectionMove::kUp:
      return std::max(now - 1, 0);
    case SelectionMove::kDown:
      return std::min(now + 1, last);
    case SelectionMove::kPageUp:
      return std::max(now - page, 0);
    case SelectionMove::kPageDown:
      // Without a selection the page counts from the first record: with ten lines in view, record
      // 10 is next.
      return std::min(std::max(now, 0) + page, last);
    case SelectionMove::kFirst:
      return 0;
    case SelectionMove::kLast:
      return last;
  }
  return now;
}

int OffsetShowing(const ListingState& s, int lines_doc, int record) {
  if (record < 0 || s.iWindowLines <= 0) return s.iLineOffset;
  if (record < s.iLineOffset) return record;
  // With ten lines from offset 5, record 25 gives offset 16, which puts it on the bottom line.
  if (record > s.iLineOffset + s.iWindowLines - 1)
    return LimitEnd(record - s.iWindowLines + 1, s.iWindowLines, lines_doc);
  return s.iLineOffset;
}

int HighlightLine(const ListingState& s) {
  if (s.iSelectedRecord < 0) return 0;
  if (s.iSelectedRecord < s.iLineOffset || s.iSelectedRecord > s.iLineOffset + s.iWindowLines - 1)
    return 0;
  return s.iSelectedRecord - s.iLineOffset + 1;
}

}  // namespace orv
