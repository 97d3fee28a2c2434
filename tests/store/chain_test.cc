// The index chain walker on a table of small chains, sound and damaged:
// the blocks it yields, where and why it stops, and the slots it exposes.
#include "store/chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "store/regions.h"

namespace orv {
namespace {

constexpr std::uint16_t kSlots = 3;
constexpr std::uint32_t kSmallBlock = BlockSize(kSlots);  // 388

// A file in memory; a read at `fail_at` fails.
class MemoryIo final : public FileIo {
 public:
  explicit MemoryIo(std::vector<std::uint8_t> bytes, std::uint64_t fail_at = 0)
      : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) override {
    if (fail_at_ != 0 && offset == fail_at_) return Status::IOError("read failed: no medium");
    const std::size_t n =
        offset >= bytes_.size() ? 0 : std::min(dst.size(), bytes_.size() - offset);
    std::memcpy(dst.data(), bytes_.data() + offset, n);
    *got = n;
    return Status::Ok();
  }
  Status WriteAt(std::uint64_t, ConstBytes) override { return Status::IOError("read only"); }
  Status Sync() override { return Status::Ok(); }
  Status Size(std::uint64_t* size) override {
    *size = bytes_.size();
    return Status::Ok();
  }
  Status Truncate(std::uint64_t) override { return Status::IOError("read only"); }
  int fd() const override { return -1; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t fail_at_;
};

// The header's room, then blocks of kSlots entries at 256, 644 and 1032
// with the given next pointers; every entry has an ID.
std::vector<std::uint8_t> ThreeBlocks(std::uint32_t next0, std::uint32_t next1,
                                      std::uint32_t next2) {
  std::vector<std::uint8_t> file(kHeaderSize + 3 * kSmallBlock, 0);
  const std::uint32_t next[] = {next0, next1, next2};
  for (std::uint32_t b = 0; b < 3; ++b) {
    std::uint8_t* block = file.data() + kHeaderSize + b * kSmallBlock;
    putl(next[b], block);
    for (std::uint32_t k = 0; k < kSlots; ++k)
      putw(static_cast<std::uint16_t>(b * kSlots + k + 1), EntryAt(block, k) + kIdOffset);
  }
  return file;
}

TEST(ChainWalkerTest, YieldsTheBlocksAndStopsWhereTheChainEndsOrBreaks) {
  struct Case {
    const char* name;
    std::uint64_t first;
    std::uint32_t next[3];
    std::size_t cut;             // bytes gone from the end after the size was taken
    std::uint64_t fail_at;       // a read there fails
    std::vector<std::uint64_t> blocks;
    ChainStop stop;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"whole", 256, {644, 1032, 0}, 0, 0, {256, 644, 1032}, ChainStop::kEnd, ""},
      {"out of order", 1032, {0, 256, 644}, 0, 0, {1032, 644, 256}, ChainStop::kEnd, ""},
      {"first block 0", 0, {0, 0, 0}, 0, 0, {}, ChainStop::kOverlapsHeader,
       "index block at 0 overlaps the header"},
      {"into the header", 256, {100, 0, 0}, 0, 0, {256}, ChainStop::kOverlapsHeader,
       "index block at 100 overlaps the header"},
      {"loop", 256, {644, 256, 0}, 0, 0, {256, 644}, ChainStop::kLoop,
       "the index chain comes back to the block at 256"},
      {"onto itself", 644, {0, 644, 0}, 0, 0, {644}, ChainStop::kLoop,
       "the index chain comes back to the block at 644"},
      {"past the end", 256, {1033, 0, 0}, 0, 0, {256}, ChainStop::kPastEnd,
       "index block at 1033 lies past the end of the file"},
      {"far past", 256, {0xFFFFFFFF, 0, 0}, 0, 0, {256}, ChainStop::kPastEnd,
       "index block at 4294967295 lies past the end of the file"},
      {"cut short", 256, {644, 1032, 0}, 8, 0, {256, 644}, ChainStop::kCutShort,
       "index block at 1032 is cut short"},
      {"read fails", 256, {644, 1032, 0}, 0, 644, {256}, ChainStop::kReadFailed,
       "reading at 644 failed: read failed: no medium"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file = ThreeBlocks(c.next[0], c.next[1], c.next[2]);
    const std::uint64_t size = file.size();
    file.resize(file.size() - c.cut);
    MemoryIo io(std::move(file), c.fail_at);
    ChainWalker chain(io, size, c.first, kSlots);
    std::vector<std::uint64_t> blocks;
    while (chain.Next()) {
      blocks.push_back(chain.block().pos());
      EXPECT_EQ(chain.block().used(), kSlots);
    }
    EXPECT_FALSE(chain.Next());  // stays stopped
    EXPECT_EQ(blocks, c.blocks);
    EXPECT_EQ(chain.stop(), c.stop);
    EXPECT_EQ(chain.damaged(), c.stop != ChainStop::kEnd);
    EXPECT_EQ(chain.StopText(), c.text);
  }
}

// Every slot is there, those behind the first free entry too, each with
// its place in the file; used() ends at the first free one.
TEST(ChainWalkerTest, ExposesEverySlotOfABlock) {
  std::vector<std::uint8_t> file = ThreeBlocks(644, 0, 0);
  putw(0, EntryAt(file.data() + 644, 1) + kIdOffset);
  MemoryIo io(file);
  ChainWalker chain(io, file.size(), 256, kSlots);
  ASSERT_TRUE(chain.Next());
  ASSERT_TRUE(chain.Next());
  const ChainBlock& block = chain.block();
  EXPECT_EQ(block.slot_count(), kSlots);
  EXPECT_EQ(block.used(), 1u);
  std::vector<std::pair<std::uint64_t, std::uint16_t>> slots;
  for (std::uint32_t k = 0; k < block.slot_count(); ++k)
    slots.emplace_back(block.slot(k).offset, block.slot(k).id());
  EXPECT_EQ(slots, (std::vector<std::pair<std::uint64_t, std::uint16_t>>{
                       {648, 4}, {776, 0}, {904, 6}}));
  EXPECT_EQ(BlockNotes(block, 5),
            std::vector<std::string>{
                "entry at 904 holds ID 6 behind a free entry; no reader sees it"});
  EXPECT_EQ(BlockNotes(block, 6), std::vector<std::string>{});  // damage, not a note
  EXPECT_FALSE(chain.Next());
  EXPECT_EQ(chain.stop(), ChainStop::kEnd);
}

// What a crash of this program leaves behind a free entry is not damage;
// a document hidden there, or the last one's ID zeroed, is.
TEST(HiddenEntryRuleTest, TellsHiddenDocumentsFromAKilledBatch) {
  struct Case {
    const char* name;
    std::uint16_t ids[kSlots];  // 0: a free slot
    bool fields[kSlots];        // the slot holds fields
    std::uint16_t header_last_id;
    std::vector<std::string> damage;
  };
  const std::vector<Case> cases = {
      {"sound", {1, 2, 3}, {true, true, true}, 3, {}},
      {"first ID zeroed", {0, 2, 3}, {true, true, true}, 3,
       {"document 2 (entry at 388) stands after a free entry and is not listed",
        "document 3 (entry at 516) stands after a free entry and is not listed"}},
      {"last ID zeroed", {1, 2, 0}, {true, true, true}, 3,
       {"the entry at 516 holds a document with ID 0 while the header's last ID, 3, is ahead "
        "of every entry's"}},
      {"killed before its IDs", {1, 2, 0}, {true, true, true}, 2, {}},
      {"killed among its IDs", {1, 0, 3}, {true, true, true}, 1, {}},
      {"header ahead, slots empty", {1, 0, 0}, {true, false, false}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file(kHeaderSize + kSmallBlock, 0);
    for (std::uint32_t k = 0; k < kSlots; ++k) {
      std::uint8_t* e = EntryAt(file.data() + kHeaderSize, k);
      putw(c.ids[k], e + kIdOffset);
      if (c.fields[k]) putl(5, e + kCountOffset);
    }
    MemoryIo io(file);
    ChainWalker chain(io, file.size(), kHeaderSize, kSlots);
    HiddenEntryRule rule(c.header_last_id);
    while (chain.Next()) rule.Add(chain.block());
    std::vector<std::string> damage;
    for (const HiddenEntry& e : rule.Damage()) damage.push_back(rule.Text(e));
    EXPECT_EQ(damage, c.damage);
  }
}

// The overlap check against its plain reference (one stable sort) on
// region lists as chains give them: sorted runs, a block placed elsewhere,
// equal starts, overlaps or none, and lists of many runs. The answer and
// the order left behind are the same.
TEST(FindOverlapTest, AgreesWithTheReference) {
  std::mt19937 random(41);
  const Region::Kind kinds[] = {Region::Kind::kHeader, Region::Kind::kBlock,
                                Region::Kind::kDocument};
  for (int round = 0; round < 3000; ++round) {
    std::vector<Region> regions;
    const int runs = 1 + static_cast<int>(random() % (round % 10 == 0 ? 60 : 5));
    for (int r = 0; r < runs; ++r) {
      std::uint64_t at = random() % 5000;
      for (int n = static_cast<int>(random() % 12); n >= 0; --n) {
        const std::uint64_t length = 1 + random() % 40;
        // Now and then a region that starts where the last one did, or inside it.
        if (random() % 6 != 0) at += random() % 3 == 0 ? 0 : length + random() % 20;
        regions.push_back({at, at + length, kinds[random() % 3],
                           static_cast<std::uint32_t>(regions.size())});
      }
    }
    std::vector<Region> plain = regions;
    SCOPED_TRACE(round);
    ASSERT_EQ(FindOverlap(&regions), ReferenceFindOverlap(&plain));
    ASSERT_EQ(regions.size(), plain.size());
    for (std::size_t i = 0; i < regions.size(); ++i)
      ASSERT_TRUE(regions[i].start == plain[i].start && regions[i].end == plain[i].end &&
                  regions[i].kind == plain[i].kind && regions[i].number == plain[i].number)
          << i;
  }
}

}  // namespace
}  // namespace orv
