// Text as the index's word table takes it, and as a query's words are
// looked up: the same change on both sides.
//
// SQLite's word tokenizer takes a run of letters for one word, and Chinese
// and Japanese write sentences without spaces, so each character of those
// scripts (and each Hangul syllable) is made a word of its own: a word of
// such text in a query is then a phrase of its characters, found inside
// any sentence.
#pragma once

#include <string>
#include <string_view>

namespace orv::index {

// Han, kana, bopomofo and Hangul characters.
bool IsCjk(char32_t c);

// Appends valid UTF-8 `text` to `out` composed (NFC: "e" and a combining
// acute accent as "é"), with a blank around every CJK character, and each Greek or Cyrillic letter with an accent (tonos,
// dialytika, breve, grave, diaeresis: ά ϊ ё й ї ў ...) as the letter
// without it. The tokenizer folds the accents of Latin letters; the marks
// of other scripts stay (が is not か).
void AppendWordText(std::string_view text, std::string* out);

// The text as Find compares it without matching case, for the index's
// substring table: control characters other than the line feed dropped,
// every character case-folded. `text` is valid UTF-8 in NFC (composed as
// Find composes it, before folding).
void AppendFoldedText(std::string_view text, std::string* out);

}  // namespace orv::index
