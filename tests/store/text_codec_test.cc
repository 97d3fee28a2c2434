#include "base/text_codec.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(TextCodecTest, DisplayTextKeepsUtf8AndDecodesWindows1252) {
  EXPECT_EQ(DisplayText("Smith"), "Smith");
  EXPECT_EQ(DisplayText("M\xC3\xBCller"), "M\xC3\xBCller");  // valid UTF-8 stays
  EXPECT_EQ(DisplayText("M\xFCller"), "M\xC3\xBCller");      // 1252 u-umlaut
  EXPECT_EQ(DisplayText("\x80 5"), "\xE2\x82\xAC 5");        // euro sign
  EXPECT_EQ(DisplayText("\xC3"), "\xC3\x83");                // cut sequence: 1252
}

TEST(TextCodecTest, CutAndCountByCharacters) {
  EXPECT_EQ(CharacterCount("M\xC3\xBCller"), 6u);
  EXPECT_EQ(CutUtf8("M\xC3\xBCller", 2), "M");  // never half a character
  EXPECT_EQ(CutUtf8("M\xC3\xBCller", 3), "M\xC3\xBC");
  EXPECT_EQ(CutUtf8("abc", 19), "abc");
}

}  // namespace
}  // namespace orv
