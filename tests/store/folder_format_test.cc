/*
 * Checks the byte layout of a folder's header and entries, from little-endian numbers up to whole
 * records. Expected bytes are spelled out by hand where the layout is fixed, and the field
 * writer's output is placed in an otherwise zero entry and decoded again, so writing and reading
 * are held to one rule. The entry decoder is then run against a slower reference on random entries
 * from a fixed seed. Stored file names and a new header are compared with literal results. The
 * tests work on buffers in memory and share no state, so they can run in any order.
 */
#include "store/folder_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "base/coding.h"

namespace orv {
namespace {

TEST(CodingTest, LittleEndianRoundTrip) {
  std::uint8_t b[4];
  // 256 is 0x100, so its single set bit lands in the second byte; a big-endian writer would put it
  // in the third.
  putl(256, b);
  EXPECT_EQ(std::memcmp(b, "\x00\x01\x00\x00", 4), 0);
  EXPECT_EQ(getl(b), 256u);
  putw(0xA59B, b);
  EXPECT_EQ(b[0], 0x9B);
  EXPECT_EQ(b[1], 0xA5);
  EXPECT_EQ(getw(b), 0xA59B);
}

// One value through a field of `width` bytes: `bytes` is what must stand in the entry, `read_back`
// what the decoder makes of it. The two differ for an empty value, which comes back as blanks.
struct TextCase {
  std::string value;
  std::size_t width;
  std::string bytes;  // as written
  std::string read_back;
};

// A value shorter than its field gets one NUL and then blanks: "Bob" in 20 bytes is 3 letters, the
// NUL and 16 blanks. At 19 letters only the NUL fits behind it, at 20 there is none, and 45
// letters in a 40-byte field are cut to 40.
TEST(TextFieldTest, WritesAndReadsByTheFieldRule) {
  const TextCase cases[] = {
      {"", 20, std::string(1, '\0') + std::string(19, ' '), std::string(20, ' ')},
      {"Bob", 20, "Bob" + std::string(1, '\0') + std::string(16, ' '), "Bob"},
      {std::string(19, 'x'), 20, std::string(19, 'x') + std::string(1, '\0'), std::string(19, 'x')},
      {std::string(20, 'y'), 20, std::string(20, 'y'), std::string(20, 'y')},
      {std::string(25, 'z'), 40, std::string(25, 'z') + std::string(1, '\0') + std::string(14, ' '),
       std::string(25, 'z')},
      {std::string(45, 'w'), 40, std::string(40, 'w'), std::string(40, 'w')},
  };
  for (const auto& c : cases) {
    // Filled with '?' so that a byte the writer leaves alone shows up in the comparison.
    std::string out(c.width, '?');
    WriteTextField(c.value, c.width, reinterpret_cast<std::uint8_t*>(out.data()));
    EXPECT_EQ(out, c.bytes) << c.value;
    // Read back as an entry's To (20 bytes) or Subject (40) field.
    std::uint8_t entry[kEntrySize] = {};
    std::memcpy(entry + (c.width == 20 ? kToOffset : kSubjectOffset), out.data(), c.width);
    DOC doc;
    DecodeEntry(entry, &doc);
    EXPECT_EQ(c.width == 20 ? doc.zsTo.str() : doc.zsSubject.str(), c.read_back);
  }
}

// Whatever follows a field's NUL in the entry, the text ends there.
TEST(DecodeEntryTest, TextsEndAtTheirNulWhateverFollows) {
  // Runs from an empty field to a full one; the narrower To and name fields stop growing at their
  // own width while the subject goes on.
  for (std::size_t length = 0; length <= kSubjectWidth; ++length) {
    std::uint8_t entry[kEntrySize];
    // 0xFF instead of zeros: a decoder that reads on behind a NUL, or past the field's end, picks
    // up bytes that show.
    std::memset(entry, 0xFF, sizeof entry);
    putw(1, entry + kIdOffset);
    const std::string to(std::min(length, kToWidth), 'T');
    const std::string subject(length, 'S');
    const std::string name(std::min(length, kNameWidth), 'N');
    std::memcpy(entry + kToOffset, to.data(), to.size());
    // A full field has no room for a NUL, so its width alone must end the text.
    if (to.size() < kToWidth) entry[kToOffset + to.size()] = 0;
    std::memcpy(entry + kSubjectOffset, subject.data(), subject.size());
    if (length < kSubjectWidth) entry[kSubjectOffset + length] = 0;
    std::memcpy(entry + kNameOffset, name.data(), name.size());
    if (name.size() < kNameWidth) entry[kNameOffset + name.size()] = 0;
    DOC doc;
    DecodeEntry(entry, &doc);
    // An empty field reads as blanks.
    EXPECT_EQ(doc.zsTo, to.empty() ? std::string(kToWidth, ' ') : to) << length;
    EXPECT_EQ(doc.zsSubject, subject.empty() ? std::string(kSubjectWidth, ' ') : subject) << length;
    EXPECT_EQ(doc.cOldFileName, name.empty() ? std::string(kNameWidth, ' ') : name) << length;
    EXPECT_EQ(doc.zsFrom.size(), kFromWidth);  // 0xFF all through: no NUL, the whole field
  }
}

// The fast reading of an entry gives the plain reference's record, every
// byte of every text buffer alike, whatever the entry holds: NULs
// anywhere, controls, DEL, Windows-1252 and UTF-8 bytes (C1 sequences among them).
template <std::size_t N>
::testing::AssertionResult SameText(const FixedText<N>& a, const FixedText<N>& b) {
  // Compares N + 1 bytes, not just the text's length, so differing leftovers behind the end of
  // equal texts count as a mismatch.
  if (a.size() == b.size() && std::memcmp(a.data(), b.data(), N + 1) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << a << "' against '" << b << "'";
}

TEST(DecodeEntryTest, FastReadingMatchesTheReference) {
  std::mt19937 random(107);
  const std::uint8_t kOdd[] = {0, 0, 0, 1, 0x1B, 0x1F, 0x7F, 0x80, 0x81, 0x9F, 0xC2, 0xC3, 0xE9, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    // The seed is fixed, so the round number in a failure's trace is enough to find the same entry
    // again.
    std::uint8_t entry[kEntrySize];
    // Mostly printable text, with a mix of the rest at a rate that varies.
    const unsigned rate = random() % 8;
    // With `rate` from 0 to 7, between none and 7 in 16 of the bytes come from kOdd; the others
    // lie in 0x20 to 0x7E. Zero is listed three times in kOdd to make NULs more frequent.
    for (std::uint8_t& b : entry)
      b = random() % 16 < rate ? kOdd[random() % sizeof kOdd]
                               : static_cast<std::uint8_t>(0x20 + random() % 0x5F);
    // NULs put inside the fields on purpose, as a low rate would seldom give a text that ends
    // early. From gets one only at its first byte, the empty case.
    if (random() % 2) entry[kToOffset + random() % kToWidth] = 0;
    if (random() % 2) entry[kSubjectOffset + random() % kSubjectWidth] = 0;
    if (random() % 2) entry[kNameOffset + random() % kNameWidth] = 0;
    if (random() % 8 == 0) entry[kFromOffset] = 0;
    // The start stays one short of the field's last byte, so both bytes of the character fall
    // inside the subject.
    if (random() % 8 == 0)  // a C1 character in UTF-8 within a field
      std::memcpy(entry + kSubjectOffset + random() % (kSubjectWidth - 1), "\xC2\x85", 2);
    DOC fast(Unset{}), plain(Unset{});
    DecodeEntry(entry, &fast);
    ReferenceDecodeEntry(entry, &plain);
    SCOPED_TRACE(round);
    EXPECT_EQ(fast.iUDI, plain.iUDI);
    EXPECT_EQ(fast.lpPointer, plain.lpPointer);
    EXPECT_TRUE(SameText(fast.zsTo, plain.zsTo));
    EXPECT_TRUE(SameText(fast.zsFrom, plain.zsFrom));
    EXPECT_TRUE(SameText(fast.zsSubject, plain.zsSubject));
    EXPECT_TRUE(SameText(fast.cOldFileName, plain.cOldFileName));
    EXPECT_EQ(fast.iYear, plain.iYear);
    EXPECT_EQ(fast.iMonth, plain.iMonth);
    EXPECT_EQ(fast.iDay, plain.iDay);
    EXPECT_EQ(fast.ulByteCount, plain.ulByteCount);
    EXPECT_EQ(fast.wDocStatus, plain.wDocStatus);
    // EXPECT does not end the loop, so one wrong decoder could otherwise report up to 20000
    // rounds.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(StoredNameTest, EightPlusThreeForm) {
  // The name is split at its first dot into 8 bytes and 4 bytes, each padded with blanks: "a.b.c"
  // gives "a" and "b.c". UTF-8 is cut between characters, so three-byte characters fill only 6 of
  // the 8 bytes. The leading underscore is replaced after the cut, which is why _CATALOGUE is
  // caught too.
  const std::pair<std::string, std::string> cases[] = {
      {"LETTER.TXT", "LETTER  TXT "},
      {"README", "README      "},
      {"A.B", "A       B   "},
      {"LETTER01.DOC", "LETTER01DOC "},
      {"letter.html", "letter  html"},
      {"LONGFILENAME.TXT", "LONGFILETXT "},  // the extension keeps its place
      {"CORRESPONDENCE.DOC", "CORRESPODOC "},
      {"LONGFILENAME", "LONGFILE    "},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\x89\x8B\xE7\xB4\x99.txt",  // 日本の手紙.txt
       "\xE6\x97\xA5\xE6\x9C\xAC  txt "},                                   // whole characters
      {"a.\xE6\x97\xA5\xE6\x9C\xAC", "a       \xE6\x97\xA5 "},
      {"M\xFC\x6C\x6C\x65\x72\x73\x6F\x6E.TXT", "M\xFCllersoTXT "},  // Windows-1252: bytes
      {"a.b.c", "a       b.c "},
      {".profile", "        prof"},
      {"", "            "},
      {"_CATALOG.TXT", "-CATALOGTXT "},  // the program's own name is never a file's
      {"_CATALOGUE.TXT", "-CATALOGTXT "},
      {"_catalog.txt", "_catalogtxt "},
  };
  for (const auto& [file, stored] : cases) EXPECT_EQ(StoredName(file), stored) << file;
}

TEST(HeaderTest, NewHeaderBytes) {
  std::tm created{};
  // A std::tm counts years from 1900 and months from 0, so this is 22 December 2026.
  created.tm_year = 126;
  created.tm_mon = 11;
  created.tm_mday = 22;
  std::uint8_t h[kHeaderSize];
  EncodeNewHeader(created, h);
  // Bytes 2 to 5 hold the first block's place, 256, and bytes 6 and 7 the index size, 128. The
  // date follows as the tm's own numbers, so December is stored as 11.
  const std::uint8_t start[] = {1, 0, 0, 1, 0, 0, 128, 0, 126, 11, 22, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(h, start, sizeof start), 0);
  for (std::size_t i = sizeof start; i < kHeaderSize; ++i) ASSERT_EQ(h[i], 0) << i;
  FolderHeader d = DecodeHeader(h);
  EXPECT_EQ(d.first_block, 256u);
  EXPECT_EQ(d.index_size, 128);
  EXPECT_EQ(d.last_id, 0);
}

}  // namespace
}  // namespace orv
