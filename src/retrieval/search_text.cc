#include "retrieval/search_text.h"

#include <algorithm>
#include <cstring>

#include "retrieval/view_document.h"
#include "base/text_codec.h"
#include "base/text_compose.h"
#include "base/text_fold.h"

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

// Compacts p[0..n) while it is ASCII: classifies 32 bytes at a time and
// packs each 16 by a shuffle per half, and stops before the first 32 that
// hold a byte from 0x80 up, or fewer than 32 left. Without a branch on
// whether anything is dropped: in text with CR LF line ends that branch
// would be mispredicted at every line. Sets *k and returns the bytes taken.
__attribute__((target("avx2"))) std::size_t CompactAsciiAvx2(const std::uint8_t* p, std::size_t n,
                                                             bool fold, std::uint8_t* out,
                                                             std::size_t* k) {
  std::size_t i = 0, w = *k;
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    if (_mm256_movemask_epi8(x) != 0) break;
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
    w = Pack16(_mm256_castsi256_si128(x), mask & 0xFFFF, out, w);
    w = Pack16(_mm256_extracti128_si256(x, 1), mask >> 16, out, w);
  }
  *k = w;
  return i;
}

// The same sixteen bytes at a time, for processors without AVX2: bytes as
// they stand when none is dropped.
std::size_t CompactAsciiSse(const std::uint8_t* p, std::size_t n, bool fold, std::uint8_t* out,
                            std::size_t* k) {
  std::size_t i = 0, w = *k;
  for (; i + 16 <= n; i += 16) {
    __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(raw) != 0) break;
    Lanes l = Classify(p + i, fold);
    if (l.drop == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), l.bytes);
      w += 16;
      continue;
    }
    w = Pack16(l.bytes, l.drop, out, w);
  }
  *k = w;
  return i;
}
#endif

}  // namespace

void UseAvx2ForTesting(bool on) {
#if ORV_SEARCH_X86
  use_avx2 = on && __builtin_cpu_supports("avx2");
#endif
}

namespace {

// Writes c as UTF-8 at out; returns its length.
inline std::size_t PutUtf8(char32_t c, std::uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
  out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

// Compacting writes at most this many bytes per byte taken: a
// Windows-1252 byte can become a three-byte character.
constexpr std::size_t kMaxGrowth = 3;
// Blocks shorter than this are always compacted: passing over them saves
// little.
constexpr std::size_t kMinPassOver = 4096;

}  // namespace

TextMatcher::TextMatcher(std::string_view text, bool match_case) : match_case_(match_case) {
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<std::uint8_t>(c);
    fold_[c] = match_case ? b : FoldAscii(b);
  }
  const std::string composed = ComposedText(DecodedText(text));
  const auto* p = reinterpret_cast<const std::uint8_t*>(composed.data());
  needle_.reserve(composed.size());
  for (std::size_t i = 0; i < composed.size();) {
    char32_t c;
    i += DecodeChar(p + i, composed.size() - i, true, &c);
    if (c == '\n' || (c < 0x80 && IsDroppedByte(static_cast<std::uint8_t>(c)))) possible_ = false;
    if (!match_case) c = FoldCase(c);
    AppendUtf8(c, needle_);
  }
  auto score = [&](std::size_t i) {
    return Commonness(static_cast<std::uint8_t>(needle_[i]), match_case_);
  };
  for (std::size_t i = 1; i < needle_.size(); ++i)
    if (score(i) < score(rare1_)) rare1_ = i;
  rare2_ = rare1_;
  for (std::size_t i = 0; i < needle_.size(); ++i)
    if (i != rare1_ && (rare2_ == rare1_ || score(i) < score(rare2_))) rare2_ = i;
  // The pass-over byte: the needle's rarest ASCII character that only
  // ASCII bytes stand for. Composed, the Kelvin sign, U+1FEF and the Greek
  // question mark become K, ` and ;, and folded, the long s becomes s, so
  // those are left out.
  int best = 1 << 30;
  for (char ch : needle_) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c >= 0x80 || c == '`' || c == ';' || c == (match_case ? 'K' : 'k') ||
        (!match_case && c == 's'))
      continue;
    if (Commonness(c, match_case) < best) {
      best = Commonness(c, match_case);
      skip1_ = c;
    }
  }
  skip2_ = skip1_;
  if (!match_case && skip1_ >= 'a' && skip1_ <= 'z')
    skip2_ = static_cast<std::uint8_t>(skip1_ - ('a' - 'A'));
}

void TextMatcher::Reset() {
  carry_ = 0;
  pending_size_ = 0;
  found_ = false;
  kept_.clear();
}

namespace {

// Bytes kept back at the end of a block compacted as it stands: its last
// character is among them.
constexpr std::size_t kHeldBack = 4;

}  // namespace

