#include "retrieval/search_text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv {

namespace {

// How common a byte is in correspondence, higher for more common; the
// prefilter looks for the needle's two rarest bytes. Letters count for both
// cases when case is not matched (the compare takes both).
int Commonness(std::uint8_t c, bool match_case) {
  static constexpr char kByFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";  // most common first
  if (c == ' ') return 255;
  std::uint8_t lower = FoldAscii(c);
  if (const char* at = std::strchr(kByFrequency, lower); at != nullptr && lower != 0) {
    int score = 250 - 4 * static_cast<int>(at - kByFrequency);
    return (match_case && c != lower) ? score - 110 : score;
  }
  if (c == '.' || c == ',') return 200;
  if (c >= '0' && c <= '9') return 130;
  if (c >= 0x80) return 60;
  return 100;
}

bool IsLowerLetter(std::uint8_t c) { return c >= 'a' && c <= 'z'; }

// A dropped byte at i can join kept characters of one line only when kept
// bytes of the same block stand on both sides; one beside a line feed (the
// CR of CR LF, a leading tab) or at the block's edge (the boundary step
// covers matches across the edge) cannot.
bool JoinsCharacters(const std::uint8_t* p, std::size_t i, std::size_t n) {
  return i > 0 && i + 1 < n && p[i - 1] != '\n' && p[i + 1] != '\n';
}

// The first dropped byte at or after `from` that can join characters, or n.
std::size_t NextJoiningDrop(const std::uint8_t* p, std::size_t from, std::size_t n) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, below), x);
    __m128i drop = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(x, lf), control),
                                _mm_cmpeq_epi8(x, del));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(drop));
    while (mask != 0) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (JoinsCharacters(p, at, n)) return at;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < n; ++i)
    if (IsDroppedByte(p[i]) && JoinsCharacters(p, i, n)) return i;
  return n;
}

}  // namespace

TextMatcher::TextMatcher(std::string_view text, bool match_case) : match_case_(match_case) {
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<std::uint8_t>(c);
    fold_[c] = match_case ? b : FoldAscii(b);
  }
  needle_.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<std::uint8_t>(ch);
    if (IsDroppedByte(c) || c == '\n') possible_ = false;
    needle_ += static_cast<char>(fold_[c]);
  }
  auto score = [&](std::size_t i) {
    return Commonness(static_cast<std::uint8_t>(needle_[i]), match_case_);
  };
  for (std::size_t i = 1; i < needle_.size(); ++i)
    if (score(i) < score(rare1_)) rare1_ = i;
  rare2_ = rare1_;
  for (std::size_t i = 0; i < needle_.size(); ++i)
    if (i != rare1_ && (rare2_ == rare1_ || score(i) < score(rare2_))) rare2_ = i;
}

void TextMatcher::Reset() {
  tail_.clear();
  found_ = false;
}

bool TextMatcher::Feed(ConstBytes block) {
  if (found_ || !possible_ || block.empty()) return found_;
  const std::uint8_t* p = block.data();
  std::size_t n = block.size();
  if (needle_.empty()) {
    found_ = std::any_of(p, p + n, [](std::uint8_t c) { return !IsDroppedByte(c); });
    return found_;
  }
  found_ = (!tail_.empty() && FeedBoundary(p, n)) || FeedBody(p, n);
  if (!found_) KeepTail(p, n);
  return found_;
}

// Matches that begin in the kept characters carried from earlier blocks
// and end in this one: the carried tail joined with this block's first
// kept characters of the same line.
bool TextMatcher::FeedBoundary(const std::uint8_t* p, std::size_t n) {
  std::string joined = tail_;
  std::size_t want = needle_.size() - 1;
  for (std::size_t i = 0, kept = 0; i < n && kept < want && p[i] != '\n'; ++i) {
    if (IsDroppedByte(p[i])) continue;
    joined += static_cast<char>(fold_[p[i]]);
    ++kept;
  }
  return std::string_view(joined).find(needle_) != std::string_view::npos;
}

