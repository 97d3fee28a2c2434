/*
 * Lays out a document list as text lines with vertical positions, page by page, without drawing
 * them. Make fixes the rows per page, and page_count and Page both divide the list by that number,
 * so they agree on the page breaks.
 */
#include "print/listing_printout.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/listing_line.h"
#include "base/text_codec.h"

namespace orv {

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string PageHeaderLine(const std::string& folder_name, const std::tm& now, int page) {
  char date_time[64];
  std::snprintf(date_time, sizeof date_time, "%02d/%02d/%04d %02d:%02d:%02d", now.tm_mon + 1,
                now.tm_mday, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
  return "ORV " + std::to_string(kVersionNumberMajor) + "." + std::to_string(kVersionNumberMinor) +
         "     FOLDER - " + DisplayText(folder_name) + "   " + date_time + "     Page " +
         std::to_string(page);
}

std::string PrintJobName(const std::string& folder_name) {
  return " ORV - " + DisplayText(folder_name);
}

int RowsPerPage(int line_height, int page_height) {
  if (line_height <= 0) return 0;
  // At a line height of 50, a page height of 3300 gives 66 - 4 = 62 rows, and one of 200 gives 0,
  // which Make refuses.
  return page_height / line_height - kPageLinesNotRows;
}

std::string PageTooShortText() { return "?The page is too short for the listing."; }

Status ListingPrintout::Make(const DocList& docs, std::uint16_t settings, std::string folder_name,
                             int line_height, int page_height,
                             std::optional<ListingPrintout>* out) {
  // Emptied first, so that a refused page leaves no earlier printout behind.
  out->reset();
  int rows = RowsPerPage(line_height, page_height);
  if (rows <= 0) return Status::InvalidArgument(PageTooShortText());
  ListingPrintout p;
  p.docs_ = docs;
  p.settings_ = settings;
  p.folder_name_ = std::move(folder_name);
  p.column_line_ = ListingHeader(settings);
  p.line_height_ = line_height;
  p.rows_ = rows;
  *out = std::move(p);
  return Status::Ok();
}

int ListingPrintout::page_count() const {
  // Rounds up: 101 documents at 50 rows give 150 / 50 = 3. Make refuses counts below 1, so rows_
  // is never zero here.
  std::size_t pages = (docs_.size() + rows_ - 1) / rows_;
  return static_cast<int>(std::max<std::size_t>(pages, 1));
}

std::vector<PrintedLine> ListingPrintout::Page(int page, const std::tm& now) const {
  std::vector<PrintedLine> lines;
  lines.push_back({0, true, PageHeaderLine(folder_name_, now, page)});
  lines.push_back({line_height_, true, column_line_});
  if (!shown_.empty()) lines.push_back({2 * line_height_, false, shown_});
  std::size_t first = static_cast<std::size_t>(page - 1) * rows_;
  // The second test ends a short last page: with 101 documents at 50 rows, page 3 starts at index
  // 100 and gets one row.
  for (int k = 1; k <= rows_ && first + k - 1 < docs_.size(); ++k)
    lines.push_back({(k + 2) * line_height_, false, ListingLine(docs_[first + k - 1], settings_)});
  return lines;
}

}  // namespace orv
