// Writes the tables canonical composition (NFC) needs as C++, from ICU,
// when the program is built: every character's canonical decomposition,
// the combining classes, the pairs that compose to a primary composite,
// the characters that may join the one before them and those that NFC
// changes even alone. Hangul syllables
// are left out: they are composed by arithmetic.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

bool Hangul(UChar32 c) { return c >= 0xAC00 && c <= 0xD7A3; }
bool Surrogate(UChar32 c) { return c >= 0xD800 && c <= 0xDFFF; }

std::vector<UChar32> CodePoints(const icu::UnicodeString& s) {
  std::vector<UChar32> out;
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out.push_back(s.char32At(i));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return 1;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Made by make_compose_table from ICU %s: do not edit.\n", U_ICU_VERSION);

  std::fprintf(out, "constexpr Decomposition kDecompositions[] = {\n");
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    icu::UnicodeString d;
    if (Surrogate(c) || Hangul(c) || !nfc->getDecomposition(c, d)) continue;
    std::vector<UChar32> cps = CodePoints(d);
    if (cps.size() > 4) return 1;
    std::fprintf(out, "    {0x%04X, {", static_cast<unsigned>(c));
    for (std::size_t i = 0; i < 4; ++i)
      std::fprintf(out, "%s0x%04X", i ? ", " : "", i < cps.size() ? static_cast<unsigned>(cps[i]) : 0u);
    std::fprintf(out, "}},\n");
  }
  std::fprintf(out, "};\n");

  std::fprintf(out, "constexpr CombiningClass kCombiningClasses[] = {\n");
  for (UChar32 c = 0; c <= 0x10FFFF; ++c)
    if (!Surrogate(c) && nfc->getCombiningClass(c) != 0)
      std::fprintf(out, "    {0x%04X, %u},\n", static_cast<unsigned>(c),
                   static_cast<unsigned>(nfc->getCombiningClass(c)));
  std::fprintf(out, "};\n");

  std::vector<std::tuple<UChar32, UChar32, UChar32>> pairs;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    icu::UnicodeString raw;
    if (Surrogate(c) || Hangul(c) || !nfc->getRawDecomposition(c, raw)) continue;
    std::vector<UChar32> cps = CodePoints(raw);
    if (cps.size() == 2 && nfc->composePair(cps[0], cps[1]) == c)
      pairs.emplace_back(cps[0], cps[1], c);
  }
  std::sort(pairs.begin(), pairs.end());
  std::fprintf(out, "constexpr Composition kCompositions[] = {\n");
  for (auto [a, b, c] : pairs)
    std::fprintf(out, "    {0x%04X, 0x%04X, 0x%04X},\n", static_cast<unsigned>(a),
                 static_cast<unsigned>(b), static_cast<unsigned>(c));
  std::fprintf(out, "};\n");

  for (UChar32 c = 0; c < 0x300; ++c)
    if (!nfc->isNormalized(icu::UnicodeString(c), status)) return 1;
  // Below U+0300 every character begins a new unit of composition; the
  // code relies on it.
  std::fprintf(out, "constexpr CharRange kJoinsBefore[] = {\n");
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (Surrogate(c) || nfc->hasBoundaryBefore(c)) continue;
    if (c < 0x300) return 1;
    UChar32 end = c;
    while (end < 0x10FFFF && !Surrogate(end + 1) && !nfc->hasBoundaryBefore(end + 1)) ++end;
    std::fprintf(out, "    {0x%04X, 0x%04X},\n", static_cast<unsigned>(c), static_cast<unsigned>(end));
    c = end;
  }
  std::fprintf(out, "};\n");
  std::fprintf(out, "constexpr CharRange kChangedAlone[] = {\n");
  for (UChar32 c = 0x300; c <= 0x10FFFF; ++c) {
    if (Surrogate(c) || nfc->isNormalized(icu::UnicodeString(c), status)) continue;
    UChar32 end = c;
    while (end < 0x10FFFF && !Surrogate(end + 1) &&
           !nfc->isNormalized(icu::UnicodeString(end + 1), status))
      ++end;
    std::fprintf(out, "    {0x%04X, 0x%04X},\n", static_cast<unsigned>(c), static_cast<unsigned>(end));
    c = end;
  }
  std::fprintf(out, "};\n");
  if (U_FAILURE(status)) return 1;
  return std::fclose(out) == 0 ? 0 : 1;
}
