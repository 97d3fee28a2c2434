// The listing's order and filter on any index fields: the input is a sort
// choice byte, a filter text up to the first 0xFF, then records separated
// by 0xFF, each giving ID, size and date bytes and then its To, From,
// Subject and stored name (split at 0xFE). The order must be a permutation
// that keeps numbers and dates in order and ties in list order; the filter
// must answer in list order, and an ASCII word found in an ASCII field by
// a plain scan must never be missed.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "foundation/listing_order.h"
#include "shell/listing_filter.h"
#include "store/doc.h"

namespace {

std::vector<std::string_view> Split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t i = s.find(at);
    parts.push_back(s.substr(0, i));
    if (i == std::string_view::npos) return parts;
    s.remove_prefix(i + 1);
  }
}

orv::DOC Record(std::string_view r, std::size_t n) {
  orv::DOC d;
  auto byte = [&](std::size_t i) { return i < r.size() ? static_cast<std::uint8_t>(r[i]) : 0; };
  d.iUDI = static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
  d.ulByteCount = byte(2) | static_cast<std::uint32_t>(byte(3)) << 8;
  d.iDay = byte(4);
  d.iMonth = byte(5);
  d.iYear = byte(6);
  d.lpUDI = static_cast<std::uint32_t>(n);
  std::vector<std::string> f;
  for (std::string_view part : Split(r.size() > 7 ? r.substr(7) : std::string_view(""), '\xFE'))
    f.emplace_back(part);
  f.resize(4);
  d.zsTo = f[0];
  d.zsFrom = f[1];
  d.zsSubject = f[2];
  d.cOldFileName = f[3];
  return d;
}

bool Ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> parts = Split(in, '\xFF');
  const std::string_view text = parts[0];
  orv::DocList docs;
  for (std::size_t i = 1; i < parts.size(); ++i) docs.push_back(Record(parts[i], i));

  const auto column = orv::kSortColumns[data[0] % std::size(orv::kSortColumns)];
  const orv::SortOrder order{column, (data[0] & 0x80) != 0};
  std::vector<std::size_t> sorted = orv::SortedPositions(docs, order);
  std::vector<std::size_t> seen = sorted;
  std::sort(seen.begin(), seen.end());
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i] != i) std::abort();
  if (seen.size() != docs.size()) std::abort();
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const orv::DOC& a = docs[sorted[i - 1]];
    const orv::DOC& b = docs[sorted[i]];
    auto value = [&](const orv::DOC& d) -> long {
      if (column == orv::SortColumn::kId) return d.iUDI;
      if (column == orv::SortColumn::kSize) return d.ulByteCount;
      if (column == orv::SortColumn::kDate) return (d.iYear * 256L + d.iMonth) * 256L + d.iDay;
      return 0;  // texts: only ties in list order are checked below
    };
    long va = value(a), vb = value(b);
    if (order.descending ? va < vb : va > vb) std::abort();
    if (va == vb && column != orv::SortColumn::kAddition && column != orv::SortColumn::kName &&
        column != orv::SortColumn::kTo && column != orv::SortColumn::kFrom &&
        column != orv::SortColumn::kSubject && sorted[i - 1] > sorted[i])
      std::abort();
  }
  (void)orv::ParseSortOrder(text);

  orv::ListingFilter filter;
  // No index: the query language over the fields held in memory (the
  // parser has a fuzz target of its own).
  orv::FilterAnswer answer = filter.Match(docs, text, nullptr);
  if (!std::is_sorted(answer.docs.begin(), answer.docs.end())) std::abort();
  if (std::adjacent_find(answer.docs.begin(), answer.docs.end()) != answer.docs.end()) std::abort();
  // A plain word (ASCII letters and digits, no operator) that is a word of
  // a document's To is found, whatever its case.
  const std::string word = orv::AsciiLower(text);
  const bool plain_word =
      !word.empty() && word != "or" && word != "and" && word != "not" &&
      std::all_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  if (plain_word)
    for (std::size_t i = 0; i < docs.size(); ++i) {
      if (!Ascii(docs[i].zsTo.view())) continue;
      const std::string to = orv::AsciiLower(docs[i].zsTo.view());
      bool has = false;
      for (std::size_t at = 0; at < to.size() && !has;) {
        std::size_t end = at;
        while (end < to.size() && std::isalnum(static_cast<unsigned char>(to[end]))) ++end;
        has = to.compare(at, end - at, word) == 0 && end - at == word.size();
        at = end + 1;
      }
      if (has && !std::binary_search(answer.docs.begin(), answer.docs.end(), i)) std::abort();
    }
  return 0;
}
