/*
 * Turns a blank-padded 8 + 3 name into a dotted one. DisplayName takes its words from NextWord,
 * whose position argument carries the scan on from base to extension.
 */
#include "retrieval/display_name.h"

#include "base/text_codec.h"

namespace orv {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string_view NextWord(std::string_view text, std::size_t* from) {
  std::size_t begin = *from;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  *from = end;
  return text.substr(begin, end - begin);
}

std::string DisplayName(std::string_view stored_name) {
  std::size_t pos = 0;
  std::string_view word = NextWord(stored_name, &pos);
  std::string name;
  if (word.size() > 8) {
    // The extension starts where the base was cut, not at byte 8: after seven letters a two-byte
    // character is cut at 7 and opens the extension whole.
    const std::size_t base = CharacterCut(word, 8);
    std::string_view extension = word.substr(base);
    name = std::string(word.substr(0, base)) + "." +
           std::string(extension.substr(0, CharacterCut(extension, 3)));
  } else {
    name = std::string(word) + "." + std::string(NextWord(stored_name, &pos));
  }
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  return name;
}

}  // namespace orv
