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
// A TextMatcher is made once per search text and then fed each document's
// bytes in blocks of any size, in order; the blocks need not end at a line.
// Feeding costs a few passes of vector compares over each block: dropped
// bytes are handled only in the lines that hold them (a CR before a LF
// costs nothing), and the bytes are never copied one at a time.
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
  bool FeedBoundary(const std::uint8_t* p, std::size_t n);
  bool FeedBody(const std::uint8_t* p, std::size_t n);
  bool FindIn(const std::uint8_t* p, std::size_t n) const;
  bool FindInDirtyLine(const std::uint8_t* p, std::size_t n);
  void KeepTail(const std::uint8_t* p, std::size_t n);

  std::string needle_;           // folded unless match_case
  bool match_case_;
  bool possible_ = true;
  std::size_t rare1_ = 0;        // two positions in the needle whose bytes
  std::size_t rare2_ = 0;        //   are rare in text: the vector prefilter
  std::array<std::uint8_t, 256> fold_{};
  // The last up to needle length - 1 kept characters of the current line
  // from earlier blocks, folded: a match may run across a block's edge.
  std::string tail_;
  std::vector<std::uint8_t> scratch_;  // one line's kept characters
  bool found_ = false;
};

}  // namespace orv
