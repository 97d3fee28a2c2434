#include "retrieval/search_text.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_SEARCH_X86 1
#endif

namespace orv {

namespace {

// How common a byte is in correspondence, higher for more common; the
// prefilter looks for the needle's two rarest bytes. Without matching case
// a letter stands for both its cases.
int Commonness(std::uint8_t c, bool match_case) {
  static constexpr char kByFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";  // most common first
  if (c == ' ') return 255;
  std::uint8_t lower = FoldAscii(c);
  if (lower >= 'a' && lower <= 'z') {
    int score = 250 - 4 * static_cast<int>(std::strchr(kByFrequency, lower) - kByFrequency);
    return (match_case && c != lower) ? score - 110 : score;
  }
  if (c == '.' || c == ',') return 200;
  if (c >= '0' && c <= '9') return 130;
  if (c >= 0x80) return 60;
  return 100;
}

#if ORV_SEARCH_X86
bool use_avx2 = __builtin_cpu_supports("avx2");

// For each 8-bit mask of bytes to drop, the positions of the bytes to keep,
// in order: the shuffle that packs them to the front.
struct PackTable {
  alignas(16) std::uint8_t order[256][8];
  std::uint8_t kept[256];
  PackTable() {
    for (int mask = 0; mask < 256; ++mask) {
      int k = 0;
      for (int i = 0; i < 8; ++i)
        if ((mask & (1 << i)) == 0) order[mask][k++] = static_cast<std::uint8_t>(i);
      kept[mask] = static_cast<std::uint8_t>(k);
      for (; k < 8; ++k) order[mask][k] = 0x80;  // shuffles in a zero
    }
  }
};
const PackTable kPack;

// Sixteen bytes at a time: which to drop, and the bytes with A-Z folded.
struct Lanes {
  __m128i bytes;
  unsigned drop;
};

inline Lanes Classify(const std::uint8_t* p, bool fold) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);  // x <= 0x1F
  __m128i drop = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')), control),
                              _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
  if (fold) {
    // x - 'A' < 26 as unsigned, by a signed compare after moving 'A' to -128.
    __m128i shifted = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
    __m128i upper = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    x = _mm_or_si128(x, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
  }
  return {x, static_cast<unsigned>(_mm_movemask_epi8(drop))};
}

// Stores the bytes of `bytes` not marked in `drop` at out + k, in order;
// returns k plus their number. Writes 16 bytes at most.
__attribute__((target("ssse3"))) inline std::size_t Pack16(__m128i bytes, unsigned drop,
                                                           std::uint8_t* out, std::size_t k) {
  unsigned lo = drop & 0xFF, hi = drop >> 8;
  __m128i order = _mm_unpacklo_epi64(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.order[lo])),
      _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.order[hi])),
                   _mm_set1_epi8(8)));
  __m128i packed = _mm_shuffle_epi8(bytes, order);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), packed);
  k += kPack.kept[lo];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_srli_si128(packed, 8));
  return k + kPack.kept[hi];
}

// Compacts p[0..n), n a multiple of 16: classifies 32 bytes at a time and
// packs each 16 by a shuffle per half. Without a branch on whether anything
// is dropped: in text with CR LF line ends that branch would be mispredicted
// at every line.
__attribute__((target("avx2"))) std::size_t CompactAvx2(const std::uint8_t* p, std::size_t n,
                                                        bool fold, std::uint8_t* out) {
  std::size_t k = 0, i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(0x1F)), x);
    __m256i drop =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n')), control),
                        _mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x7F)));
    if (fold) {
      __m256i shifted = _mm256_add_epi8(x, _mm256_set1_epi8(static_cast<char>(0x80 - 'A')));
      __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + 26)), shifted);
      x = _mm256_or_si256(x, _mm256_and_si256(upper, _mm256_set1_epi8(0x20)));
    }
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(drop));
    k = Pack16(_mm256_castsi256_si128(x), mask & 0xFFFF, out, k);
    k = Pack16(_mm256_extracti128_si256(x, 1), mask >> 16, out, k);
  }
  for (; i < n; i += 16) {
    Lanes l = Classify(p + i, fold);
    k = Pack16(l.bytes, l.drop, out, k);
  }
  return k;
}
#endif

}  // namespace

void UseAvx2ForTesting(bool on) {
#if ORV_SEARCH_X86
  use_avx2 = on && __builtin_cpu_supports("avx2");
#endif
}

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
  carry_ = 0;
  found_ = false;
}

