// Texts as a person reads them, for comparing: decoded character by
// character, composed (NFC, text_compose.h) and, unless case matters,
// case-folded.
//
// Decoding is the viewer's: a valid UTF-8 sequence is its character, any
// other byte is the Windows-1252 character it stands for, so "M\xfcller"
// from an older program and "Müller" typed today are the same six letters.
// Folding is Unicode's simple case folding (one character to one
// character): Müller, MÜLLER and müller fold alike, ß stays ß, and the
// Kelvin sign folds to k.
//
// The result is always valid UTF-8, so a match of one folded text in
// another begins and ends at character boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Simple case folding of one character (Unicode's, as ICU gives it when
// the program is built).
char32_t FoldCase(char32_t c);

// The character the bytes at p[0..n) begin with, decoded as the viewer
// decodes: a valid UTF-8 sequence (its length is returned), else the one
// byte as Windows-1252 (1 is returned). When p[0..n) is the start of a
// valid sequence that n cuts short, returns 0 unless `at_end`, in which
// case the first byte stands alone. n must be above 0.
std::size_t DecodeChar(const std::uint8_t* p, std::size_t n, bool at_end, char32_t* c);

// `bytes` decoded, composed, folded unless `match_case`, as UTF-8.
std::string ComparableText(std::string_view bytes, bool match_case);

// `bytes` decoded, as UTF-8, neither composed nor folded.
std::string DecodedText(std::string_view bytes);

}  // namespace orv
