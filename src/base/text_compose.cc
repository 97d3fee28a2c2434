/*
 * Brings text to NFC. The text is split into units, a character that begins composition with those
 * that join it, and a unit that may change is decomposed, put in canonical order and composed
 * again. Table lookups are binary searches, so the tables must stay sorted; Hangul is computed.
 * ComposingStream does the same for text in pieces: Add holds the last unit in kept_, since the
 * next piece may add to it, and Finish must be called to write it out.
 */
#include "base/text_compose.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/text_codec.h"
#include "base/text_fold.h"

namespace orv {

namespace {

// Holds the full decomposition, so one lookup is enough; the generator fails if a character needs
// more than four.
struct Decomposition {
  char32_t from;
  char32_t to[4];  // ended by 0 when shorter
};
struct CombiningClass {
  char32_t c;
  std::uint8_t ccc;
};
struct Composition {
  char32_t first, second, composite;
};
// Both ends belong to the range.
struct CharRange {
  char32_t from, to;
};
// Written from ICU by make_compose_table, each in order.
#include "compositions.inc"

// Syllables are numbered by lead, vowel and tail: 19 * 21 * 28 = 11172. kTBase lies one before the
// first tail, so tail index 0 means none.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kSCount = 11172;

int ClassOf(char32_t c) {
  if (c < 0x300) return 0;
  const auto* end = std::end(kCombiningClasses);
  const auto* at = std::lower_bound(std::begin(kCombiningClasses), end, c,
                                    [](const CombiningClass& e, char32_t v) { return e.c < v; });
  return at != end && at->c == c ? at->ccc : 0;
}

void Decompose(char32_t c, std::u32string* out) {
  if (c >= kSBase && c < kSBase + kSCount) {
    // U+D55C gives s = 10588: lead 18, vowel 0, tail 4, so U+1112, U+1161, U+11AB.
    const char32_t s = c - kSBase;
    *out += kLBase + s / (kVCount * kTCount);
    *out += kVBase + (s % (kVCount * kTCount)) / kTCount;
    if (s % kTCount != 0) *out += kTBase + s % kTCount;
    return;
  }
  if (c >= 0xC0) {
    const auto* end = std::end(kDecompositions);
    const auto* at = std::lower_bound(std::begin(kDecompositions), end, c,
                                      [](const Decomposition& e, char32_t v) { return e.from < v; });
    if (at != end && at->from == c) {
      for (char32_t d : at->to)
        if (d != 0) *out += d;
      return;
    }
  }
  *out += c;
}

// The primary composite of a and b, or 0.
char32_t Compose(char32_t a, char32_t b) {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  // Only a syllable without a tail can take one: U+D558 and U+11AB give U+D55C.
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase &&
      b < kTBase + kTCount)
    return a + (b - kTBase);
  const auto* end = std::end(kCompositions);
  const auto* at = std::lower_bound(std::begin(kCompositions), end, std::pair{a, b},
                                    [](const Composition& e, std::pair<char32_t, char32_t> v) {
                                      return e.first != v.first ? e.first < v.first
                                                                : e.second < v.second;
                                    });
  return at != end && at->first == a && at->second == b ? at->composite : 0;
}

// One unit: a character that begins composition and those that join it.
void ComposeUnit(std::u32string_view unit, std::u32string* out) {
  std::u32string d;
  for (char32_t c : unit) Decompose(c, &d);
  // Canonical order: each run of marks sorted by class, stably.
  for (std::size_t i = 0; i < d.size();) {
    // Characters of class 0 stay in place, and no mark moves across them.
    if (ClassOf(d[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < d.size() && ClassOf(d[end]) != 0) ++end;
    // Marks of equal class must keep their order, as it carries meaning. U+0301 (230) before
    // U+0323 (220) changes places with it.
    if (end - i > 1)
      std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i),
                       d.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char32_t a, char32_t b) { return ClassOf(a) < ClassOf(b); });
    i = end;
  }
  const std::size_t base = out->size();
  // Index in *out of the character that later ones may compose with; an index stays good when the
  // string grows.
  std::size_t starter = base;
  // 256 is above every class, so nothing composes with a mark that opens the unit.
  int last = ClassOf(d[0]) == 0 ? 0 : 256;
  *out += d[0];
  for (std::size_t i = 1; i < d.size(); ++i) {
    const char32_t c = d[i];
    const int cc = ClassOf(c);
    const char32_t composite = Compose((*out)[starter], c);
    // `last` is the class of the last character written, and 0 means c directly follows the
    // starter. An equal or higher class in between blocks c: in a, U+0305, U+0301 both marks are
    // 230, so U+0301 stays separate. A mark that was composed away leaves `last` as it was.
    if (composite != 0 && (last < cc || last == 0)) {
      (*out)[starter] = composite;
      continue;
    }
    if (cc == 0) starter = out->size();
    last = cc;
    *out += c;
  }
}

