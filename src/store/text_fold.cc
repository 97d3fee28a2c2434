#include "store/text_fold.h"

#include <algorithm>

#include "store/text_codec.h"

namespace orv {

namespace {

struct CaseFold {
  char32_t from, to;
};
// Every character from U+0080 up that simple case folding changes, in
// order (written from ICU by make_fold_table).
#include "case_folds.inc"

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  const CaseFold* end = std::end(kCaseFolds);
  const CaseFold* at = std::lower_bound(std::begin(kCaseFolds), end, c,
                                        [](const CaseFold& f, char32_t v) { return f.from < v; });
  return at != end && at->from == c ? at->to : c;
}

std::size_t DecodeChar(const std::uint8_t* p, std::size_t n, bool at_end, char32_t* c) {
  const std::uint8_t lead = p[0];
  std::size_t len;
  char32_t v;
  if (lead < 0x80) {
    *c = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    v = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    v = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    v = lead & 0x07;
  } else {
    *c = Windows1252Char(lead);
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= n) {
      if (!at_end) return 0;
      break;  // cut short by the end: the lead byte alone
    }
    const std::uint8_t b = p[k];
    // Overlong forms, surrogates and values past U+10FFFF show in the
    // second byte, so a prefix found valid here is valid as a whole.
    const bool bad_second = k == 1 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) ||
                                       (lead == 0xF0 && b < 0x90) || (lead == 0xF4 && b > 0x8F));
    if ((b & 0xC0) != 0x80 || bad_second) break;
    v = (v << 6) | (b & 0x3F);
    if (k + 1 == len) {
      *c = v;
      return len;
    }
  }
  *c = Windows1252Char(lead);
  return 1;
}

std::string ComparableText(std::string_view bytes, bool match_case) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    i += DecodeChar(p + i, bytes.size() - i, true, &c);
    AppendUtf8(match_case ? c : FoldCase(c), out);
  }
  return out;
}

}  // namespace orv
