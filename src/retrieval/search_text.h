// Looking for a search text in a document's stored bytes.
//
// The stored bytes are read as lines: a line feed (0x0A) ends a line, and
// the last line needs none. Of each line only its text characters count:
// blanks, letters, digits, punctuation (0x20-0x7E) and every byte from 0x80
// up (UTF-8 or Windows-1252 letters, kept as they are and never folded).
// Carriage returns, tabs, the other control bytes and 0x7F are dropped, so
// "a<TAB>b" holds "ab". The search text is found when it stands in a line's
// kept characters, wherever in the line that is; a line may be any length.
// Without matching case, both sides are compared with A-Z folded to a-z and
// every other byte as it is.
//
// Since the search text holds no line feed, "stands in a line's kept
// characters" is the same as "stands in the document's bytes with the
// dropped ones taken out": line feeds stay in that stream and no match can
// run across one. So each block is compacted (dropped bytes out, letters
// folded) sixteen bytes at a time with vector shuffles, and the needle is
// looked for in the compacted bytes, with the last needle length - 1 of
// them carried to the next block.
//
// A TextMatcher is made once per search text and then fed each document's
// bytes in blocks of any size, in order; the blocks need not end at a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/coding.h"

namespace orv {

// A to Z become a to z; every other byte stays.
constexpr std::uint8_t FoldAscii(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}
// Bytes that the scan of stored bytes leaves out of a line.
constexpr bool IsDroppedByte(std::uint8_t c) { return (c < 0x20 && c != '\n') || c == 0x7F; }

class TextMatcher {
 public:
  // `text` is the search text as typed (bytes); it is folded here unless
  // `match_case`.
  TextMatcher(std::string_view text, bool match_case);

  // False when no stored text can hold the search text because it contains
  // a byte the scan drops or a line feed (a tab, say): then Feed never
  // finds it, and a caller may skip reading altogether.
  bool possible() const { return possible_; }

  // Starts a new document.
  void Reset();
  // Scans the next block of the current document; true once the search
  // text has been found in the document (further blocks need not be fed).
  // An empty search text is found in any document that holds a line feed
  // or a kept character.
  bool Feed(ConstBytes block);
  bool found() const { return found_; }

 private:
  std::size_t Compact(const std::uint8_t* p, std::size_t n, std::uint8_t* out) const;
  bool FindIn(const std::uint8_t* p, std::size_t n) const;

  std::string needle_;  // folded unless match_case
  bool match_case_;
  bool possible_ = true;
  std::size_t rare1_ = 0;  // two positions in the needle whose bytes
  std::size_t rare2_ = 0;  //   are rare in text: the vector prefilter
  std::array<std::uint8_t, 256> fold_{};
  // Compacted bytes: the carry from the last block (a match may run across
  // a block's edge), then the current block's.
  std::vector<std::uint8_t> compacted_;
  std::size_t carry_ = 0;
  bool found_ = false;
};

// The plain reference for TextMatcher: the same rule, one byte at a time
// (drop the bytes the scan drops, fold unless `match_case`, look for the
// folded text within each line). Slow; tests hold the matcher against it.
bool ReferenceTextFound(std::string_view stored, std::string_view text, bool match_case);

// Tests run the scan without AVX2 too (on by default where the processor
// has it).
void UseAvx2ForTesting(bool on);

}  // namespace orv
