// The text scan against a plain line-by-line reading of the same rules, on
// generated documents fed in blocks of every size.
#include "retrieval/search_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orv {
namespace {

bool FoundInBlocks(const std::string& doc, const std::string& text, bool match_case,
                   const std::vector<std::size_t>& cuts) {
  TextMatcher matcher(text, match_case);
  matcher.Reset();
  auto* p = reinterpret_cast<const std::uint8_t*>(doc.data());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (matcher.Feed(ConstBytes(p + from, cut - from))) return true;
    from = cut;
  }
  return matcher.Feed(ConstBytes(p + from, doc.size() - from)) || matcher.Finish();
}

class TextMatcherTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseAvx2ForTesting(GetParam()); }
  void TearDown() override { UseAvx2ForTesting(true); }
};
INSTANTIATE_TEST_SUITE_P(Avx2AndBaseline, TextMatcherTest, ::testing::Bool());

TEST_P(TextMatcherTest, AgreesWithTheReferenceInAnyBlocks) {
  // Few distinct pieces so that matches, near misses, folded letters,
  // dropped bytes inside and beside lines, UTF-8 and Windows-1252 letters,
  // characters that fold onto ASCII (the Kelvin sign, the long s), broken
  // and cut sequences all occur often.
  const std::vector<std::string> doc_pieces = {"a",
                                               "A",
                                               "k",
                                               "K",
                                               "s",
                                               "S",
                                               " ",
                                               "\t",
                                               "\r",
                                               "\n",
                                               std::string(1, '\0'),
                                               "\x7F",
                                               "\xE9",
                                               "\xC9",
                                               "\xC3\xA9",
                                               "\xC3\x89",
                                               "\xE2\x84\xAA",
                                               "\xC5\xBF",
                                               "\xC3",
                                               "\x80",
                                               "\xE2\x84",
                                               "\xE1\xBA\x9E",
                                               "\xC3\x9F",
                                               "\xDF",
                                               // marks that compose, in and out of order
                                               "e",
                                               "\xCC\x81",
                                               "\xCC\xA7",
                                               "\xCD\x85",
                                               "\xE3\x81\x8B",
                                               "\xE3\x82\x99",
                                               "\xE2\x84\xAB",
                                               "\xCD\xBE",
                                               "\xCC"};
  const std::vector<std::string> text_pieces = {
      "a", "A", "k", "s", " ", "\xE9", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xE2\x84\xAA",
      "e", "\xCC\x81", "\xE3\x81\x8C", "\xCC\xA7", ";", "\xC3\xA5"};
  std::mt19937 rng(7);
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  for (int round = 0; round < 4000; ++round) {
    std::size_t length = round % 4 == 0 ? rng() % 6000 : rng() % 80;
    std::string doc;
    // Long ASCII runs too, so that the vector path meets the others.
    for (std::size_t i = 0; i < length; ++i)
      doc += (round % 8 == 0 && rng() % 4 != 0) ? std::string(40, 'a') : pick(doc_pieces);
    std::string text;
    for (std::size_t i = 0, n = rng() % 6; i < n; ++i) text += pick(text_pieces);
    if (round % 50 == 0) text += '\t';
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; doc.size() > 1;) {
      at += 1 + rng() % (round % 3 == 0 ? 5 : 700);
      if (at >= doc.size()) break;
      cuts.push_back(at);
    }
    bool match_case = round % 2 == 1;
    ASSERT_EQ(FoundInBlocks(doc, text, match_case, cuts), ReferenceTextFound(doc, text, match_case))
        << "round " << round << " text '" << text << "' case " << match_case;
  }
}

