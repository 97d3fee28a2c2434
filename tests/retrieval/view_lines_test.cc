#include "retrieval/view_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orv {
namespace {

std::u32string U32(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

std::vector<std::string> Lines(const ViewLines& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(lines[i]);
  return out;
}

std::vector<std::string> Break(std::string_view text, int limit, const LineMeasure& measure,
                               double width) {
  return Lines(BreakText(U32(text), {limit, width}, measure));
}

struct BreakCase {
  const char* name;
  const char* text;
  std::vector<std::string> lines;
};

// Lines of at most 20 characters, each character one unit wide.
TEST(LineBreakerTest, BreaksByCharacterCount) {
  const BreakCase cases[] = {
      {"CrLfLineEnds", "Dear Sir,\r\nThank you.\r\n", {"Dear Sir,", "Thank you."}},
      {"BlankLinesDoNotShow", "one\r\n\r\ntwo\n\n\nthree", {"one", "two", "three"}},
      {"LastLineWithoutLf", "first\nlast", {"first", "last"}},
      {"EmptyText", "", {}},
      {"OnlyLineEnds", "\r\n\r\n\n", {}},
      // The CR arrives when the line is full: its last word goes to a line of its own.
      {"FullLineThenCrLf", "aaaa bbbb cccc ddddd\r\nnext", {"aaaa bbbb cccc", "ddddd", "next"}},
      {"FullLineThenLf", "aaaa bbbb cccc ddddd\nnext", {"aaaa bbbb cccc ddddd", "next"}},
      {"FullLineThenCrAtEnd", "aaaa bbbb cccc ddddd\r", {"aaaa bbbb cccc", "ddddd"}},
      // Paragraphs end with a CR only: they run into one another.
      {"LongParagraph",
       "The quick brown fox jumps over the lazy dog and runs far away.\rNext para.",
       {"The quick brown fox", "jumps over the lazy", "dog and runs far", "away.Next para."}},
      // At most 10 letters move back; the word is cut there and no letter is lost.
      {"ThirtyLetterWord",
       "ab ABCDEFGHIJKLMNOPQRSTUVWXYZabcd end",
       {"ab ABCDEFG", "HIJKLMNOPQ", "RSTUVWXYZabcd end"}},
      {"TabIsOneCharacter", "col1\tcol2\r\n", {"col1\tcol2"}},
      {"BreakAtTab", "aaaaaaaaaaaaaaa\tbbbb cc", {"aaaaaaaaaaaaaaa", "bbbb cc"}},
      {"ControlBytesDropped",
       "\x01\x1b[2Jab\x7f\x08"
       "c\v\fd",
       {"[2Jabc\v\fd"}},
      {"WhiteSpaceAtBreakNotShown", "aaaaaaaaaaaaaaaaaaa bbb", {"aaaaaaaaaaaaaaaaaaa", "bbb"}},
      // A blank that does not fit breaks the line like any other character.
      {"BlankAfterFullLine", "aaaaaaaaaaaaaaaaaaaa bbb", {"aaaaaaaaaa", "aaaaaaaaaa bbb"}},
  };
  for (const BreakCase& c : cases)
    EXPECT_EQ(Break(c.text, 20, CountCharacters, 20), c.lines) << c.name;
}

TEST(LineBreakerTest, NonAsciiStaysC1ControlsDrop) {
  ViewLines lines = BreakText(U"caf\u00e9\u0085 \u20ac5\r\n", {20, 20}, CountCharacters);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "caf\xC3\xA9 \xE2\x82\xAC"
            "5");
}

double WideW(std::u32string_view line) {
  double w = 0;
  for (char32_t c : line) w += c == U'W' ? 2 : 1;
  return w;
}

// A line that holds few enough characters but measures too wide is broken
// again further left; the text that moves on keeps its blanks.
TEST(LineBreakerTest, WideLettersBreakFurther) {
  EXPECT_EQ(Break("WWWW WWWW WWWW WWWW\nab", 20, WideW, 20),
            (std::vector<std::string>{"WWWW WWWW", "WWWW WWWW", "ab"}));
  EXPECT_EQ(Break("WWWWWWWWWWWW", 20, WideW, 20), (std::vector<std::string>{"WW", "WWWWWWWWWW"}));
  // One character wider than the box still shows, on a line of its own.
  EXPECT_EQ(Break("W W", 20, WideW, 1), (std::vector<std::string>{"W", "W"}));
}

// Whatever the limit and the widths, breaking ends, every line keeps to
// the limit, and each character that may stand in a line shows exactly
// once, in order, apart from the white space at which lines end.
TEST(LineBreakerTest, NarrowAndWideLimitsLoseNothing) {
  std::mt19937 random(7);
  const std::string alphabet = "abcdefghijW     \t\r\n\n";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += alphabet[random() % alphabet.size()];
  text += "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";  // a long word at the end

  std::string expected;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') expected += c;

  for (int limit = 0; limit <= 30; ++limit) {
    for (double width : {1.0, 7.0, 1000.0}) {
      ViewLines lines = BreakText(U32(text), {limit, width}, WideW);
      std::string shown;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        EXPECT_LE(line.size(), static_cast<std::size_t>(std::max(limit, 1)));
        EXPECT_FALSE(line.empty()) << "limit " << limit;
        if (line.size() > 1) {
          EXPECT_LE(WideW(U32(line)), width) << line;
        }
        for (char c : line)
          if (c != ' ' && c != '\t') shown += c;
      }
      EXPECT_EQ(shown, expected) << "limit " << limit << " width " << width;
    }
  }
}

TEST(ViewLinesTest, KeepsLinesInOneBuffer) {
  ViewLines lines;
  lines.Add(U"M\u00fcller");
  lines.AddUtf8("");
  lines.AddUtf8("two");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "M\xC3\xBCller");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "two");
  lines.Clear();
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace orv
