// ASCII case: A-Z and a-z taken as the same letters, every other byte as it
// is (names of headers, tags, charsets, extensions and entries, and the
// ASCII part of case folding). The one set of these rules for the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// A-Z become a-z; every other byte stays.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Whether `a` and `b` are equal with A-Z and a-z taken as the same.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace orv
