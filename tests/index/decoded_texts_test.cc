// The checksum that tells a kept decoded text from a damaged one, and what
// else a kept text is keyed by.
#include "index/decoded_texts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reader/recognition.h"

namespace orv::index {
namespace {

// The vector steps give the plain reference's value at every length (the
// whole steps and the last, partial one), and one changed bit, anywhere,
// changes it.
TEST(TextChecksumTest, EqualsTheReferenceAndTellsEveryChangedBit) {
  std::mt19937 rng(7);
  for (std::size_t n = 0; n <= 300; ++n) {
    std::string text(n, '\0');
    for (char& c : text) c = static_cast<char>(rng());
    const std::uint64_t sum = TextChecksum(text);
    ASSERT_EQ(sum, ReferenceTextChecksum(text)) << n;
    if (n == 0) continue;
    std::string changed = text;
    const std::size_t at = rng() % n;
    changed[at] = static_cast<char>(changed[at] ^ (1 << (rng() % 8)));
    EXPECT_NE(TextChecksum(changed), sum) << n << " at " << at;
    EXPECT_NE(TextChecksum(text + '\0'), sum) << n;  // a zero byte more
  }
}

// A scan's or PDF's reading names the languages it was recognised in; a
// mail's depends on nothing but its bytes.
TEST(DecodedTextReadingTest, NamesTheLanguagesOfTheKindsThatMayRecognise) {
  ASSERT_TRUE(SetRecognitionLanguages("deu"));
  const std::string deu = DecodedTextReading(Kind::kPdf);
  ASSERT_TRUE(SetRecognitionLanguages("eng"));
  EXPECT_NE(DecodedTextReading(Kind::kPdf), deu);
  EXPECT_EQ(DecodedTextReading(Kind::kImage), DecodedTextReading(Kind::kPdf));
  EXPECT_EQ(DecodedTextReading(Kind::kMail), "");
  EXPECT_TRUE(SetRecognitionLanguages(""));
}

}  // namespace
}  // namespace orv::index
