// The order of a folder listing: the document list's own (the order of
// addition) or sorted by one column, either way round.
//
// Sorting is stable: documents that compare equal keep their list order,
// in both directions. Texts (stored name, To, From, Subject) compare by
// the locale's collation, ignoring case and accents (ICU at primary
// strength, trailing blanks of a field left out); the date compares as
// the real date, year first; ID and size as numbers. The collation keys
// are made once per document and kept, so sorting again, reversing or
// sorting a list that grew costs only the comparisons and the new keys.
//
// The desktop listing, the printout of what it shows and `orvtool list
// --sort` all use this one order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/doc.h"

namespace orv {

enum class SortColumn { kAddition, kId, kName, kSize, kDate, kTo, kFrom, kSubject };

struct SortOrder {
  SortColumn column = SortColumn::kAddition;
  bool descending = false;
  bool operator==(const SortOrder&) const = default;
};

// Every column, in menu order: ID, Name, Size, Date, To, From, Subject,
// then the order of addition.
inline constexpr SortColumn kSortColumns[] = {
    SortColumn::kId, SortColumn::kName, SortColumn::kSize,    SortColumn::kDate,
    SortColumn::kTo, SortColumn::kFrom, SortColumn::kSubject, SortColumn::kAddition};

// "id", "name", "size", "date", "to", "from", "subject", "addition": the
// names the command line and the profile use.
const char* SortColumnName(SortColumn column);
// A name as above (any case), or nullopt.
std::optional<SortColumn> ParseSortColumn(std::string_view name);

// The profile's form: the column's name, with " descending" when reversed.
std::string SortOrderText(const SortOrder& order);
// That form read back; anything else is the order of addition.
SortOrder ParseSortOrder(std::string_view text);

// The settings bit of the listing column a sort column shows in (0 for
// the order of addition).
std::uint16_t SortColumnBit(SortColumn column);

class ListingSorter {
 public:
  ListingSorter();
  ~ListingSorter();
  ListingSorter(const ListingSorter&) = delete;
  ListingSorter& operator=(const ListingSorter&) = delete;

  // The positions of `docs` in the order asked for. The keys made for one
  // list are kept for the next call; a call with a list that is not the
  // same list grown at its end (another folder) starts afresh.
  std::vector<std::size_t> Sorted(const DocList& docs, const SortOrder& order);

  // Forgets every key (the folder was closed).
  void Clear();

 private:
  struct Keys;
  const std::vector<std::string>& TextKeys(const DocList& docs, SortColumn column);
  void Follow(const DocList& docs);

  std::unique_ptr<Keys> keys_;
};

// The documents of `docs` in the order asked for, with a sorter of its own.
std::vector<std::size_t> SortedPositions(const DocList& docs, const SortOrder& order);

}  // namespace orv
