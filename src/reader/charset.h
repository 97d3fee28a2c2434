// Text in a labelled character set turned into UTF-8, as web browsers
// decode labels (the Encoding Standard's table): "ISO-8859-1" and
// "US-ASCII" (and their aliases) are read as Windows-1252, "GB2312" as GBK
// (by the gb18030 decoder), "EUC-KR" as Windows-949, "ISO-8859-9" as
// Windows-1254 and so on; ISO-8859-16 by a table of its own; a label the system does not know is read as UTF-8 when
// the bytes are valid UTF-8, else as Windows-1252. Never fails: bytes that
// do not fit their character set become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace orv {

std::string DecodeCharset(std::string_view bytes, std::string_view label);

// Header text with RFC 2047 encoded words ("=?charset?Q?...?=" and
// "=?charset?B?...?="), folded or not, as UTF-8: folding line ends are
// dropped and tabs become spaces; the blanks between two encoded words go;
// adjacent words of one character set are decoded together, so that a
// character split across two words stays whole. Text outside encoded words
// is taken as UTF-8 when valid, else in the `declared` charset (the one
// the message declares for its text), else as Windows-1252.
std::string DecodeHeaderText(std::string_view raw, std::string_view declared = {});

}  // namespace orv