// Large blocks, most of them without the needle's rarest ASCII letter, so
// that whole blocks are passed over and the needle, when there, lies
// across their edges, after non-ASCII letters and cut sequences.
TEST_P(TextMatcherTest, PassingOverBlocksAgreesWithTheReference) {
  const std::vector<std::string> filler = {"x",          "y",          " ",
                                           "\t",         "\r\n",       "\xC3\xA9",
                                           "\xE9",       "\xE2\x84\xAA", "\xC3",
                                           "\xE6\x97\xA5", "Q",          "e\xCC\x81"};
  const std::vector<std::string> needles = {"qu\xC3\xA9", "x q", "Q\xC3\x89X", "\xE9q",
                                            "y\xE6\x97\xA5q", "K\xC3\xA9Q", "Que\xCC\x81"};
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string doc;
    while (doc.size() < 40000) {
      const std::string& piece = filler[rng() % filler.size()];
      if (piece == "Q" && rng() % 50 != 0) continue;  // rare
      doc += piece;
    }
    const std::string& text = needles[rng() % needles.size()];
    if (round % 3 == 0) doc.insert(8192 - rng() % 8, text);  // across a block's edge
    std::vector<std::size_t> cuts;
    for (std::size_t at = 8192; at < doc.size(); at += 8192) cuts.push_back(at);
    bool match_case = round % 2 == 1;
    ASSERT_EQ(FoundInBlocks(doc, text, match_case, cuts), ReferenceTextFound(doc, text, match_case))
        << "round " << round << " text '" << text << "' case " << match_case;
  }
}

TEST_P(TextMatcherTest, FindsTextInLongLinesAndAcrossBlocks) {
  std::string line(100000, 'x');
  line.replace(70000, 6, "Needle");
  std::string doc = "first\r\n" + line + "\r\nlast";
  for (std::size_t cut : {70001, 70003, 70005, 69000, 80000}) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(FoundInBlocks(doc, "needle", false, {cut}));
    EXPECT_FALSE(FoundInBlocks(doc, "needle", true, {cut}));
    EXPECT_TRUE(FoundInBlocks(doc, "Needle", true, {cut}));
    EXPECT_TRUE(FoundInBlocks(doc, "xneedlex", false, {cut}));
  }
  // A tab inside the word, and CR LF around it, in blocks that cut it.
  std::string tabbed = std::string(5000, 'y') + "Nee\tdle" + std::string(5000, 'y') + "\r\n";
  for (std::size_t cut : {std::size_t{1}, std::size_t{5003}, std::size_t{5004}, tabbed.size() - 1})
    EXPECT_TRUE(FoundInBlocks(tabbed, "needle", false, {cut})) << cut;
  EXPECT_FALSE(FoundInBlocks("nee\ndle", "needle", false, {}));
}

TEST_P(TextMatcherTest, ComparesLettersDecodedAndFolded) {
  struct Case {
    const char* doc;
    const char* text;
    bool match_case;
    bool found;
  } cases[] = {
      {"Herr M\xfcller", "m\xc3\xbcller", false, true},  // Windows-1252 found by UTF-8
      {"Herr M\xc3\xbcller", "M\xfcLLER", false, true},  // and the other way
      {"Herr M\xfcller", "M\xc3\xbcller", true, true},   // the same letters, same case
      {"Herr M\xfcller", "M\xc3\x9cller", true, false},  // Ü is not ü with case
      {"\xc3\x9c"
       "bersetzung",
       "\xc3\xbc"
       "bersetzung",
       false, true},
      {"Stra\xc3\x9f"
       "e",
       "strasse", false, false},  // ß stays ß
      {"\xe2\x84\xaa"
       "elvin",
       "kelvin", false, true},  // the Kelvin sign folds to k
      {"\xe2\x84\xaa"
       "elvin",
       "kelvin", true, false},
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       "GR\xc3\x9c\xc3\x9f"
       "E",
       false, true},
      {"\xce\xa3\xce\x95\xce\x9b", "\xcf\x83\xce\xb5\xce\xbb", false, true},  // Greek
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.doc) + " / " + c.text);
    std::string doc = std::string(5000, ' ') + c.doc + "\r\n";
    EXPECT_EQ(FoundInBlocks(doc, c.text, c.match_case, {}), c.found);
    EXPECT_EQ(FoundInBlocks(doc, c.text, c.match_case, {5002, 5003}), c.found);
  }
}

}  // namespace
}  // namespace orv
