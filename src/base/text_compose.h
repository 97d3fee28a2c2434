// Canonical composition (Unicode's NFC): the one form of each text that
// looks alike, so that "é" typed as one character and as "e" with a
// combining acute accent (as some mail programs send it) are the same
// text, and so are が and か with a combining voiced sound mark.
//
// The tables come from ICU when the program is built, so the programs
// compose without loading ICU.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// False for a character that may join the one before it in composition
// (a combining mark, say); true for every character below U+0300.
bool BeginsComposition(char32_t c);

// True when NFC leaves c as it stands wherever it stands, unless a
// character after it joins it: it begins composition and is its own NFC
// alone (every character below U+0300 is).
bool StaysComposed(char32_t c);

// `in` in NFC, appended to `out`.
void AppendComposed(std::u32string_view in, std::u32string* out);

// Valid UTF-8 `text` in NFC. Text without a byte from 0xCC up (no
// character from U+0300) is its own NFC and is returned as it is.
std::string ComposedText(std::string_view text);

// NFC of a text fed in pieces that end at character boundaries anywhere:
// what the last piece ends with is kept back until the next piece shows
// that nothing joins it.
class ComposingStream {
 public:
  // Appends the NFC of what `piece` (valid UTF-8) settles to `out`.
  void Add(std::string_view piece, std::string* out);
  // Appends what was kept back.
  void Finish(std::string* out);

 private:
  std::u32string kept_;
};

}  // namespace orv
