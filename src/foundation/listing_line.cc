#include "foundation/listing_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "foundation/cell_text.h"
#include "foundation/dates.h"
#include "foundation/settings.h"
#include "base/text_codec.h"

namespace orv {

namespace {

struct Column {
  std::uint16_t bit;
  std::string_view title;
};

constexpr Column kColumns[] = {
    {settings::kShowId, "      ID"},
    {settings::kShowName, "       Name  "},
    {settings::kShowSize, "     Size  "},
    {settings::kShowDate, "    Date   "},
    {settings::kShowTo, "        To           "},
    {settings::kShowFrom, "         From        "},
    {settings::kShowSubject, "                Subject                  "},
};

constexpr std::size_t kDateWidth = 10;  // "mm/dd/yyyy"

constexpr char kBlanks[] = "                                        ";  // 40

// 0-99 as "%2d" writes them.
constexpr char kTwoWide[] =
    " 0 1 2 3 4 5 6 7 8 9101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "00".."99".
constexpr auto kPairs = [] {
  std::array<std::uint16_t, 100> pairs{};
  for (int i = 0; i < 100; ++i)
    pairs[i] = static_cast<std::uint16_t>(('0' + i / 10) | (('0' + i % 10) << 8));
  return pairs;
}();

// The eight decimal digits of v < 10^8 as ASCII, most significant byte
// first in memory (lowest in the word): four pairs from a table, the
// divisions by constants short and side by side.
std::uint64_t EightDigits(std::uint32_t v) {
  static_assert(std::endian::native == std::endian::little);
  const std::uint32_t high = v / 10000, low = v % 10000;
  return std::uint64_t{kPairs[high / 100]} | std::uint64_t{kPairs[high % 100]} << 16 |
         std::uint64_t{kPairs[low / 100]} << 32 | std::uint64_t{kPairs[low % 100]} << 48;
}

// Whether all N bytes of the field's buffer are below 0x80, eight at a time
// (the last word overlaps the one before when N is not a multiple of 8). A
// byte past the text may say no and send plain text the slow way, which
// gives the same line.
template <std::size_t N>
bool IsAscii(const FixedText<N>& field) {
  static_assert(N >= 8);
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < N; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, field.data() + (i + 8 <= N ? i : N - 8), 8);
    any |= word;
  }
  return (any & 0x8080808080808080ull) == 0;
}

// Writes a line into a buffer that is known to be large enough.
class LineWriter {
 public:
  explicit LineWriter(char* at) : p_(at) {}
  char* end() const { return p_; }

  void Char(char c) { *p_++ = c; }
  // n blanks, n at most 40. A fixed-size copy compiles to a few moves where
  // a sized one is a library call; the bytes behind the n are overwritten
  // by what follows or lie in the buffer's spare room.
  void Blanks(std::size_t n) {
    std::memcpy(p_, kBlanks, sizeof kBlanks - 1);
    p_ += n;
  }

  // v < 10^8 in eight characters: right-aligned in blanks, or with its
  // leading zeros when `zeros` is set. One 8-byte store.
  void Eight(std::uint32_t v, bool zeros) {
    std::uint64_t text = EightDigits(v);
    if (!zeros) {
      const std::uint64_t digits = text ^ 0x3030303030303030ull;
      // Leading zero digits are the low zero bytes; the last digit always stays.
      const int lead = std::countr_zero(digits | (1ull << 56)) / 8;
      const std::uint64_t blank = (1ull << (8 * lead)) - 1;
      text = (text & ~blank) | (0x2020202020202020ull & blank);
    }
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(p_, &text, 8);
    p_ += 8;
  }

  // A 32-bit count right-aligned in ten characters, as many as it can have.
  void Ten(std::uint32_t v) {
    if (v < 100000000) {
      Blanks(2);
      Eight(v, false);
    } else {
      Two(static_cast<int>(v / 100000000));
      Eight(v % 100000000, true);
    }
  }

  // printf's "%2d": 0-99 from a table, 100-999 (this century's years) by
  // their digits, anything else the long way.
  void Two(int v) {
    if (v >= 0 && v < 100) {
      std::memcpy(p_, kTwoWide + 2 * v, 2);
      p_ += 2;
    } else if (v >= 100 && v < 1000) {
      p_[0] = static_cast<char>('0' + v / 100);
      p_[1] = static_cast<char>('0' + v / 10 % 10);
      p_[2] = static_cast<char>('0' + v % 10);
      p_ += 3;
    } else {
      Number(v, 2);
    }
  }

  // " mm/dd/yyyy", month and day right-aligned in 2; blank for no date
  // (0/0/0). A date that is not a real one shows its stored numbers, the
  // year as stored, padded to the column's width.
  void Date(int month, int day, int stored_year) {
    Char(' ');
    if (IsNoDate(month, day, stored_year)) return Blanks(kDateWidth);
    char* start = p_;
    Two(month);
    Char('/');
    Two(day);
    Char('/');
    if (IsRealDate(month, day, stored_year)) {
      Year(kFirstYear + stored_year);
    } else {
      Two(stored_year);
      const std::size_t written = static_cast<std::size_t>(p_ - start);
      if (written < kDateWidth) Blanks(kDateWidth - written);
    }
  }

  // A real date's year, 1900-2155: always four digits, two pairs from the
  // table (its pairs below 10 are " 0".." 9": the blank is mended).
  void Year(int year) {
    const int high = year / 100, low = year % 100;
    std::memcpy(p_, kTwoWide + 2 * high, 2);
    std::memcpy(p_ + 2, kTwoWide + 2 * low, 2);
    if (low < 10) p_[2] = '0';
    p_ += 4;
  }

