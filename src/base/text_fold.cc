/*
 * Turns bytes, UTF-8 or Windows-1252, into UTF-8 that can be compared. ComparableText chains the
 * steps: DecodedText reads characters through DecodeChar, ComposedText joins combining marks, and
 * FoldCase comes last, on characters decoded again from the composed text. Nothing is kept between
 * calls.
 */
#include "base/text_fold.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/text_compose.h"
#include "base/text_codec.h"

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
  if (c < 0x80) return static_cast<char32_t>(AsciiLower(static_cast<char>(c)));
  const CaseFold* end = std::end(kCaseFolds);
  // The search needs kCaseFolds sorted by from; it finds the first entry not below c, which is c's
  // own or shows that c does not fold.
  const CaseFold* at = std::lower_bound(std::begin(kCaseFolds), end, c,
                                        [](const CaseFold& f, char32_t v) { return f.from < v; });
  return at != end && at->from == c ? at->to : c;
}

std::size_t DecodeChar(const std::uint8_t* p, std::size_t n, bool at_end, char32_t* c) {
  if (p[0] < 0x80) {
    *c = p[0];
    return 1;
  }
  const int len = Utf8Sequence(p, n, c);
  if (len > 0) return static_cast<std::size_t>(len);
  if (len == 0 && !at_end) return 0;  // a sequence the next block completes
  *c = Windows1252Char(p[0]);
  return 1;
}

std::string DecodedText(std::string_view bytes) {
  std::string decoded;
  decoded.reserve(bytes.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    // With at_end true DecodeChar returns at least 1, so a sequence cut off at the end cannot
    // stall the loop.
    i += DecodeChar(p + i, bytes.size() - i, true, &c);
    AppendUtf8(c, decoded);
  }
  return decoded;
}

std::string ComparableText(std::string_view bytes, bool match_case) {
  std::string composed = ComposedText(DecodedText(bytes));
  if (match_case) return composed;
  std::string out;
  out.reserve(composed.size());
  const auto* q = reinterpret_cast<const std::uint8_t*>(composed.data());
  for (std::size_t i = 0; i < composed.size();) {
    char32_t c;
    i += DecodeChar(q + i, composed.size() - i, true, &c);
    AppendUtf8(FoldCase(c), out);
  }
  return out;
}

}  // namespace orv
