#include "base/text_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

namespace orv {
namespace {

TEST(TextCodecTest, DisplayTextKeepsUtf8AndDecodesWindows1252) {
  EXPECT_EQ(DisplayText("Smith"), "Smith");
  EXPECT_EQ(DisplayText("M\xC3\xBCller"), "M\xC3\xBCller");  // valid UTF-8 stays
  EXPECT_EQ(DisplayText("M\xFCller"), "M\xC3\xBCller");      // 1252 u-umlaut
  EXPECT_EQ(DisplayText("\x80 5"), "\xE2\x82\xAC 5");        // euro sign
  EXPECT_EQ(DisplayText("\xC3"), "\xC3\x83");                // cut sequence: 1252
}

// The word-at-a-time check agrees with the plain one on random mixes of
// ASCII runs, valid sequences of every length, stray and cut bytes, at
// every alignment.
TEST(TextCodecTest, Utf8CheckAgreesWithThePlainOne) {
  const std::string_view pieces[] = {"plain ascii text", "a", "\xC3\xBC", "\xE2\x82\xAC",
                                     "\xF0\x9F\x99\x82", "\xED\xA0\x80", "\xC3", "\xE2\x82",
                                     "\x80", "\xFF", "\xC0\xAF", std::string_view("\0", 1)};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int n = static_cast<int>(random() % 12); n > 0; --n)
      bytes += pieces[random() % std::size(pieces)];
    for (std::size_t from = 0; from < std::min<std::size_t>(bytes.size(), 9); ++from) {
      const std::string_view view = std::string_view(bytes).substr(from);
      ASSERT_EQ(IsValidUtf8(view), IsValidUtf8Plain(view)) << testing::PrintToString(bytes);
    }
  }
}

TEST(TextCodecTest, CutAndCountByCharacters) {
  EXPECT_EQ(CharacterCount("M\xC3\xBCller"), 6u);
  EXPECT_EQ(CutUtf8("M\xC3\xBCller", 2), "M");  // never half a character
  EXPECT_EQ(CutUtf8("M\xC3\xBCller", 3), "M\xC3\xBC");
  EXPECT_EQ(CutUtf8("abc", 19), "abc");
}

// A UTF-16 surrogate (U+D800-U+DFFF) written as UTF-8 is no character:
// its bytes are Windows-1252 text. The code points next to them are.
TEST(TextCodecTest, SurrogatesAreNotUtf8) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"\xED\x9F\xBF", true},   // U+D7FF
      {"\xED\xA0\x80", false},  // U+D800
      {"\xED\xAF\xBF", false},
      {"\xED\xB0\x80", false},
      {"\xED\xBF\xBF", false},              // U+DFFF
      {"\xEE\x80\x80", true},               // U+E000
      {"\xED\xA0\xBD\xED\xB8\x80", false},  // a pair, as CESU-8 writes it
  };
  for (const Case& c : cases) {
    const std::string_view bytes(c.bytes);
    EXPECT_EQ(IsValidUtf8(bytes), c.valid) << bytes;
    char32_t ch = 0;
    EXPECT_EQ(Utf8Sequence(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &ch),
              c.valid ? 3 : -1)
        << bytes;
    EXPECT_EQ(DisplayText(bytes) == bytes, c.valid) << bytes;
  }
}

// A cut never splits a character of any length: two, three or four bytes,
// cut at each byte inside it.
TEST(TextCodecTest, CutsKeepWholeCharactersOfEveryLength) {
  struct Case {
    const char* character;
  } cases[] = {{"\xC3\xBC"}, {"\xE2\x82\xAC"}, {"\xF0\x9F\x99\x82"}, {"\xF4\x8F\xBF\xBF"}};
  for (const Case& c : cases) {
    const std::string ch = c.character, text = "ab" + ch + "c";
    for (std::size_t max = 2; max < 2 + ch.size(); ++max) {
      EXPECT_EQ(CutUtf8(text, max), "ab") << ch << " " << max;
      EXPECT_EQ(CharacterCut(text, max), 2u) << ch << " " << max;
      EXPECT_EQ(Utf8BoundaryAtOrBefore(text, max), 2u) << ch << " " << max;
    }
    EXPECT_EQ(CutUtf8(text, 2 + ch.size()), "ab" + ch);
    EXPECT_EQ(CharacterCut(text, 2 + ch.size()), 2 + ch.size());
    EXPECT_EQ(CharacterCount(text), 4u);
  }
}

}  // namespace
}  // namespace orv
