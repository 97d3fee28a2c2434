// The index's substring filter: for each piece of a document's text (as
// Find compares it without matching case, word_text.h), a bit set with one
// bit for each three-character run in it, at a hash of the run.
//
// A search text that stands in the piece sets, among others, the bits of
// all its own runs, so a piece missing any of them cannot hold it: passing
// over such pieces is exact. A piece that has them all may still not hold
// it (two runs can share a bit); Find then scans it as usual. About one
// bit per byte of text keeps the sets small and their false hits rare.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orv::index {

// The hash of every three-character run of valid UTF-8 `text` that holds
// no line feed (no search text holds one), in order.
std::vector<std::uint64_t> TrigramHashes(std::string_view text);

// The bit set of `text`: a power of two bits, at least 1,024, about one
// per byte, as bytes.
std::vector<std::uint8_t> TrigramBits(std::string_view text);

// Whether `bits` (a set of TrigramBits) has the bit of every hash; true
// for anything else (an empty set: the text is not filtered).
bool HasAll(const std::uint8_t* bits, std::size_t size, const std::vector<std::uint64_t>& hashes);

}  // namespace orv::index