  // printf's "%<width>d": right-aligned in `width`, wider when it needs more.
  void Number(long long value, std::size_t width) {
    unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    std::size_t digits = 1;
    for (unsigned long long t = v; t >= 10; t /= 10) ++digits;
    std::size_t length = digits + (value < 0 ? 1 : 0);
    if (length < width) Blanks(width - length);
    if (value < 0) Char('-');
    char* end = p_ + digits;
    for (char* q = end; q != p_; v /= 10) *--q = static_cast<char>('0' + v % 10);
    p_ = end;
  }

  // " " + the field's text, padded with blanks to `width` characters on the
  // left (right-aligned) or on the right. Plain ASCII, by far the most
  // common, is copied as it stands; other bytes are decoded for display.
  template <std::size_t N>
  void Padded(const FixedText<N>& field, std::size_t width, bool left_align) {
    static_assert(N <= sizeof kBlanks - 1);
    std::string_view bytes = field.view();
    const bool ascii = IsAscii(field);
    if (ascii && N == width) {
      // The common case: N bytes copied at once (the field's buffer holds
      // them), then blanks over whatever follows the text.
      const std::size_t pad = width - bytes.size();
      *p_++ = ' ';
      if (left_align) {
        std::memcpy(p_, bytes.data(), N);
        std::memcpy(p_ + bytes.size(), kBlanks, N);
      } else {
        // All N of the buffer's bytes go in behind the blanks; what lies
        // past the field is overwritten by the next one or past the line.
        std::memcpy(p_, kBlanks, N);
        std::memcpy(p_ + pad, bytes.data(), N);
      }
      p_ += N;
    } else if (ascii) {
      Text(bytes, bytes.size(), width, left_align);
    } else {
      std::string decoded = DisplayText(bytes);
      Text(decoded, DisplayCells(decoded), width, left_align);
    }
  }

 private:
  // `cells`: the display cells the text takes (cell_text.h).
  void Text(std::string_view text, std::size_t cells, std::size_t width, bool left_align) {
    std::size_t pad = cells < width ? width - cells : 0;
    Char(' ');
    if (!left_align) Blanks(pad);
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
    if (left_align) Blanks(pad);
  }

  char* p_;
};

}  // namespace

std::string ListingHeader(std::uint16_t settings) {
  std::string header;
  for (const Column& c : kColumns)
    if (settings & c.bit) header += c.title;
  return header;
}

int ListingWidth(std::uint16_t settings) {
  int width = 0;
  for (const Column& c : kColumns)
    if (settings & c.bit) width += static_cast<int>(c.title.size());
  return width;
}

char* WriteListingLine(const DOC& doc, std::uint16_t settings, char* at) {
  LineWriter w(at);
  if (settings & settings::kShowId) w.Eight(doc.iUDI, false);
  if (settings & settings::kShowName) w.Padded(doc.cOldFileName, 12, false);
  if (settings & settings::kShowSize) {
    w.Char(' ');
    w.Ten(doc.ulByteCount);
  }
  if (settings & settings::kShowDate) w.Date(doc.iMonth, doc.iDay, doc.iYear);
  if (settings & settings::kShowTo) w.Padded(doc.zsTo, 20, true);
  if (settings & settings::kShowFrom) w.Padded(doc.zsFrom, 20, true);
  if (settings & settings::kShowSubject) w.Padded(doc.zsSubject, 40, true);
  return w.end();
}

std::string ListingLine(const DOC& doc, std::uint16_t settings) {
  char buffer[kMaxListingLineBytes];
  return std::string(buffer, WriteListingLine(doc, settings, buffer));
}

std::string ReferenceListingLine(const DOC& doc, std::uint16_t settings) {
  return ListingLine(doc, settings, ListingTexts{});
}

std::string ListingLine(const DOC& doc, std::uint16_t settings, const ListingTexts& texts) {
  auto printed = [](const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return std::string(text);
  };
  // Decoded (or the text given instead), then padded with blanks to
  // `width` display cells.
  auto padded = [](std::string_view bytes, std::size_t width, bool right,
                   const std::string& instead = {}) {
    std::string text = instead.empty() ? DisplayText(bytes) : MaskControls(instead);
    std::size_t n = DisplayCells(text);
    std::string pad(n < width ? width - n : 0, ' ');
    return right ? pad + text : text + pad;
  };
  std::string line;
  if (settings & settings::kShowId) line += printed("%8u", unsigned{doc.iUDI});
  if (settings & settings::kShowName)
    line += " " + padded(doc.cOldFileName, 12, true, texts.name);
  if (settings & settings::kShowSize) line += printed(" %10u", unsigned{doc.ulByteCount});
  if (settings & settings::kShowDate) {
    if (IsNoDate(doc.iMonth, doc.iDay, doc.iYear)) {
      line += std::string(1 + kDateWidth, ' ');
    } else if (IsRealDate(doc.iMonth, doc.iDay, doc.iYear)) {
      line += printed(" %2d/%2d/%4d", int{doc.iMonth}, int{doc.iDay}, kFirstYear + doc.iYear);
    } else {
      std::string shown = printed(" %2d/%2d/%2d", int{doc.iMonth}, int{doc.iDay}, int{doc.iYear});
      shown.resize(std::max<std::size_t>(shown.size(), 1 + kDateWidth), ' ');
      line += shown;
    }
  }
  if (settings & settings::kShowTo) line += " " + padded(doc.zsTo, 20, false, texts.to);
  if (settings & settings::kShowFrom) line += " " + padded(doc.zsFrom, 20, false, texts.from);
  if (settings & settings::kShowSubject)
    line += " " + padded(doc.zsSubject, 40, false, texts.subject);
  return line;
}

}  // namespace orv
