/*
 * Rewrites UTF-8 text into two forms for matching: one with CJK characters set apart and some
 * accents removed, one case-folded for substring search. Both walk the text once and append to the
 * caller's string without clearing it. ASCII bytes are handled directly and other characters go
 * through Next, so the input has to be valid UTF-8.
 */
#include "index/word_text.h"

#include <cstdint>
#include <utility>

#include "base/ascii.h"
#include "base/text_compose.h"
#include "base/text_codec.h"
#include "base/text_fold.h"

namespace orv::index {

namespace {

// Decodes the valid UTF-8 character at s[i], moving i past it.
char32_t Next(std::string_view s, std::size_t& i) {
  char32_t c;
  i += DecodeChar(reinterpret_cast<const std::uint8_t*>(s.data()) + i, s.size() - i, true, &c);
  return c;
}

// Greek and Cyrillic letters with an accent, tonos, dialytika or breve,
// and the letter without it (the word tokenizer folds Latin letters only).
constexpr std::pair<char32_t, char32_t> kAccented[] = {
    {0x0386, 0x0391}, {0x0388, 0x0395}, {0x0389, 0x0397}, {0x038A, 0x0399}, {0x038C, 0x039F},
    {0x038E, 0x03A5}, {0x038F, 0x03A9}, {0x0390, 0x03B9}, {0x03AA, 0x0399}, {0x03AB, 0x03A5},
    {0x03AC, 0x03B1}, {0x03AD, 0x03B5}, {0x03AE, 0x03B7}, {0x03AF, 0x03B9}, {0x03B0, 0x03C5},
    {0x03CA, 0x03B9}, {0x03CB, 0x03C5}, {0x03CC, 0x03BF}, {0x03CD, 0x03C5}, {0x03CE, 0x03C9},
    {0x0400, 0x0415}, {0x0401, 0x0415}, {0x0403, 0x0413}, {0x0407, 0x0406}, {0x040C, 0x041A},
    {0x040D, 0x0418}, {0x040E, 0x0423}, {0x0419, 0x0418}, {0x0439, 0x0438}, {0x0450, 0x0435},
    {0x0451, 0x0435}, {0x0453, 0x0433}, {0x0457, 0x0456}, {0x045C, 0x043A}, {0x045D, 0x0438},
    {0x045E, 0x0443},
};

char32_t WithoutAccent(char32_t c) {
  // These bounds are the first and last accented letters in kAccented; an entry added outside them
  // is not found unless they are widened.
  if (c < 0x0386 || c > 0x045E) return c;
  for (auto [accented, plain] : kAccented)
    if (c == accented) return plain;
  return c;
}

}  // namespace

// CJK punctuation at U+3000 to U+303F falls in a gap between the ranges and gets no blanks.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3040 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x20000 && c <= 0x3FFFF);
}

void AppendWordText(std::string_view given, std::string* out) {
  // Composing comes first because kAccented holds single code points: U+0438 with U+0306 becomes
  // U+0439, which maps to U+0438, while a separate mark would be copied out.
  const std::string composed = ComposedText(given);
  const std::string_view text = composed;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      *out += text[i++];
      continue;
    }
    const std::size_t from = i;
    char32_t c = Next(text, i);
    if (IsCjk(c)) *out += ' ';
    if (const char32_t plain = WithoutAccent(c); plain != c)
      AppendUtf8(plain, *out);
    else
      out->append(text.substr(from, i - from));
    if (IsCjk(c)) *out += ' ';
  }
}

void AppendFoldedText(std::string_view text, std::string* out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      ++i;
      // A tab leaves no blank behind, so "a", tab, "B" gives "ab"; the line feed stays, and
      // ForEachRun lets no run cross it.
      if ((b >= 0x20 && b != 0x7F) || b == '\n') *out += AsciiLower(static_cast<char>(b));
      continue;
    }
    AppendUtf8(FoldCase(Next(text, i)), *out);
  }
}

}  // namespace orv::index
