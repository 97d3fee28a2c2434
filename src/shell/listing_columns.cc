/*
 * Holds the table of listing columns and turns it into what the window lays out and what the
 * profile keeps. A column's place in kColumns is also its index in a ColumnWidths, so default,
 * parsed and written widths all follow the table's order. LayOutColumns picks the shown entries
 * and gives them their cells, each entry's text function makes a document's cell, and
 * ElidedToCells cuts a text to a width. Nothing here keeps state between calls.
 */
#include "shell/listing_columns.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "foundation/cell_text.h"
#include "foundation/listing_line.h"
#include "foundation/settings.h"

namespace orv {

namespace {

// The listing line's field of one column without the blanks around it
// (blanks inside, as in " 1/ 2/2026", stay).
template <std::uint16_t Bit>
std::string Field(const DOC& doc, const catalogue::Facts* facts) {
  // A value the catalogue holds is returned as it stands, even when empty; only an unset one falls
  // through to the document's own field.
  if (facts != nullptr) {
    const std::optional<std::string>* whole = Bit == settings::kShowName      ? &facts->name
                                              : Bit == settings::kShowTo      ? &facts->to
                                              : Bit == settings::kShowFrom    ? &facts->from
                                              : Bit == settings::kShowSubject ? &facts->subject
                                                                              : nullptr;
    if (whole != nullptr && *whole) return **whole;
  }
  std::string line = ListingLine(doc, Bit);
  std::size_t end = line.find_last_not_of(' ');
  // A line of blanks alone ends here, which also keeps find_first_not_of below from giving npos,
  // on which substr would throw.
  if (end == std::string::npos) return {};
  line.resize(end + 1);
  // The date loses just its one separating blank, because a month below 10 has a padding blank
  // that must stay: "  1/ 2/2026" becomes " 1/ 2/2026".
  return line.substr(Bit == settings::kShowDate ? 1 : line.find_first_not_of(' '));
}

std::string Tags(const DOC&, const catalogue::Facts* facts) {
  std::string out;
  if (facts != nullptr)
    for (const std::string& tag : facts->tags) out += (out.empty() ? "" : ", ") + tag;
  return out;
}

// The keys must hold no blank and no '=', since ParseColumnWidths splits on both.
constexpr ListingColumn kColumns[] = {
    {SortColumn::kId, settings::kShowId, "id", "ID", 8, 0, true, Field<settings::kShowId>},
    {SortColumn::kName, settings::kShowName, "name", "Name", 13, 1, true,
     Field<settings::kShowName>},
    {SortColumn::kSize, settings::kShowSize, "size", "Size", 11, 1, true,
     Field<settings::kShowSize>},
    {SortColumn::kDate, settings::kShowDate, "date", "Date", 11, 1, false,
     Field<settings::kShowDate>},
    {SortColumn::kTo, settings::kShowTo, "to", "To", 21, 1, false, Field<settings::kShowTo>},
    {SortColumn::kFrom, settings::kShowFrom, "from", "From", 21, 1, false,
     Field<settings::kShowFrom>},
    {SortColumn::kSubject, settings::kShowSubject, "subject", "Subject", 41, 1, false,
     Field<settings::kShowSubject>},
    {SortColumn::kAddition, 0, "tags", "Tags", 25, 1, false, Tags},
};

// The code point at the start of `s` and its length in bytes; a byte that
// starts no sequence counts as itself.
std::pair<char32_t, std::size_t> Next(std::string_view s) {
  // `s` must not be empty. The first byte gives the length and the mask keeps its value bits: for
  // C3 A9, n is 2, the mask 0x1F leaves 3, and (3 << 6) | 0x29 gives 0xE9.
  const auto b = static_cast<unsigned char>(s[0]);
  std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text is taken as a single byte, so the loop below stays
  // inside `s`.
  if (n > s.size()) n = 1;
  if (n == 1) return {b, 1};
  char32_t c = b & (0x3F >> (n - 1));
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return {c, n};
}

}  // namespace

std::span<const ListingColumn> ListingColumns() { return kColumns; }

ColumnWidths DefaultColumnWidths() {
  ColumnWidths widths;
  for (const ListingColumn& c : kColumns) widths.push_back(c.width);
  return widths;
}

std::vector<ShownColumn> LayOutColumns(std::uint16_t settings, const ColumnWidths& widths,
                                       bool tags) {
  std::vector<ShownColumn> shown;
  int start = 0;
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    // A bit of 0 can never be set in `settings`, so that entry goes by `tags` instead.
    if (kColumns[i].bit == 0 ? !tags : !(settings & kColumns[i].bit)) continue;
    const int width = i < widths.size() ? widths[i] : kColumns[i].width;
    shown.push_back({&kColumns[i], start, width});
    // Only shown columns move the start: with ID and Name at their default widths, ID starts at 0,
    // Name at 8, and LineCells gives 21.
    start += width;
  }
  return shown;
}

int LineCells(const std::vector<ShownColumn>& columns) {
  return columns.empty() ? 0 : columns.back().start + columns.back().width;
}

std::string ElidedToCells(std::string_view text, int cells) {
  if (static_cast<int>(DisplayCells(text)) <= cells) return std::string(text);
  std::string out;
  int used = 0;
  while (!text.empty()) {
    auto [c, n] = Next(text);
    const int w = CellWidth(c);
    // A two-cell character that would reach into the last cell is left out whole, so the result
    // can be narrower than `cells`.
    if (used + w > cells - 1) break;  // room for the ellipsis
    out.append(text.substr(0, n));
    used += w;
    text.remove_prefix(n);
  }
  return cells > 0 ? out + "\u2026" : out;
}

std::string ColumnWidthsText(const ColumnWidths& widths) {
  std::string text;
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    if (!text.empty()) text += ' ';
    // Hidden columns are written too, so their widths are still there when they are shown again.
    text += std::string(kColumns[i].key) + '=' +
            std::to_string(i < widths.size() ? widths[i] : kColumns[i].width);
  }
  return text;
}

ColumnWidths ParseColumnWidths(std::string_view text) {
  ColumnWidths widths = DefaultColumnWidths();
  std::istringstream words{std::string(text)};
  std::string word;
  while (words >> word) {
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    int width = 0;
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data() + eq + 1, end, width);
    // The number must run to the end of the word: "id=8x", "id=" and a value too large for an int
    // leave the width as it was.
    if (ec != std::errc() || p != end) continue;
    // A width out of range is clamped, not dropped: "id=900" gives 400 and "id=-5" gives 2. Of two
    // words for one column the later wins.
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
      if (word.compare(0, eq, kColumns[i].key) == 0)
        widths[i] = std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
  }
  return widths;
}

}  // namespace orv
