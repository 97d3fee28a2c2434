// The checksum of the index's entries, taken the quick way for entries as
// they were loaded, against the plain one on random entries.
#include "index/folder_index.h"

#include <gtest/gtest.h>

#include <random>

#include "store/folder_format.h"

namespace orv::index {
namespace {

// Entries of random bytes, heavy in those the fields treat apart (NUL,
// blanks, control characters, bytes of UTF-8 and not), loaded as the
// folder loads them: the quick sum is the plain one, for every list.
TEST(EntriesChecksumTest, TheQuickSumOfLoadedEntriesIsThePlainOne) {
  std::mt19937 rng(11);
  const std::uint8_t bytes[] = {0, 0, ' ', ' ', 'A', 'z', '.', 0x7F, 0x1B, 0x09, 0x0A,
                                0xC3, 0xA9, 0xE2, 0x80, 0xFF, 0x9B, 0x80};
  DocList docs;
  for (int i = 0; i < 2000; ++i) {
    std::uint8_t entry[kEntrySize];
    for (std::uint8_t& b : entry)
      b = rng() % 3 ? bytes[rng() % sizeof bytes] : static_cast<std::uint8_t>(rng());
    DOC doc(Unset{});
    DecodeEntry(entry, &doc);
    docs.push_back(doc);
    ASSERT_EQ(FolderIndex::LoadedEntriesChecksum(docs),
              FolderIndex::EntriesChecksum(docs, 0, docs.size()))
        << "entry " << i;
  }
  EXPECT_EQ(FolderIndex::LoadedEntriesChecksum({}), FolderIndex::kChecksumStart);
  // One entry changed changes it.
  const std::uint64_t all = FolderIndex::LoadedEntriesChecksum(docs);
  docs[700].ulByteCount ^= 1;
  EXPECT_NE(FolderIndex::LoadedEntriesChecksum(docs), all);
}

}  // namespace
}  // namespace orv::index