// Matches that begin in this block. Runs of lines with no joining dropped
// byte are searched as they stand; a line with one is searched in its kept
// characters.
bool TextMatcher::FeedBody(const std::uint8_t* p, std::size_t n) {
  std::size_t pos = 0;
  while (pos < n) {
    std::size_t drop = NextJoiningDrop(p, pos, n);
    if (drop == n) return FindIn(p + pos, n - pos);
    std::size_t line_start = pos;
    if (const void* lf = ::memrchr(p + pos, '\n', drop - pos))
      line_start = static_cast<const std::uint8_t*>(lf) - p + 1;
    if (line_start > pos && FindIn(p + pos, line_start - pos)) return true;
    std::size_t line_end = n;
    if (const void* lf = std::memchr(p + drop, '\n', n - drop))
      line_end = static_cast<const std::uint8_t*>(lf) - p;
    if (FindInDirtyLine(p + line_start, line_end - line_start)) return true;
    pos = line_end + 1;
  }
  return false;
}

bool TextMatcher::FindInDirtyLine(const std::uint8_t* p, std::size_t n) {
  scratch_.resize(n);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    scratch_[kept] = fold_[p[i]];
    kept += IsDroppedByte(p[i]) ? 0 : 1;
  }
  return FindIn(scratch_.data(), kept);
}

// Whether the needle occurs in p[0..n), bytes compared folded. The
// prefilter compares the needle's two rare bytes at 16 positions at once;
// only positions where both agree are compared in full.
bool TextMatcher::FindIn(const std::uint8_t* p, std::size_t n) const {
  const std::size_t m = needle_.size();
  if (n < m) return false;
  const auto* needle = reinterpret_cast<const std::uint8_t*>(needle_.data());
  auto matches_at = [&](std::size_t i) {
    if (match_case_) return std::memcmp(p + i, needle, m) == 0;
    for (std::size_t k = 0; k < m; ++k)
      if (fold_[p[i + k]] != needle[k]) return false;
    return true;
  };
  const std::size_t starts = n - m + 1;  // positions where a match may begin
  std::size_t i = 0;
#if defined(__SSE2__)
  // Without matching case a letter is compared with its 0x20 bit set: the
  // only bytes that give a lower-case letter so are that letter's two cases.
  auto lane = [&](std::size_t at, __m128i* c, __m128i* bit) {
    std::uint8_t b = needle[at];
    *c = _mm_set1_epi8(static_cast<char>(b));
    *bit = _mm_set1_epi8(!match_case_ && IsLowerLetter(b) ? 0x20 : 0);
  };
  __m128i c1, bit1, c2, bit2;
  lane(rare1_, &c1, &bit1);
  lane(rare2_, &c2, &bit2);
  auto probe = [&](std::size_t at) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + rare1_));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + rare2_));
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, bit1), c1),
                                _mm_cmpeq_epi8(_mm_or_si128(b, bit2), c2));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    for (; mask != 0; mask &= mask - 1)
      if (matches_at(at + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
    return false;
  };
  if (starts >= 16) {
    for (; i + 16 <= starts; i += 16)
      if (probe(i)) return true;
    // The last 16 starts once more, overlapping: no scalar remainder.
    return i < starts && probe(starts - 16);
  }
#endif
  for (; i < starts; ++i)
    if (fold_[p[i + rare1_]] == needle[rare1_] && matches_at(i)) return true;
  return false;
}

// Carries the current line's last kept characters (at most needle length
// - 1) into the next block's boundary step.
void TextMatcher::KeepTail(const std::uint8_t* p, std::size_t n) {
  const std::size_t want = needle_.size() - 1;
  std::string last;  // reversed
  std::size_t i = n;
  bool line_ended = false;
  while (i > 0 && last.size() < want) {
    std::uint8_t c = p[--i];
    if (c == '\n') {
      line_ended = true;
      break;
    }
    if (!IsDroppedByte(c)) last += static_cast<char>(fold_[c]);
  }
  std::reverse(last.begin(), last.end());
  if (!line_ended && last.size() < want) {
    // The whole block lies in one line: it continues the carried one.
    std::size_t keep = std::min(tail_.size(), want - last.size());
    last.insert(0, tail_, tail_.size() - keep, keep);
  }
  tail_ = std::move(last);
}

}  // namespace orv
