// Looking for a search text in a document's stored bytes.
//
// The stored bytes are decoded as the viewer decodes them (store/
// text_fold.h: a valid UTF-8 sequence as its character, any other byte as
// Windows-1252) and read as lines: a line feed ends a line, and the last
// line needs none. Of each line only its text characters count: carriage
// returns, tabs, the other control characters below 0x20 and 0x7F are
// dropped, so "a<TAB>b" holds "ab"; every other character is kept. The
// search text, decoded the same way, is found when it stands in a line's
// kept characters, wherever in the line that is; a line may be any length.
// Both sides are composed (NFC, base/text_compose.h) as decoded, so that a
// letter with a combining accent is the accented letter; without matching
// case both are then compared case-folded (Unicode's simple case
// folding); with it, character by character as composed.
//
// Since the search text holds no line feed, "stands in a line's kept
// characters" is the same as "stands in the document's characters with the
// dropped ones taken out": line feeds stay in that stream and no match can
// run across one. So each block is compacted into that stream as UTF-8
// (dropped bytes out, letters folded): runs of ASCII thirty-two bytes at a
// time with vector shuffles, other characters one by one. The needle is
// looked for in the compacted bytes, with the last needle length - 1 of
// them carried to the next block.
//
// A block whose characters all stay as they are under NFC (most text:
// below U+0300, CJK, precomposed letters) is compacted as above; its last
// few bytes are kept back for the next block, which may begin with a mark
// that joins them. A block with a combining mark or a character NFC
// changes is decoded, composed and folded character by character.
//
// A TextMatcher is made once per search text and then fed each document's
// bytes in blocks of any size, in order, and told where the document ends;
// the blocks need not end at a line or a character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/coding.h"

namespace orv {

// A to Z become a to z; every other byte stays (the ASCII part of folding).
constexpr std::uint8_t FoldAscii(std::uint8_t c) {
  return static_cast<std::uint8_t>(AsciiLower(static_cast<char>(c)));
}
// Characters (and bytes) that the scan of stored text leaves out of a line.
constexpr bool IsDroppedByte(std::uint8_t c) { return (c < 0x20 && c != '\n') || c == 0x7F; }

class TextMatcher {
 public:
  // `text` is the search text as typed (bytes); it is decoded here, and
  // folded unless `match_case`.
  TextMatcher(std::string_view text, bool match_case);

  // False when no stored text can hold the search text because it contains
  // a character the scan drops or a line feed (a tab, say): then Feed
  // never finds it, and a caller may skip reading altogether.
  bool possible() const { return possible_; }

  // Starts a new document.
  void Reset();
  // Scans the next block of the current document; true once the search
  // text has been found in the document (further blocks need not be fed).
  // An empty search text is found in any document that holds a line feed
  // or a kept character.
  bool Feed(ConstBytes block);
  // The current document has no more bytes: a character its last block cut
  // short is taken byte by byte. True once the search text has been found.
  bool Finish();
  bool found() const { return found_; }
  // The search text as compared: decoded, folded unless matching case.
  const std::string& needle() const { return needle_; }

 private:
  // Compacts p[0..n) into out; returns the bytes written and sets *used to
  // the bytes of p taken (all of them unless a character is cut short by n
  // and not `at_end`).
  std::size_t Compact(const std::uint8_t* p, std::size_t n, bool at_end, std::uint8_t* out,
                      std::size_t* used) const;
  bool FindIn(const std::uint8_t* p, std::size_t n) const;
  // Whether the block can be passed over: see Feed.
  bool PassOver(const std::uint8_t* p, std::size_t n);
  // Looks for the needle in the carry and the `fresh` bytes after it,
  // then keeps the last needle length - 1 as the next carry.
  bool Search(std::size_t fresh);
  // Feeds pending_ and p[0..n) decoded, composed and folded; the unit of
  // composition they end with is kept back unless `at_end`.
  // Sets unsettled_ when the bytes kept back, p[0..n), hold a character
  // NFC may change: what comes before them must be composed too.
  void HeldBackUnsettled(const std::uint8_t* p, std::size_t n) const;
  bool FeedComposing(const std::uint8_t* p, std::size_t n, bool at_end);

  std::string needle_;  // folded unless match_case
  bool match_case_;
  bool possible_ = true;
  std::size_t rare1_ = 0;  // two positions in the needle whose bytes
  std::size_t rare2_ = 0;  //   are rare in text: the vector prefilter
  // A block that holds neither of these bytes cannot hold the needle (0
  // when the needle has no such byte): see PassOver.
  std::uint8_t skip1_ = 0, skip2_ = 0;
  std::vector<std::uint8_t> tail_;  // a passed-over block's tail, compacted
  std::array<std::uint8_t, 256> fold_{};
  // Compacted bytes: the carry from the last block (a match may run across
  // a block's edge), then the current block's.
  std::vector<std::uint8_t> compacted_;
  std::size_t carry_ = 0;
  // The last bytes of the last block, not yet compacted: a character it
  // cut short, and the few bytes kept back for a mark that may join them.
  std::uint8_t pending_[8] = {};
  std::size_t pending_size_ = 0;
  bool found_ = false;
  // Set by Compact when it meets a character NFC may change.
  mutable bool unsettled_ = false;
  // The unit of composition the last block ended with, decoded, when it
  // was composed character by character.
  std::u32string kept_;
  std::vector<std::uint8_t> joined_;
};

// The plain reference for TextMatcher: the same rule, one character at a
// time (decode the whole text as the viewer does, drop the characters the
// scan drops, fold unless `match_case`, look for the folded text within
// each line). Slow; tests hold the matcher against it.
bool ReferenceTextFound(std::string_view stored, std::string_view text, bool match_case);

// Tests run the scan without AVX2 too (on by default where the processor
// has it).
void UseAvx2ForTesting(bool on);

}  // namespace orv