bool TextMatcher::Feed(ConstBytes block) {
  if (found_ || !possible_ || block.empty()) return found_;
  const std::uint8_t* p = block.data();
  const std::size_t n = block.size();
  if (needle_.empty()) {
    found_ = std::any_of(p, p + n, [](std::uint8_t c) { return !IsDroppedByte(c); });
    return found_;
  }
  // Room for the carry, the block, and the whole last store of Compact.
  if (compacted_.size() < carry_ + n + 16) compacted_.resize(carry_ + n + 16);
  std::size_t total = carry_ + Compact(p, n, compacted_.data() + carry_);
  found_ = FindIn(compacted_.data(), total);
  carry_ = std::min(total, needle_.size() - 1);
  std::memmove(compacted_.data(), compacted_.data() + total - carry_, carry_);
  return found_;
}

// Writes the kept bytes of p[0..n), folded, to out; returns their number.
// May write up to 16 bytes past them.
std::size_t TextMatcher::Compact(const std::uint8_t* p, std::size_t n, std::uint8_t* out) const {
  std::size_t k = 0, i = 0;
#if ORV_SEARCH_X86
  const std::size_t whole = n / 16 * 16;
  if (use_avx2) {
    k = CompactAvx2(p, whole, !match_case_, out);
    i = whole;
  }
  // Older processors: sixteen bytes as they stand when none is dropped.
  for (; i < whole; i += 16) {
    Lanes l = Classify(p + i, !match_case_);
    if (l.drop == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), l.bytes);
      k += 16;
      continue;
    }
    for (std::size_t j = i; j < i + 16; ++j) {
      out[k] = fold_[p[j]];
      k += IsDroppedByte(p[j]) ? 0 : 1;
    }
  }
#endif
  for (; i < n; ++i) {
    out[k] = fold_[p[i]];
    k += IsDroppedByte(p[i]) ? 0 : 1;
  }
  return k;
}

// Whether the needle occurs in the compacted bytes p[0..n). The prefilter
// compares the needle's two rare bytes at 64 positions at a time; only
// positions where both agree are compared in full.
bool TextMatcher::FindIn(const std::uint8_t* p, std::size_t n) const {
  const std::size_t m = needle_.size();
  if (n < m) return false;
  const auto* needle = reinterpret_cast<const std::uint8_t*>(needle_.data());
  const std::size_t starts = n - m + 1;  // positions where a match may begin
  std::size_t i = 0;
#if ORV_SEARCH_X86
  const __m128i c1 = _mm_set1_epi8(static_cast<char>(needle[rare1_]));
  const __m128i c2 = _mm_set1_epi8(static_cast<char>(needle[rare2_]));
  const std::uint8_t* q1 = p + rare1_;
  const std::uint8_t* q2 = p + rare2_;
  auto pair = [&](std::size_t at) {  // all ones where both rare bytes agree
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q1 + at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q2 + at));
    return _mm_and_si128(_mm_cmpeq_epi8(a, c1), _mm_cmpeq_epi8(b, c2));
  };
  auto verify = [&](std::size_t at, unsigned mask) {
    for (; mask != 0; mask &= mask - 1)
      if (std::memcmp(p + at + static_cast<std::size_t>(__builtin_ctz(mask)), needle, m) == 0)
        return true;
    return false;
  };
  for (; i + 64 <= starts; i += 64) {
    __m128i h0 = pair(i), h1 = pair(i + 16), h2 = pair(i + 32), h3 = pair(i + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3))) == 0) continue;
    for (std::size_t at = i; at < i + 64; at += 16)
      if (verify(at, static_cast<unsigned>(_mm_movemask_epi8(pair(at))))) return true;
  }
  for (; i + 16 <= starts; i += 16)
    if (verify(i, static_cast<unsigned>(_mm_movemask_epi8(pair(i))))) return true;
  if (i < starts && starts >= 16)  // the last 16 starts once more, overlapping
    return verify(starts - 16, static_cast<unsigned>(_mm_movemask_epi8(pair(starts - 16))));
#endif
  for (; i < starts; ++i)
    if (p[i + rare1_] == needle[rare1_] && std::memcmp(p + i, needle, m) == 0) return true;
  return false;
}

bool ReferenceTextFound(std::string_view stored, std::string_view text, bool match_case) {
  auto fold = [&](std::string s) {
    if (!match_case)
      for (char& c : s) c = static_cast<char>(FoldAscii(static_cast<std::uint8_t>(c)));
    return s;
  };
  for (char c : text)
    if (c == '\n' || IsDroppedByte(static_cast<std::uint8_t>(c))) return false;
  std::string needle = fold(std::string(text));
  std::string line;
  for (std::size_t i = 0; i <= stored.size(); ++i) {
    bool end = i == stored.size();
    if (end || stored[i] == '\n') {
      // The last line counts when it keeps characters.
      if ((!end || !line.empty()) && fold(line).find(needle) != std::string::npos) return true;
      line.clear();
    } else if (!IsDroppedByte(static_cast<std::uint8_t>(stored[i]))) {
      line += stored[i];
    }
  }
  return false;
}

}  // namespace orv
