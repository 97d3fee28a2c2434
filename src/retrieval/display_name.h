// A stored name (8 + 3 form) back in NAME.EXT form, as the Extract dialog
// shows it and as an extracted or exported document is named.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The blank-delimited word (blanks and tabs) that begins at or after
// `*from`; `*from` is moved past it. Empty when only blanks remain.
std::string_view NextWord(std::string_view text, std::size_t* from);

// The stored name (12 characters, base blank-padded to 8, then the
// extension, no dot) in NAME.EXT form: the first blank-delimited word; when
// it is longer than 8 bytes its first 8, '.', and at most 3 bytes of the
// word from its ninth on (both cut before a UTF-8 character that would not
// fit whole); else the word, '.',
// and the next word if there is one. "LETTER  TXT " -> "LETTER.TXT",
// "LETTER01DOC " -> "LETTER01.DOC", "README      " -> "README.".
// A '/' or NUL (only a damaged folder holds them) becomes '_', so the name
// is always a single path component.
std::string DisplayName(std::string_view stored_name);

}  // namespace orv
