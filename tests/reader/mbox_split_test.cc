// An mbox cut into its messages, in every piece size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/mbox_split.h"
#include "support/temp_files.h"

namespace orv {
namespace {

// Turns a whole mbox into the list of its messages by feeding it in pieces and then calling
// Finish, so one expectation can be checked against several ways of cutting the input. Each view
// is copied into a string before the callback returns. The piece size must be above zero, or the
// loop would not advance.
std::vector<std::string> Split(const std::string& mbox, std::size_t piece) {
  std::vector<std::string> messages;
  MboxSplitter splitter([&](std::string_view m) {
    messages.emplace_back(m);
    return true;
  });
  // substr shortens the last piece by itself. An empty mbox never reaches Feed, so there Finish
  // alone must produce no message.
  for (std::size_t at = 0; at < mbox.size(); at += piece) splitter.Feed(mbox.substr(at, piece));
  splitter.Finish();
  return messages;
}

// The From line that opens a message is dropped, as is the empty line before the next one, and a
// quoted From line loses one mark: ">>From there" comes back as ">From there". Line ends stay as
// they were, CRLF included.
TEST(MboxSplit, CommonVariants) {
  struct Case {
    const char* name;
    std::string mbox;
    std::vector<std::string> messages;
  } cases[] = {
      {"mboxrd",
       "From a@x Mon Jan  1 00:00:00 2024\nSubject: one\n\n>From here\n>>From there\n\n"
       "From b@x Tue Jan  2 00:00:00 2024\nSubject: two\n\nbody\n",
       {"Subject: one\n\nFrom here\n>From there\n", "Subject: two\n\nbody\n"}},
      {"mboxo, an unescaped From inside a line",
       "From a@x\nSubject: one\n\nsay From me\nFrom-line\n\nFrom b@x\nS: 2\n\nx",
       {"Subject: one\n\nsay From me\nFrom-line\n", "S: 2\n\nx"}},
      {"CRLF line ends and blank lines kept",
       "From a@x\r\nS: 1\r\n\r\n\r\nend\r\n\r\nFrom b@x\r\nS: 2\r\n",
       {"S: 1\r\n\r\n\r\nend\r\n", "S: 2\r\n"}},
      {"bytes before the first From line", "junk\nFrom a@x\nS: 1\n", {"S: 1\n"}},
      {"a From line not after an empty line", "From a@x\nS: 1\nFrom b@x\n", {"S: 1\nFrom b@x\n"}},
      {"a From line not after an empty line, a header block after it",
       "From a@x\nS: 1\n\nx\nFrom b@x\nS: 2\n s\n\ny\nFrom c@x\r\nS: 3", {"S: 1\n\nx\n", "S: 2\n s\n\ny\n", "S: 3"}},
      {"held From lines that no header block follows",
       "From a@x\nS: 1\n\nx\nFrom me\nto you\nFrom us\nFrom b@x\nS: 2\n\n>From y\n",
       {"S: 1\n\nx\nFrom me\nto you\nFrom us\n", "S: 2\n\nFrom y\n"}},
      {"empty", "", {}},
      {"marks, a lone CR, a From cut short", "From a\n>>>\n\r\n>\rx\n>>>From y\n>Fro\nFrom\n",
       {">>>\n\r\n>\rx\n>>From y\n>Fro\nFrom\n"}},
      {"a last line without its end", "From a\nS\n\n>From", {"S\n\n>From"}},
      {"a From line last, without its end", "From a\nS\n\nFrom ", {"S\n", ""}},
  };
  // Pieces of one byte put a cut inside each "From ", CRLF and run of marks; 4096 is longer than
  // any case, so there the input arrives whole.
  for (const Case& c : cases)
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
      EXPECT_EQ(Split(c.mbox, piece), c.messages) << c.name << ", pieces of " << piece;
}

TEST(MboxSplit, FileCountedAndStoppedEarly) {
  test::TempDir dir;
  std::string mbox;
  for (int i = 0; i < 300; ++i) mbox += "From x\nSubject: " + std::to_string(i) + "\n\nbody\n\n";
  std::string path = dir.Write("all.mbox", mbox);
  std::uint64_t count = 0;
  ASSERT_TRUE(CountMboxMessages(path, &count).ok());
  EXPECT_EQ(count, 300u);
  int seen = 0;
  // The callback returns true for messages 1 to 4 and false for the 5th, which ends the split.
  // Stopping this way still gives an ok status.
  ASSERT_TRUE(SplitMboxFile(path, [&](std::string_view) { return ++seen < 5; }).ok());
  EXPECT_EQ(seen, 5);
  EXPECT_FALSE(CountMboxMessages(dir.path("missing"), &count).ok());
}

// In pieces, the splitter holds no line and no message: what it hands on
// comes in pieces no larger than those fed, however long a line is.
TEST(MboxSplit, PiecesStayAsSmallAsTheInput) {
  constexpr std::size_t kPiece = 64 * 1024;
  std::size_t messages = 0, total = 0, largest = 0;
  MboxSplitter splitter(MboxPieces{.begin = [&] { return ++messages, true; },
                                   .bytes =
                                       [&](std::string_view b) {
                                         total += b.size();
                                         largest = std::max(largest, b.size());
                                         return true;
                                       },
                                   .end = [] { return true; }});
  splitter.Feed("From a@x\nSubject: long\n\n");
  // Whether a mark is to be removed depends on what follows the run of marks, so this line stays
  // undecided over 256 pieces, 16 MiB in all.
  const std::string line(kPiece, '>');  // a line of marks only, then one of letters
  for (int i = 0; i < 256; ++i) splitter.Feed(line);
  splitter.Feed("\n");
  const std::string letters(kPiece, 'x');
  for (int i = 0; i < 256; ++i) splitter.Feed(letters);
  splitter.Finish();
  EXPECT_EQ(messages, 1u);
  // The From line is not counted: 15 bytes of header, two runs of 16 MiB and the newline between
  // them. No mark is lost, as no "From " follows them.
  EXPECT_EQ(total, std::string("Subject: long\n\n").size() + 2 * 256 * kPiece + 1);
  EXPECT_LE(largest, kPiece);
}

}  // namespace
}  // namespace orv
