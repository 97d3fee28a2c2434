#include "intake/byte_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orv {
namespace {

std::vector<std::string> AllLines(std::string_view bytes) {
  MemoryStream stream(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (getline(stream, &line)) lines.push_back(line);
  EXPECT_TRUE(stream.eof());
  return lines;
}

// Where each line begins, and where the data ends, as getline reads them.
std::vector<std::uint64_t> LineStarts(std::string_view bytes) {
  MemoryStream stream(bytes);
  std::vector<std::uint64_t> starts{0};
  std::string line;
  while (getline(stream, &line)) starts.push_back(stream.position());
  return starts;
}

// The same as SkipLine passes over the lines.
std::vector<std::uint64_t> SkippedLineStarts(std::string_view bytes) {
  MemoryStream stream(bytes);
  std::vector<std::uint64_t> starts{0};
  while (SkipLine(stream)) starts.push_back(stream.position());
  EXPECT_TRUE(stream.eof());
  return starts;
}

// The starts of the lines that begin with T or S, read by getline and
// found by SkipToLineBeginningWith.
std::vector<std::uint64_t> StartsOfTS(std::string_view bytes) {
  MemoryStream stream(bytes);
  std::vector<std::uint64_t> starts;
  std::string line;
  for (std::uint64_t at = 0; getline(stream, &line); at = stream.position())
    if (!line.empty() && (line[0] == 'T' || line[0] == 'S')) starts.push_back(at);
  return starts;
}
std::vector<std::uint64_t> FoundStartsOfTS(std::string_view bytes) {
  MemoryStream stream(bytes);
  std::vector<std::uint64_t> starts;
  while (SkipToLineBeginningWith(stream, "TS")) {
    starts.push_back(stream.position());
    SkipLine(stream);
  }
  return starts;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(GetlineTest, SplitsLinesAsTheyEnd) {
  const std::string x127(127, 'x');
  const LineCase cases[] = {
      {"crlf_and_unended_last", "To: Smith\r\nFrom:", {"To: Smith", "From:"}},
      {"lf_only", "a\nb\n", {"a", "b"}},
      {"cr_only", "a\rb\r", {"a", "b"}},
      {"cr_cr_lf_is_two_ends", "a\r\r\nb", {"a", "", "b"}},
      {"lf_cr_is_two_ends", "a\n\rb", {"a", "", "b"}},
      {"empty_data", "", {}},
      {"lone_line_end", "\n", {""}},
      {"nul_and_eof_byte_kept", std::string("a\0b\x1a", 4), {std::string("a\0b\x1a", 4)}},
      {"exactly_127_kept", x127 + "\r\nz", {x127, "z"}},
      // The rest of an over-long line is dropped, so "To: X" starts no line.
      {"over_long_cut", x127 + "yyTo: X\nTo: Y", {x127, "To: Y"}},
      // A character across the cut goes whole; Windows-1252 bytes are cut
      // where they are.
      {"utf8_across_the_cut", x127.substr(2) + "\xE6\x97\xA5z\n", {x127.substr(2)}},
      {"utf8_ending_at_the_cut",
       x127.substr(3) + "\xE6\x97\xA5z\n",
       {x127.substr(3) + "\xE6\x97\xA5"}},
      {"cp1252_at_the_cut", x127.substr(1) + "\xE9t\n", {x127.substr(1) + "\xE9"}},
      {"unended_utf8_across_the_cut", x127.substr(1) + "\xC3\xA9", {x127.substr(1)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllLines(c.bytes), c.lines) << c.name;
    EXPECT_EQ(SkippedLineStarts(c.bytes), LineStarts(c.bytes)) << c.name;
    EXPECT_EQ(FoundStartsOfTS(c.bytes), StartsOfTS(c.bytes)) << c.name;
  }
}

// SkipLine and SkipToLineBeginningWith end each line where getline does, also across buffer loads, in
// texts of few and of many line ends.
TEST(GetlineTest, SkippingPassesOverWhatGetlineReads) {
  std::mt19937 random(17);
  const std::string alphabet[] = {"\r", "\n", "\r\n", "x", "To: ", std::string(1, '\0'), "\xE6\x97\xA5", "S"};
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    const std::size_t size = round % 3 == 0 ? 200 : 64 * 1024 + random() % (200 * 1024);
    const unsigned line_ends = 1 + random() % 400;  // in a thousand pieces
    while (bytes.size() < size) {
      const unsigned pick = random() % 1000;
      bytes += pick < line_ends ? alphabet[pick % 3] : alphabet[3 + pick % 5];
    }
    if (round % 4 == 1) {  // a line past a whole load, its bytes those that begin lines
      std::string long_line;
      while (long_line.size() < 70 * 1024) long_line += "STo: ";
      bytes.insert(random() % bytes.size(), long_line);
    }
    ASSERT_EQ(SkippedLineStarts(bytes), LineStarts(bytes)) << "round " << round;
    ASSERT_EQ(FoundStartsOfTS(bytes), StartsOfTS(bytes)) << "round " << round;
  }
}

TEST(GetlineTest, LineEndAcrossBufferBoundary) {
  // CR as the last byte of one buffer load and LF as the first of the next
  // are one line end.
  std::string bytes(64 * 1024 - 1, 'a');
  bytes += "\r\nTo: X";
  std::vector<std::string> lines = AllLines(bytes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "To: X");
  EXPECT_EQ(FoundStartsOfTS(bytes), std::vector<std::uint64_t>{bytes.size() - 5});
}

TEST(ByteStreamTest, NumbersAtTheEndAndRewind) {
  const std::string bytes("\x34\x12\xAB\xCD", 4);
  MemoryStream stream(bytes);
  EXPECT_EQ(getw(stream), 0x1234);
  // Two bytes left: they are the low half, the missing ones count as 0xFF.
  EXPECT_EQ(getl(stream), 0xFFFFCDABu);
  EXPECT_TRUE(stream.eof());
  EXPECT_EQ(getw(stream), 0xFFFF);

  stream.Seek(0);
  EXPECT_FALSE(stream.eof());
  EXPECT_EQ(getl(stream), 0xCDAB1234u);

  // Far past the end: nothing to read, no fault.
  stream.Seek(0xFFFFFFFFull);
  EXPECT_EQ(stream.Get(), -1);
  stream.Skip(255);
  EXPECT_EQ(getl(stream), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace orv