bool TextMatcher::Feed(ConstBytes block) {
  if (found_ || !possible_ || block.empty()) return found_;
  const std::uint8_t* p = block.data();
  std::size_t n = block.size();
  if (needle_.empty()) {
    found_ = pending_size_ > 0 ||
             std::any_of(p, p + n, [](std::uint8_t c) { return !IsDroppedByte(c); });
    return found_;
  }
  if (!kept_.empty()) return FeedComposing(p, n, false);
  unsettled_ = false;
  if (PassOver(p, n)) return false;
  if (unsettled_) return FeedComposing(p, n, false);
  // Room for the carry, the pending bytes, the block grown as far as it
  // can, and the whole last store of a vector pack.
  const std::size_t room = carry_ + kMaxGrowth * (n + sizeof pending_) + 32;
  if (compacted_.size() < room) compacted_.resize(room);
  std::uint8_t* out = compacted_.data() + carry_;
  std::size_t fresh = 0;
  std::size_t skip = 0;
  std::uint8_t joined[sizeof pending_ + 16];
  std::size_t joined_size = 0;
  if (pending_size_ > 0) {
    // The pending bytes and the first bytes of this block, decoded until
    // the pending bytes are used up (a short block: all of it, less what
    // is kept back).
    const std::size_t extra = std::min<std::size_t>(n, 16);
    std::memcpy(joined, pending_, pending_size_);
    std::memcpy(joined + pending_size_, p, extra);
    joined_size = pending_size_ + extra;
    const bool whole = extra == n;
    std::size_t used = 0;
    fresh = Compact(joined, joined_size - (whole ? std::min(joined_size, kHeldBack) : 0), false,
                    out, &used);
    if (!unsettled_ && whole) HeldBackUnsettled(joined + used, joined_size - used);
    if (unsettled_) return FeedComposing(p, n, false);
    if (whole) {
      pending_size_ = joined_size - used;
      std::memcpy(pending_, joined + used, pending_size_);
      return Search(fresh);
    }
    skip = used - pending_size_;
  }
  std::size_t used = 0;
  const std::size_t rest = n - skip;
  fresh += Compact(p + skip, rest - std::min(rest, kHeldBack), false, out + fresh, &used);
  if (!unsettled_) HeldBackUnsettled(p + skip + used, rest - used);
  if (unsettled_) {
    // Not compacted after all: composed from the bytes as they were.
    if (joined_size > 0) {
      pending_size_ = joined_size - std::min<std::size_t>(n, 16);
      std::memcpy(pending_, joined, pending_size_);
    }
    return FeedComposing(p, n, false);
  }
  pending_size_ = rest - used;
  std::memcpy(pending_, p + skip + used, pending_size_);
  return Search(fresh);
}

void TextMatcher::HeldBackUnsettled(const std::uint8_t* p, std::size_t n) const {
  std::uint8_t scratch[kMaxGrowth * sizeof pending_ + 32];
  std::size_t used = 0;
  Compact(p, n, false, scratch, &used);
}

bool TextMatcher::FeedComposing(const std::uint8_t* p, std::size_t n, bool at_end) {
  joined_.assign(pending_, pending_ + pending_size_);
  joined_.insert(joined_.end(), p, p + n);
  pending_size_ = 0;
  std::size_t i = 0;
  while (i < joined_.size()) {
    char32_t c;
    const std::size_t len = DecodeChar(joined_.data() + i, joined_.size() - i, at_end, &c);
    if (len == 0) break;  // cut short: completed by the next block
    kept_ += c;
    i += len;
  }
  pending_size_ = joined_.size() - i;
  std::memcpy(pending_, joined_.data() + i, pending_size_);
  std::size_t last = kept_.size();
  if (!at_end) {
    while (last > 0 && !BeginsComposition(kept_[last - 1])) --last;
    if (last > 0) --last;
  }
  std::u32string composed;
  AppendComposed(std::u32string_view(kept_).substr(0, last), &composed);
  kept_.erase(0, last);
  // What is kept back goes back to the pending bytes when it is one
  // character that stays composed: the next block is then compacted as it
  // stands, unless it needs composing itself.
  if (kept_.size() == 1 && StaysComposed(kept_[0])) {
    std::uint8_t bytes[4];
    const std::size_t len = PutUtf8(kept_[0], bytes);
    std::memmove(pending_ + len, pending_, pending_size_);
    std::memcpy(pending_, bytes, len);
    pending_size_ += len;
    kept_.clear();
  }
  const std::size_t room = carry_ + 4 * composed.size() + 32;
  if (compacted_.size() < room) compacted_.resize(room);
  std::uint8_t* out = compacted_.data() + carry_;
  std::size_t fresh = 0;
  for (char32_t c : composed) {
    if (c < 0x80 && IsDroppedByte(static_cast<std::uint8_t>(c))) continue;
    fresh += PutUtf8(match_case_ ? c : FoldCase(c), out + fresh);
  }
  return Search(fresh);
}

bool TextMatcher::Finish() {
  if (found_ || !possible_ || needle_.empty()) return found_;
  if (pending_size_ == 0 && kept_.empty()) return found_;
  if (!kept_.empty()) return FeedComposing(nullptr, 0, true);
  const std::size_t room = carry_ + kMaxGrowth * pending_size_ + 32;
  if (compacted_.size() < room) compacted_.resize(room);
  std::size_t used = 0;
  unsettled_ = false;
  std::size_t fresh = Compact(pending_, pending_size_, true, compacted_.data() + carry_, &used);
  if (unsettled_) return FeedComposing(nullptr, 0, true);
  pending_size_ = 0;
  return Search(fresh);
}

