// Writes the table of Unicode's simple case folding (every character that
// folds to another) as C++, from ICU, when the program is built: the
// programs then fold without loading ICU at each start.
#include <unicode/uchar.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Made by make_fold_table from ICU %s: do not edit.\n", U_ICU_VERSION);
  std::fprintf(out, "constexpr CaseFold kCaseFolds[] = {\n");
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (f != c)
      std::fprintf(out, "    {0x%04X, 0x%04X},\n", static_cast<unsigned>(c),
                   static_cast<unsigned>(f));
  }
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
