#include "base/text_codec.h"

#include <cstdint>
#include <cstring>

namespace orv {

namespace {

// Windows-1252 0x80..0x9F; the five holes decode as themselves (C1 controls).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  auto* p = reinterpret_cast<const std::uint8_t*>(s.data()) + i;
  if (p[0] < 0x80) return 1;
  char32_t c;
  int n = Utf8Sequence(p, s.size() - i, &c);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

// The valid UTF-8 sequence at p[0..n): its length, with the character in
// *c; 0 when p[0..n) is the start of a valid sequence that n cuts short;
// -1 when p[0] does not begin a valid sequence.
int Utf8Sequence(const std::uint8_t* p, std::size_t n, char32_t* c) {
  std::uint8_t lead = p[0];
  int len;
  char32_t v;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    v = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    v = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    v = lead & 0x07;
  } else
    return -1;
  for (int k = 1; k < len; ++k) {
    if (static_cast<std::size_t>(k) >= n) return 0;
    std::uint8_t b = p[k];
    if ((b & 0xC0) != 0x80) return -1;
    // Overlong forms, surrogates and values past U+10FFFF show in the
    // second byte, so a prefix found valid here is valid as a whole.
    if (k == 1 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) ||
                   (lead == 0xF0 && b < 0x90) || (lead == 0xF4 && b > 0x8F)))
      return -1;
    v = (v << 6) | (b & 0x3F);
  }
  *c = v;
  return len;
}

// Decodes p[0..n) into out and returns the bytes used; stops before a
// sequence cut short by n unless `at_end`.
std::size_t DecodeUtf8Or1252(const std::uint8_t* p, std::size_t n, bool at_end,
                             std::u32string* out) {
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      std::size_t run = i + 1;
      while (run < n && p[run] < 0x80) ++run;
      out->append(p + i, p + run);
      i = run;
      continue;
    }
    char32_t c;
    int len = Utf8Sequence(p + i, n - i, &c);
    if (len == 0 && !at_end) break;
    if (len > 0) {
      out->push_back(c);
      i += static_cast<std::size_t>(len);
    } else {
      out->push_back(Windows1252Char(p[i++]));
    }
  }
  return i;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8Plain(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool IsValidUtf8(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    // ASCII, mostly: eight bytes at a time while none has its high bit.
    if (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    std::size_t n = SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string DisplayText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto c = static_cast<std::uint8_t>(ch);
    if (c < 0x80)
      out += ch;
    else if (c < 0xA0)
      AppendUtf8(kCp1252High[c - 0x80], out);
    else
      AppendUtf8(c, out);
  }
  return out;
}

char32_t Windows1252Char(std::uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string CutUtf8(std::string_view utf8, std::size_t max_bytes) {
  if (utf8.size() <= max_bytes) return std::string(utf8);
  return std::string(utf8.substr(0, Utf8BoundaryAtOrBefore(utf8, max_bytes)));
}

std::size_t Utf8BoundaryAtOrBefore(std::string_view utf8, std::size_t at) {
  while (at > 0 && (static_cast<std::uint8_t>(utf8[at]) & 0xC0) == 0x80) --at;
  return at;
}

std::size_t CharacterCut(std::string_view bytes, std::size_t max_bytes) {
  if (bytes.size() <= max_bytes) return bytes.size();
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if ((at(max_bytes) & 0xC0) != 0x80) return max_bytes;  // not inside a sequence
  std::size_t lead = max_bytes;
  while (lead > 0 && max_bytes - lead < 3 && (at(lead) & 0xC0) == 0x80) --lead;
  const std::uint8_t b = at(lead);
  const std::size_t length = b >= 0xF0 && b <= 0xF4   ? 4
                             : b >= 0xE0 && b <= 0xEF ? 3
                             : b >= 0xC2 && b <= 0xDF ? 2
                                                      : 0;
  if (length == 0 || lead + length <= max_bytes || lead + length > bytes.size()) return max_bytes;
  return IsValidUtf8(bytes.substr(lead, length)) ? lead : max_bytes;
}

std::string MaskControls(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const bool utf8 = IsValidUtf8(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    bool control = b < 0x20 || b == 0x7F;
    if (utf8 && b == 0xC2 && i + 1 < bytes.size() &&
        static_cast<std::uint8_t>(bytes[i + 1]) <= 0x9F) {
      control = true;
      ++i;  // the two bytes of one C1 character
    } else if (!utf8 && b >= 0x80 && b <= 0x9F) {
      control = kCp1252High[b - 0x80] == b;
    }
    out += control ? '?' : bytes[i];
  }
  return out;
}

}  // namespace orv
