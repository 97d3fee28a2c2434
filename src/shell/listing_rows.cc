/*
 * Keeps the listing's rows as a vector of list positions, or as a mere flag while no sort, filter
 * or hidden document is in force. The setters only store what they are given, so Update must run
 * after them before the rows are read. MarkedHeader uses none of this state and builds the header
 * line from its arguments.
 */
#include "shell/listing_rows.h"

#include <algorithm>
#include <numeric>

#include "foundation/listing_line.h"
#include "base/text_codec.h"

namespace orv {

void ListingRows::Update(const DocList& docs) {
  // With the flag set, row r is document r and the count is the list's own size, so rows_ can stay
  // empty.
  identity_ = order_.column == SortColumn::kAddition && !matches_ && hidden_.empty();
  rows_.clear();
  if (identity_) return;
  if (order_.column == SortColumn::kAddition) {
    if (matches_) {
      rows_ = *matches_;
    } else {
      rows_.resize(docs.size());
      std::iota(rows_.begin(), rows_.end(), std::size_t{0});
    }
  } else {
    rows_ = sorter_.Sorted(docs, order_);
    if (matches_) {
      // Filtering the sorted rows by a flag per document keeps their order, which matches_ does
      // not have: rows 3, 1, 2, 0 with matches 0 and 3 leave 3, 0.
      std::vector<bool> keep(docs.size(), false);
      for (std::size_t m : *matches_)
        if (m < keep.size()) keep[m] = true;
      std::erase_if(rows_, [&](std::size_t d) { return !keep[d]; });
    }
  }
  // matches_ is set apart from `docs` and may name positions past its end; they must go before
  // hide[d] is read below.
  std::erase_if(rows_, [&](std::size_t d) { return d >= docs.size(); });
  if (!hidden_.empty()) {
    std::vector<bool> hide(docs.size(), false);
    for (std::size_t h : hidden_)
      if (h < hide.size()) hide[h] = true;
    std::erase_if(rows_, [&](std::size_t d) { return hide[d]; });
  }
}

void ListingRows::Clear() {
  rows_.clear();
  sorter_.Clear();
  hidden_.clear();
  // hidden_ has just been emptied, so it needs no test. If a sort or filter is still in force the
  // flag is false, and the count is 0 until the next Update.
  identity_ = order_.column == SortColumn::kAddition && !matches_;
}

int ListingRows::count(const DocList& docs) const {
  return static_cast<int>(identity_ ? docs.size() : rows_.size());
}

int ListingRows::RowOf(const DocList& docs, std::size_t doc) const {
  return RowOfIn(docs, doc, 0, count(docs));
}

int ListingRows::RowOfIn(const DocList& docs, std::size_t doc, int first, int n) const {
  const int total = count(docs);
  first = std::max(first, 0);
  const int end = std::min(total, first + std::max(n, 0));
  if (identity_) {
    int row = static_cast<int>(doc);
    return doc < docs.size() && row >= first && row < end ? row : -1;
  }
  // Rows are not indexed by document, so this is a linear search; a narrow range of rows keeps it
  // short.
  for (int r = first; r < end; ++r)
    if (rows_[static_cast<std::size_t>(r)] == doc) return r;
  return -1;
}

std::vector<std::size_t> ListingRows::Shown(const DocList& docs) const {
  if (!identity_) return rows_;
  std::vector<std::size_t> all(docs.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

namespace {

constexpr const char* kUp = "\u25B2";
constexpr const char* kDown = "\u25BC";

// The shown columns' sort columns, in listing order.
std::vector<SortColumn> ShownColumns(std::uint16_t settings) {
  std::vector<SortColumn> shown;
  for (SortColumn c : kSortColumns)
    if (SortColumnBit(c) & settings) shown.push_back(c);
  return shown;
}

// The title with one blank turned into the mark.
std::string Marked(std::string title, const char* mark) {
  std::size_t word = title.find_first_not_of(' ');
  if (word == std::string::npos) return title;
  std::size_t end = title.find(' ', word);
  // One blank makes way for one mark, so the title keeps its length in characters though it gains
  // bytes: "   Date  " becomes "   Date▲ ".
  if (end != std::string::npos) return title.replace(end, 1, mark);
  // "      ID" has no blank after its word, so the one before it is used: "     ▲ID".
  if (word > 0) return title.replace(word - 1, 1, mark);
  return title;
}

}  // namespace

std::string MarkedHeader(std::uint16_t settings, const SortOrder& order) {
  std::string header;
  for (SortColumn c : ShownColumns(settings)) {
    // Each title is fetched on its own, so the mark cannot land in a neighbouring column.
    std::string title = ListingHeader(SortColumnBit(c));
    header += c == order.column ? Marked(title, order.descending ? kDown : kUp) : title;
  }
  return header;
}

}  // namespace orv
