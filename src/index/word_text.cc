#include "index/word_text.h"

#include <cstdint>

#include "base/ascii.h"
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

}  // namespace

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3040 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x20000 && c <= 0x3FFFF);
}

void AppendWordText(std::string_view text, std::string* out) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      *out += text[i++];
      continue;
    }
    const std::size_t from = i;
    char32_t c = Next(text, i);
    if (IsCjk(c)) *out += ' ';
    out->append(text.substr(from, i - from));
    if (IsCjk(c)) *out += ' ';
  }
}

void AppendFoldedText(std::string_view text, std::string* out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      ++i;
      if ((b >= 0x20 && b != 0x7F) || b == '\n') *out += AsciiLower(static_cast<char>(b));
      continue;
    }
    AppendUtf8(FoldCase(Next(text, i)), *out);
  }
}

}  // namespace orv::index
