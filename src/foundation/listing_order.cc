/*
 * Turns a document list into a vector of positions in sorted order; the documents themselves are
 * not moved. Sorted first has Follow decide whether the kept keys still belong to this list, then
 * sorts by number, date or text. For text, TextKeys adds the keys still lacking by way of Field
 * and CollationKey, and the sort compares just those strings. The kept keys change from call to
 * call, so two threads must not use one sorter at once.
 */
#include "foundation/listing_order.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <numeric>
#include <system_error>
#include <thread>

#include "foundation/settings.h"
#include "base/ascii.h"
#include "base/text_codec.h"

namespace orv {

namespace {

struct ColumnName {
  SortColumn column;
  const char* name;
  std::uint16_t bit;
};

// The one table behind the column names, their parsing and their settings bits. A new sort column
// needs a row here, or it is written as "addition" and cannot be read back.
constexpr ColumnName kNames[] = {
    {SortColumn::kAddition, "addition", 0},
    {SortColumn::kId, "id", settings::kShowId},
    {SortColumn::kName, "name", settings::kShowName},
    {SortColumn::kSize, "size", settings::kShowSize},
    {SortColumn::kDate, "date", settings::kShowDate},
    {SortColumn::kTo, "to", settings::kShowTo},
    {SortColumn::kFrom, "from", settings::kShowFrom},
    {SortColumn::kSubject, "subject", settings::kShowSubject},
};

constexpr std::string_view kDescending = " descending";

// Sorted asks this before it wants keys, because Field and TextKeys take a column they do not name
// for the subject.
bool IsText(SortColumn c) {
  return c == SortColumn::kName || c == SortColumn::kTo || c == SortColumn::kFrom ||
         c == SortColumn::kSubject;
}

std::string_view Field(const DOC& doc, SortColumn c) {
  switch (c) {
    case SortColumn::kName:
      return doc.cOldFileName.view();
    case SortColumn::kTo:
      return doc.zsTo.view();
    case SortColumn::kFrom:
      return doc.zsFrom.view();
    default:
      return doc.zsSubject.view();
  }
}

// The field's characters as UTF-16 (valid UTF-8 as such, any other byte as
// Windows-1252), without the blanks a loaded field is padded with.
void ToUtf16(std::string_view bytes, std::vector<UChar>* out) {
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.remove_suffix(1);
  out->clear();
  if (IsValidUtf8(bytes)) {
    // UTF-16 never takes more units than UTF-8 takes bytes (a four-byte character gives two
    // units), so this is room enough, with one more for a closing NUL.
    out->resize(bytes.size() + 1);
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8(out->data(), static_cast<int32_t>(out->size()), &length, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &err);
    out->resize(U_SUCCESS(err) ? static_cast<std::size_t>(length) : 0);
    return;
  }
  for (char b : bytes)
    out->push_back(static_cast<UChar>(Windows1252Char(static_cast<std::uint8_t>(b))));
}

// The collation key of a field (the fallback without a collator: the text
// itself, so the order is at least that of the bytes).
std::string CollationKey(const UCollator* collator, std::string_view field,
                         std::vector<UChar>* chars) {
  if (!collator) return DisplayText(field);
  ToUtf16(field, chars);
  std::uint8_t small[128];
  const int32_t length = static_cast<int32_t>(chars->size());
  // ICU returns the length the key needs even when the buffer is too small: a key of 200 bytes
  // gives n = 200, and the second call fills a buffer of that size. A result of 0 means failure
  // and gives an empty key.
  int32_t n = ucol_getSortKey(collator, chars->data(), length, small, sizeof small);
  std::string key;
  if (n <= static_cast<int32_t>(sizeof small)) {
    key.assign(reinterpret_cast<const char*>(small), n > 0 ? static_cast<std::size_t>(n) : 0);
  } else {
    std::vector<std::uint8_t> big(static_cast<std::size_t>(n));
    n = ucol_getSortKey(collator, chars->data(), length, big.data(), n);
    key.assign(reinterpret_cast<const char*>(big.data()), static_cast<std::size_t>(n));
  }
  // The key ends in a NUL that compares as nothing; it is left out.
  if (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

constexpr std::size_t kKeysPerThread = 8192;
constexpr std::size_t kMaxKeyThreads = 4;

}  // namespace

const char* SortColumnName(SortColumn column) {
  for (const ColumnName& n : kNames)
    if (n.column == column) return n.name;
  return "addition";
}

std::optional<SortColumn> ParseSortColumn(std::string_view name) {
  for (const ColumnName& n : kNames)
    if (EqualsIgnoringAsciiCase(name, n.name)) return n.column;
  return std::nullopt;
}

std::string SortOrderText(const SortOrder& order) {
  std::string text = SortColumnName(order.column);
  if (order.descending && order.column != SortColumn::kAddition) text += kDescending;
  return text;
}

SortOrder ParseSortOrder(std::string_view text) {
  SortOrder order;
  // "date descending" has 15 characters, 11 of them the suffix with its leading blank, which
  // leaves "date". The suffix alone is not cut and fails as an unknown name.
  if (text.size() > kDescending.size() &&
      EqualsIgnoringAsciiCase(text.substr(text.size() - kDescending.size()), kDescending)) {
    order.descending = true;
    text.remove_suffix(kDescending.size());
  }
  std::optional<SortColumn> column = ParseSortColumn(text);
  // The order of addition has no reverse, so "addition descending" gives the plain default, with
  // the flag dropped.
  if (!column || *column == SortColumn::kAddition) return SortOrder{};
  order.column = *column;
  return order;
}

std::uint16_t SortColumnBit(SortColumn column) {
  for (const ColumnName& n : kNames)
    if (n.column == column) return n.bit;
  return 0;
}

// The keys of the documents seen so far, one vector per text column, made
// when a sort by that column first needs them.
struct ListingSorter::Keys {
  UCollator* collator = nullptr;
  // A column's vector may be shorter than this, as it grows only when that column is sorted.
  std::size_t count = 0;                         // documents of the list followed
  std::uint32_t first_entry = 0;                 // lpUDI of its first and last document,
  std::uint32_t last_entry = 0;                  //   to tell another list from this one grown
  std::array<std::vector<std::string>, 4> text;  // Name, To, From, Subject

  ~Keys() {
    if (collator) ucol_close(collator);
  }
};

ListingSorter::ListingSorter() : keys_(std::make_unique<Keys>()) {
  UErrorCode err = U_ZERO_ERROR;
  keys_->collator = ucol_open("", &err);  // the locale of the environment
  if (U_FAILURE(err)) {
    if (keys_->collator) ucol_close(keys_->collator);
    err = U_ZERO_ERROR;
    keys_->collator = ucol_open("root", &err);
  }
  if (keys_->collator) ucol_setStrength(keys_->collator, UCOL_PRIMARY);
}

ListingSorter::~ListingSorter() = default;

// The collator stays, as it does not depend on the list. The remembered entries may go stale,
// since Follow looks at them only while count is above 0.
void ListingSorter::Clear() {
  keys_->count = 0;
  for (auto& v : keys_->text) v.clear();
}

// After a list of 3, a list of 5 whose first and third documents have the remembered lpUDI counts
// as grown, and a column already keyed needs two more keys. Nothing else is compared, so documents
// changed in place keep their old keys until Clear is called.
void ListingSorter::Follow(const DocList& docs) {
  Keys& k = *keys_;
  bool grown = k.count > 0 && docs.size() >= k.count && docs.front().lpUDI == k.first_entry &&
               docs[k.count - 1].lpUDI == k.last_entry;
  if (!grown) Clear();
  k.count = docs.size();
  if (!docs.empty()) {
    k.first_entry = docs.front().lpUDI;
    k.last_entry = docs.back().lpUDI;
  }
}

const std::vector<std::string>& ListingSorter::TextKeys(const DocList& docs, SortColumn column) {
  std::size_t slot = column == SortColumn::kName   ? 0
                     : column == SortColumn::kTo   ? 1
                     : column == SortColumn::kFrom ? 2
                                                   : 3;
  std::vector<std::string>& keys = keys_->text[slot];
  const std::size_t first = keys.size();
  // Follow has made sure that the vector is no longer than the list, so this only adds. It comes
  // before any thread starts: each then writes its own strings, and no growth moves them.
  keys.resize(docs.size());
  const UCollator* collator = keys_->collator;
  auto make = [&](std::size_t from, std::size_t to) {
    std::vector<UChar> chars;
    for (std::size_t i = from; i < to; ++i)
      keys[i] = CollationKey(collator, Field(docs[i], column), &chars);
  };
  // A collator may make keys on several threads at once; a large list is
  // shared out among a few.
  const std::size_t count = docs.size() - first;
  // 20000 new keys give 20000 / 8192 = 2 threads on a machine with two or more, each with a share
  // of 10000. hardware_concurrency may report 0, which is taken as 1.
  unsigned threads = count < kKeysPerThread
                         ? 1
                         : static_cast<unsigned>(std::min<std::size_t>(
                               {count / kKeysPerThread, kMaxKeyThreads,
                                std::max(1u, std::thread::hardware_concurrency())}));
  std::vector<std::thread> helpers;
  std::size_t share = (count + threads - 1) / threads;
  for (unsigned t = 1; t < threads; ++t) {
    std::size_t from = first + t * share;
    try {
      helpers.emplace_back(make, from, std::min(docs.size(), from + share));
    } catch (const std::system_error&) {
      make(from, std::min(docs.size(), from + share));  // no thread: done here
    }
  }
  make(first, std::min(docs.size(), first + share));
  for (std::thread& h : helpers) h.join();
  return keys;
}

std::vector<std::size_t> ListingSorter::Sorted(const DocList& docs, const SortOrder& order) {
  Follow(docs);
  std::vector<std::size_t> positions(docs.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  if (order.column == SortColumn::kAddition) return positions;

  // Descending swaps the arguments instead of reversing the result, which would also reverse the
  // ties: sizes 5, 7, 5 give positions 1, 0, 2, not 1, 2, 0.
  auto sort = [&](auto less) {
    if (order.descending)
      std::stable_sort(positions.begin(), positions.end(),
                       [&](std::size_t a, std::size_t b) { return less(b, a); });
    else
      std::stable_sort(positions.begin(), positions.end(), less);
  };
  switch (order.column) {
    case SortColumn::kId:
      sort([&](std::size_t a, std::size_t b) { return docs[a].iUDI < docs[b].iUDI; });
      break;
    case SortColumn::kSize:
      sort([&](std::size_t a, std::size_t b) { return docs[a].ulByteCount < docs[b].ulByteCount; });
      break;
    case SortColumn::kDate: {
      // Arrays compare element by element, so {1994, 12, 31} comes before {1995, 1, 1}.
      auto day = [&](std::size_t i) {
        const DOC& d = docs[i];
        return std::array<int, 3>{d.iYear, d.iMonth, d.iDay};
      };
      sort([&](std::size_t a, std::size_t b) { return day(a) < day(b); });
      break;
    }
    default: {
      if (!IsText(order.column)) break;
      const std::vector<std::string>& keys = TextKeys(docs, order.column);
      // Sort keys are made to be compared byte by byte, and std::string compares its characters as
      // unsigned bytes, as they need.
      sort([&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
      break;
    }
  }
  return positions;
}

// The keys go with the sorter on return; for repeated sorting, keep a ListingSorter instead.
std::vector<std::size_t> SortedPositions(const DocList& docs, const SortOrder& order) {
  ListingSorter sorter;
  return sorter.Sorted(docs, order);
}

}  // namespace orv
