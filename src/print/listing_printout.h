// The printed folder listing, composed without a printer.
//
// Every page carries, in device units of the printer and with L the line
// height:
//
//   y = 0          bold    "ORV 2.16     FOLDER - <name>   MM/DD/YYYY HH:MM:SS     Page <n>"
//   y = L          bold    the listing's column line (ListingHeader)
//   y = 2L                 nothing, or the note of what the listing shows
//                          when it was sorted or filtered (set_shown)
//   y = (k + 2)L   normal  row k, the listing line of the page's k-th document
//
// every line starting at x = kPrintLeft. A page holds RowsPerPage rows
// (page height / L - 4), so n documents fill ceil(n / rows) pages, page p
// holding documents (p - 1) * rows + 1 to p * rows in list order. An
// empty list still gives one page, with the header and the column line:
// a print job (a PDF above all) cannot be without a page.
//
// The printer side (listing_painter.h) measures L and the page, asks for
// each page just before it prints it, with the time of that moment.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/version.h"
#include "store/doc.h"
#include "base/status.h"

namespace orv {

// Left edge of every printed line, in device units (half an inch at 300 dpi).
constexpr int kPrintLeft = 150;
// Lines of a page that are not document rows: header, column line, the
// empty line under it, and one spare.
constexpr int kPageLinesNotRows = 4;

// One line of a page: its top in device units from the top of the page,
// its weight, and its text (UTF-8).
struct PrintedLine {
  int y = 0;
  bool bold = false;
  std::string text;

  bool operator==(const PrintedLine&) const = default;
};

// The clock for the header line: the local time now unless a test sets it.
using PrintClock = std::function<std::tm()>;
std::tm LocalTimeNow();

// The header line of page `page`, dated `now`; the folder's name is shown
// as UTF-8 (Windows-1252 bytes decoded).
std::string PageHeaderLine(const std::string& folder_name, const std::tm& now, int page);

// " ORV - <name>": the job's name, shown by printer queues and as a PDF's
// title.
std::string PrintJobName(const std::string& folder_name);

// Rows per page (iPageLines): page_height / line_height - 4, integer
// division; 0 or less when the page is too short (or line_height <= 0).
int RowsPerPage(int line_height, int page_height);

class ListingPrintout {
 public:
  // Takes a copy of the list, so that the printout never reads a folder that
  // changed or was closed while it prints. Fails with a message when a page
  // holds no row (rather than starting a job that never ends).
  static Status Make(const DocList& docs, std::uint16_t settings, std::string folder_name,
                     int line_height, int page_height, std::optional<ListingPrintout>* out);

  int line_height() const { return line_height_; }
  int rows_per_page() const { return rows_; }
  // ceil(documents / rows), at least 1.
  int page_count() const;
  // The column line, the same on every page.
  const std::string& column_line() const { return column_line_; }
  // A line under the column line on every page that says how the listing
  // was sorted or filtered ("Sorted by Date; 12 of 2,000 documents ...").
  void set_shown(std::string note) { shown_ = std::move(note); }

  // The lines of page `page` (1 to page_count()), top to bottom, with the
  // header dated `now`.
  std::vector<PrintedLine> Page(int page, const std::tm& now) const;

 private:
  ListingPrintout() = default;

  DocList docs_;
  std::uint16_t settings_ = 0;
  std::string folder_name_;
  std::string column_line_;
  std::string shown_;
  int line_height_ = 0;
  int rows_ = 0;
};

// The message when the page is too short for a single row.
std::string PageTooShortText();

}  // namespace orv
