#include "shell/listing_line.h"

#include <cstring>
#include <string_view>

#include "shell/settings.h"
#include "store/text_codec.h"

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
    {settings::kShowDate, "   Date  "},
    {settings::kShowTo, "        To           "},
    {settings::kShowFrom, "         From        "},
    {settings::kShowSubject, "                Subject                  "},
};

constexpr char kBlanks[] = "                                        ";  // 40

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
    unsigned char high = 0;  // an OR over the bytes, which compilers vectorise
    for (char c : bytes) high |= static_cast<unsigned char>(c);
    if (high < 0x80 && N == width) {
      // The common case: N bytes copied at once (the field's buffer holds
      // them), then blanks over whatever follows the text.
      const std::size_t pad = width - bytes.size();
      *p_++ = ' ';
      if (left_align) {
        std::memcpy(p_, bytes.data(), N);
        std::memcpy(p_ + bytes.size(), kBlanks, N);
      } else {
        std::memcpy(p_, kBlanks, N);
        std::memcpy(p_ + pad, bytes.data(), bytes.size());
      }
      p_ += N;
    } else if (high < 0x80) {
      Text(bytes, bytes.size(), width, left_align);
    } else {
      std::string decoded = DisplayText(bytes);
      Text(decoded, CharacterCount(decoded), width, left_align);
    }
  }

 private:
  void Text(std::string_view text, std::size_t chars, std::size_t width, bool left_align) {
    std::size_t pad = chars < width ? width - chars : 0;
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
  if (settings & settings::kShowId) w.Number(doc.iUDI, 8);
  if (settings & settings::kShowName) w.Padded(doc.cOldFileName, 12, false);
  if (settings & settings::kShowSize) {
    w.Char(' ');
    w.Number(doc.ulByteCount, 10);
  }
  if (settings & settings::kShowDate) {
    w.Char(' ');
    w.Number(doc.iMonth, 2);
    w.Char('/');
    w.Number(doc.iDay, 2);
    w.Char('/');
    w.Number(doc.iYear, 2);
  }
  if (settings & settings::kShowTo) w.Padded(doc.zsTo, 20, true);
  if (settings & settings::kShowFrom) w.Padded(doc.zsFrom, 20, true);
  if (settings & settings::kShowSubject) w.Padded(doc.zsSubject, 40, true);
  return w.end();
}

std::string ListingLine(const DOC& doc, std::uint16_t settings) {
  char buffer[kMaxListingLineBytes];
  return std::string(buffer, WriteListingLine(doc, settings, buffer));
}

}  // namespace orv
