// Text fields hold bytes as they were typed or read out of a document.
// Newer folders hold UTF-8; older ones the Windows-1252 character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

bool IsValidUtf8(std::string_view bytes);
// The same, a sequence at a time: the reference the tests hold the one
// above to (it skips runs of ASCII a word at a time).
bool IsValidUtf8Plain(std::string_view bytes);

// The valid UTF-8 sequence at p[0..n) (n >= 1): its length, with the
// character in *c; 0 when p[0..n) is the start of a valid sequence that n
// cuts short; -1 when p[0] does not begin a valid sequence.
int Utf8Sequence(const std::uint8_t* p, std::size_t n, char32_t* c);

// Decodes p[0..n) into `out` character by character, as the viewer shows
// text: a valid UTF-8 sequence as UTF-8, any other byte as Windows-1252.
// Returns the bytes used; stops before a sequence cut short by n unless
// `at_end` (then its bytes decode one by one).
std::size_t DecodeUtf8Or1252(const std::uint8_t* p, std::size_t n, bool at_end,
                             std::u32string* out);

// Appends the character's UTF-8 bytes to `out`.
void AppendUtf8(char32_t c, std::string& out);

// The bytes as UTF-8 for display: unchanged when they are valid UTF-8,
// else decoded as Windows-1252.
std::string DisplayText(std::string_view bytes);

// The character a Windows-1252 byte stands for; the five bytes the set
// leaves undefined stand for themselves (C1 control characters).
char32_t Windows1252Char(std::uint8_t byte);

// Number of characters (code points) of valid UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

// The longest prefix of UTF-8 text that fits max_bytes without splitting
// a character.
std::string CutUtf8(std::string_view utf8, std::size_t max_bytes);

// The last character boundary at or before `at` in UTF-8 text (`at` must
// be less than its size).
std::size_t Utf8BoundaryAtOrBefore(std::string_view utf8, std::size_t at);

// Where to cut `bytes` to keep at most max_bytes without splitting a
// character: max_bytes, or less when a whole UTF-8 sequence lies across
// that point (then the cut comes before it). Bytes that are not UTF-8
// there (Windows-1252 text) are cut at max_bytes. For cuts of text whose
// encoding is not known, or whose end is not at hand.
std::size_t CharacterCut(std::string_view bytes, std::size_t max_bytes);

// Text bytes as they may reach a terminal, the window or the printed page:
// every control character (C0, DEL and C1, that is U+0000-U+001F and
// U+007F-U+009F) becomes '?'. Characters are judged as DisplayText decodes
// the bytes: in valid UTF-8 a C1 character is its two-byte sequence, in
// Windows-1252 text one of the five bytes the set leaves undefined; bytes
// 0x80-0x9F that are parts of letters stay as they are.
std::string MaskControls(std::string_view bytes);

// Whether `bytes` holds a byte that MaskControls might change; false for
// printable ASCII.
inline bool MayHoldControls(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return true;
  return false;
}

}  // namespace orv