bool TextMatcher::Search(std::size_t fresh) {
  const std::size_t total = carry_ + fresh;
  found_ = FindIn(compacted_.data(), total);
  carry_ = std::min(total, needle_.size() - 1);
  std::memmove(compacted_.data(), compacted_.data() + total - carry_, carry_);
  return found_;
}

// A block holds the needle only where the needle's pass-over byte (in
// either case) occurs in it or in the carry: an ASCII byte always stands
// for its own character, and no other character folds onto that one. When
// it occurs in neither, the block is passed over, and only its tail is
// compacted, for the next carry: from an ASCII byte near its end, where
// decoding from the block's start would also have arrived.
bool TextMatcher::PassOver(const std::uint8_t* p, std::size_t n) {
  if (skip1_ == 0 || n < kMinPassOver) return false;
  const std::size_t want = needle_.size() - 1;
  const std::size_t tail = kMaxGrowth * want + 64;
  if (tail >= n / 2) return false;
  if (carry_ > 0 && std::memchr(compacted_.data(), skip1_, carry_) != nullptr) return false;
  for (std::size_t i = 0; i < pending_size_; ++i)  // kept back from the last block
    if (pending_[i] == skip1_ || pending_[i] == skip2_) return false;
  if (std::memchr(p, skip1_, n) != nullptr) return false;
  if (skip2_ != skip1_ && std::memchr(p, skip2_, n) != nullptr) return false;
  std::size_t from = n - tail;
  while (from < n && p[from] >= 0x80) ++from;
  if (tail_.size() < kMaxGrowth * tail + 32) tail_.resize(kMaxGrowth * tail + 32);
  std::size_t used = 0;
  const std::size_t k =
      Compact(p + from, n - from - std::min(n - from, kHeldBack), false, tail_.data(), &used);
  if (!unsettled_) HeldBackUnsettled(p + from + used, n - from - used);
  if (unsettled_) return false;
  if (k < want) return false;  // mostly dropped bytes: the block is compacted whole
  if (compacted_.size() < want + 32) compacted_.resize(want + 32);
  std::memcpy(compacted_.data(), tail_.data() + k - want, want);
  carry_ = want;
  pending_size_ = n - from - used;
  std::memcpy(pending_, p + from + used, pending_size_);
  return true;
}

// Writes the kept characters of p[0..n), decoded and folded, to out as
// UTF-8; returns their bytes. May write up to 32 bytes past them.
std::size_t TextMatcher::Compact(const std::uint8_t* p, std::size_t n, bool at_end,
                                 std::uint8_t* out, std::size_t* used) const {
  std::size_t k = 0, i = 0;
  while (i < n) {
#if ORV_SEARCH_X86
    i += use_avx2 ? CompactAsciiAvx2(p + i, n - i, !match_case_, out, &k)
                  : CompactAsciiSse(p + i, n - i, !match_case_, out, &k);
#endif
    // One by one up to the next 32-byte boundary (or the end): a run with
    // other characters, or the last few bytes.
    const std::size_t stop = std::min(n, i + 32);
    while (i < stop) {
      const std::uint8_t b = p[i];
      if (b < 0x80) {
        out[k] = fold_[b];
        k += IsDroppedByte(b) ? 0 : 1;
        ++i;
        continue;
      }
      char32_t c;
      const std::size_t len = DecodeChar(p + i, n - i, at_end, &c);
      if (len == 0) {
        *used = i;
        return k;
      }
      if (c >= 0x300 && !StaysComposed(c)) {
        unsettled_ = true;  // the caller composes the block instead
        *used = i;
        return k;
      }
      k += PutUtf8(match_case_ ? c : FoldCase(c), out + k);
      i += len;
    }
  }
  *used = i;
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
  auto decoded = [](std::string_view bytes) {
    TextDecoder decoder;
    std::u32string out;
    decoder.Decode(ConstBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                   &out);
    decoder.Finish(&out);
    return out;
  };
  auto fold = [&](std::u32string s) {
    if (!match_case)
      for (char32_t& c : s) c = FoldCase(c);
    return s;
  };
  auto dropped = [](char32_t c) { return c < 0x80 && IsDroppedByte(static_cast<std::uint8_t>(c)); };
  auto composed = [](const std::u32string& s) {
    std::u32string out;
    AppendComposed(s, &out);
    return out;
  };
  const std::u32string needle = fold(composed(decoded(text)));
  for (char32_t c : needle)
    if (c == '\n' || dropped(c)) return false;
  const std::u32string chars = composed(decoded(stored));
  std::u32string line;
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    bool end = i == chars.size();
    if (end || chars[i] == '\n') {
      // The last line counts when it keeps characters.
      if ((!end || !line.empty()) && fold(line).find(needle) != std::u32string::npos) return true;
      line.clear();
    } else if (!dropped(chars[i])) {
      line += chars[i];
    }
  }
  return false;
}

}  // namespace orv
