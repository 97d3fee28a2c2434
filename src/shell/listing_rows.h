// Which documents the listing shows, and in what order: the open folder's
// documents sorted by the chosen column and narrowed by the filter. Until
// either is used the rows are the document list itself, in list order, and
// nothing is computed or held.
//
// Rows are numbered from 0 as they are shown; a row shows a document, named
// by its position in the document list. The selection (iSelectedRecord) is
// a document, so a sort or a filter moves its line, never its meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/listing_order.h"
#include "store/doc.h"

namespace orv {

class ListingRows {
 public:
  const SortOrder& order() const { return order_; }
  // The documents the filter lets through (list positions, ascending), or
  // nullopt when no filter is in use.
  const std::optional<std::vector<std::size_t>>& matches() const { return matches_; }

  void SetOrder(const SortOrder& order) { order_ = order; }
  void SetMatches(std::optional<std::vector<std::size_t>> matches) {
    matches_ = std::move(matches);
  }
  // Documents never shown (the folder's catalogues), list positions.
  void SetHidden(std::vector<std::size_t> hidden) { hidden_ = std::move(hidden); }

  // Recomputes the rows for `docs` (after the folder, the order or the
  // filter changed). Keys of the sort are kept while the list only grows.
  void Update(const DocList& docs);
  // The folder was closed: no rows, no keys; order and filter stay.
  void Clear();

  // Every document in list order: the rows are the list itself.
  bool all() const { return identity_; }
  int count(const DocList& docs) const;
  // The document shown in `row` (0 <= row < count).
  std::size_t doc(int row) const {
    return identity_ ? static_cast<std::size_t>(row) : rows_[static_cast<std::size_t>(row)];
  }
  // The row that shows document `doc`, or -1 when it is not shown.
  int RowOf(const DocList& docs, std::size_t doc) const;
  // The same, looking only at rows first..first+n-1 (the lines in view).
  int RowOfIn(const DocList& docs, std::size_t doc, int first, int n) const;
  // The shown documents, in the order shown.
  std::vector<std::size_t> Shown(const DocList& docs) const;

 private:
  SortOrder order_;
  std::optional<std::vector<std::size_t>> matches_;
  std::vector<std::size_t> hidden_;
  bool identity_ = true;
  std::vector<std::size_t> rows_;
  ListingSorter sorter_;
};

// The header line (ListingHeader) with the sort column's title marked: a
// "▲" (ascending) or "▼" (descending) in the blank after the title's word,
// or before it when none follows. Unmarked in the order of addition or
// when the column is not shown.
std::string MarkedHeader(std::uint16_t settings, const SortOrder& order);

}  // namespace orv