bool HasDecomposition(char32_t c) {
  if (c < 0xC0) return false;
  if (c >= kSBase && c < kSBase + kSCount) return true;
  const auto* end = std::end(kDecompositions);
  const auto* at = std::lower_bound(std::begin(kDecompositions), end, c,
                                    [](const Decomposition& e, char32_t v) { return e.from < v; });
  return at != end && at->from == c;
}

}  // namespace

bool BeginsComposition(char32_t c) {
  if (c < 0x300) return true;
  const auto* end = std::end(kJoinsBefore);
  // Finds the first range that ends at or after c; c is outside the table when that range starts
  // beyond it.
  const auto* at = std::lower_bound(std::begin(kJoinsBefore), end, c,
                                    [](const CharRange& r, char32_t v) { return r.to < v; });
  return at == end || c < at->from;
}

// Speaks of c by itself: 'e' passes, yet a following U+0301 still changes it.
bool StaysComposed(char32_t c) {
  if (c < 0x300) return true;
  if (!BeginsComposition(c)) return false;
  const auto* end = std::end(kChangedAlone);
  const auto* at = std::lower_bound(std::begin(kChangedAlone), end, c,
                                    [](const CharRange& r, char32_t v) { return r.to < v; });
  return at == end || c < at->from;
}

// Units are not joined across calls, so `in` must end where a unit ends.
void AppendComposed(std::u32string_view in, std::u32string* out) {
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t end = i + 1;
    while (end < in.size() && !BeginsComposition(in[end])) ++end;
    // A lone character without a decomposition is already NFC and skips the costly path.
    if (end == i + 1 && !HasDecomposition(in[i]))
      *out += in[i];
    else
      ComposeUnit(in.substr(i, end - i), out);
    i = end;
  }
}

std::string ComposedText(std::string_view text) {
  // U+0300 begins with byte 0xCC in UTF-8, so text with only lower bytes needs no change.
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return static_cast<std::uint8_t>(c) >= 0xCC; }))
    return std::string(text);
  std::string out;
  ComposingStream stream;
  stream.Add(text, &out);
  stream.Finish(&out);
  return out;
}

void ComposingStream::Add(std::string_view piece, std::string* out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(piece.data());
  std::size_t i = 0;
  // With characters kept, copying bytes straight to *out would put them ahead of those.
  if (kept_.empty()) {
    // The characters before the first from U+0300 are each their own NFC,
    // and none joins the one before it; the last of them is kept back for
    // what may join it.
    std::size_t plain = 0;
    while (plain < piece.size() && p[plain] < 0xCC) ++plain;
    // For "ab" and then U+0301, plain goes from 2 to 1: "a" is written and "b" waits for the mark.
    if (plain > 0) {
      --plain;
      while (plain > 0 && (p[plain] & 0xC0) == 0x80) --plain;
    }
    out->append(piece.substr(0, plain));
    i = plain;
  }
  std::u32string& chars = kept_;
  // All bytes are decoded now and none carried over, so a piece must end at a character boundary.
  while (i < piece.size()) {
    char32_t c;
    i += DecodeChar(p + i, piece.size() - i, true, &c);
    chars += c;
  }
  std::size_t last = chars.size();
  while (last > 0 && !BeginsComposition(chars[last - 1])) --last;
  if (last > 0) --last;  // the last that begins composition: kept back with what follows
  // There is one unfinished unit at most, and it may still grow.
  if (last == 0) return;
  std::u32string composed;
  AppendComposed(std::u32string_view(chars).substr(0, last), &composed);
  for (char32_t c : composed) AppendUtf8(c, *out);
  chars.erase(0, last);
}

// Nothing more can join the kept unit; clearing it leaves the stream ready for another text.
void ComposingStream::Finish(std::string* out) {
  std::u32string composed;
  AppendComposed(kept_, &composed);
  for (char32_t c : composed) AppendUtf8(c, *out);
  kept_.clear();
}

}  // namespace orv
