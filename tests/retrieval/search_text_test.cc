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
  return matcher.Feed(ConstBytes(p + from, doc.size() - from));
}

class TextMatcherTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseAvx2ForTesting(GetParam()); }
  void TearDown() override { UseAvx2ForTesting(true); }
};
INSTANTIATE_TEST_SUITE_P(Avx2AndBaseline, TextMatcherTest, ::testing::Bool());

TEST_P(TextMatcherTest, AgreesWithTheReferenceInAnyBlocks) {
  // Few distinct bytes so that matches, near misses, folded letters,
  // dropped bytes inside and beside lines and high bytes all occur often.
  const std::string doc_bytes = std::string("aAbB \t\r\n\xE9\x7F", 10) + std::string(1, '\0');
  const std::string text_bytes = "aAbB \xE9";
  std::mt19937 rng(7);
  auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
  for (int round = 0; round < 4000; ++round) {
    std::size_t length = round % 4 == 0 ? rng() % 3000 : rng() % 80;
    std::string doc;
    for (std::size_t i = 0; i < length; ++i) doc += pick(doc_bytes);
    std::string text;
    for (std::size_t i = 0, n = rng() % 6; i < n; ++i) text += pick(text_bytes);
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

}  // namespace
}  // namespace orv
