// Appending documents: the bytes written, the limits, and what a failure
// leaves behind.
#include <gtest/gtest.h>

#include <QDir>

#include <random>

#include "store/chain.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "support/faulty_io.h"
#include "support/kept_ranges.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;
using test::Le16;
using test::Le32;
using test::ReadFile;
using test::SetBytes;
using test::TempDir;

// Each test starts from a freshly created folder F.ORV in its own temporary directory and reads
// the raw file back through FileBytes, so both the bytes on disk and the in-memory list from
// docs() can be compared.
class AddDocumentTest : public ::testing::Test {
 protected:
  // options_ is read here, so a derived fixture has to fill it before calling this SetUp. A failed
  // Create ends the test before its body runs.
  void SetUp() override { ASSERT_TRUE(Folder::Create(folder_path(), &folder_, options_).ok()); }

  std::string folder_path() const { return dir_.path("F.ORV"); }

  // Takes p by value, so setting its path leaves the caller's copy alone and one PendingDocument
  // can serve several calls. Repeating a name rewrites that source file.
  Status Add(const std::string& name, const std::string& bytes, PendingDocument p = {}) {
    p.path = dir_.Write(name, bytes);
    return folder_->AddDocument(p);
  }

  std::string FileBytes() const { return ReadFile(folder_path()); }

  // Members are destroyed in reverse order of declaration, so folder_ goes before the options and
  // the directory it was opened with.
  TempDir dir_;
  FolderOptions options_;
  std::unique_ptr<Folder> folder_;
};

TEST_F(AddDocumentTest, FirstDocumentBytesAndEntry) {
  PendingDocument p;
  p.to = "Bob";
  p.from = "Alice";
  p.subject = "Rent";
  p.day = {15, 3, 92};
  ASSERT_TRUE(Add("LETTER.TXT", "Dear Bob", p).ok());

  std::string f = FileBytes();
  // An empty folder is 16644 bytes: a 256-byte header, then a block with a 4-byte next pointer and
  // 128 entries of 128 bytes. The text adds its 8 bytes and one end byte, 0x1A.
  ASSERT_EQ(f.size(), 16644u + 8 + 1);
  EXPECT_EQ(f.substr(13, 2), Le16(1));  // last document ID
  EXPECT_EQ(f.substr(16644), "Dear Bob\x1A");
  std::string entry = f.substr(260, 128);
  // The entry in file order: ID, text pointer, three names padded to 20, 20 and 40 bytes, year,
  // month and day as single bytes (92, 3, 15), the 12-byte file name, byte count, status, and
  // zeros up to 128 bytes. Each name ends in a NUL with spaces after it, so "Bob" takes 3 + 1 + 16
  // bytes.
  std::string expected = Le16(1) + Le32(16644) + "Bob" + std::string(1, '\0') +
                         std::string(16, ' ') + "Alice" + std::string(1, '\0') +
                         std::string(14, ' ') + "Rent" + std::string(1, '\0') +
                         std::string(35, ' ') + "\x5c\x03\x0f" + "LETTER  TXT " + Le32(8) +
                         Le16(0) + std::string(21, '\0');
  EXPECT_EQ(entry, expected);

  const DOC& d = folder_->docs().at(0);
  EXPECT_EQ(d.iUDI, 1);
  EXPECT_EQ(d.lpUDI, 260u);
  EXPECT_EQ(d.lpPointer, 16644u);
  EXPECT_EQ(d.ulByteCount, 8u);
}

TEST_F(AddDocumentTest, EmptyDocumentIsOneEndByte) {
  ASSERT_TRUE(Add("EMPTY", "").ok());
  EXPECT_EQ(FileBytes().substr(16644), "\x1A");
  // The end byte is not part of the count, so an empty document has count 0 yet still takes one
  // byte in the file.
  EXPECT_EQ(folder_->docs()[0].ulByteCount, 0u);
}

TEST_F(AddDocumentTest, The129thDocumentStartsASecondBlock) {
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(Add("D.TXT", "ab").ok());
  std::string f = FileBytes();
  // Each "ab" takes 3 bytes with its end byte, so the text ends at 16644 + 384 = 17028. That is
  // where the second block must go.
  const std::uint32_t end128 = 16644 + 128 * 3;
  ASSERT_EQ(f.size(), end128);
  // Entry 128 sits at 260 + 127 * 128 = 16516. A full block alone does not start a new one: the
  // next pointer at 256 is still 0.
  EXPECT_EQ(f.substr(16516, 2), Le16(128));  // the first block's last entry
  EXPECT_EQ(f.substr(256, 4), Le32(0));

  ASSERT_TRUE(Add("D.TXT", "xyz").ok());
  f = FileBytes();
  EXPECT_EQ(f.substr(256, 4), Le32(end128));                     // linked
  EXPECT_EQ(f.substr(end128, 4), Le32(0));                       // new block's next pointer
  EXPECT_EQ(f.substr(end128 + 4, 2), Le16(129));                 // its first entry
  EXPECT_EQ(f.substr(end128 + 4 + 2, 4), Le32(end128 + 16388));  // text pointer
  EXPECT_EQ(f.substr(end128 + 16388), "xyz\x1A");
  EXPECT_EQ(f.substr(13, 2), Le16(129));

  // Reopening drops the in-memory state, so the 129 documents and the place for the next entry
  // have to come from the file by following the link.
  folder_.reset();
  ASSERT_TRUE(Folder::Open(folder_path(), &folder_).ok());
  ASSERT_EQ(folder_->docs().size(), 129u);
  EXPECT_EQ(folder_->docs().back().iUDI, 129);
  ASSERT_TRUE(Add("D.TXT", "next").ok());  // goes into the second block, after a reload
  EXPECT_EQ(FileBytes().substr(end128 + 4 + 128, 2), Le16(130));
}

TEST_F(AddDocumentTest, DeletesTheSourceOnlyAfterSuccess) {
  PendingDocument p;
  p.delete_source = true;
  ASSERT_TRUE(Add("GONE.TXT", "bytes", p).ok());
  EXPECT_FALSE(FileExists(dir_.path("GONE.TXT")));

  // The first sync of the addition fails. The source must then survive, because it may hold the
  // sole complete copy of the text.
  test::Faults faults{.fail_sync = 1};
  options_.wrap_io = test::WrapWithFaults(&faults);
  // The fault wrapper is passed in through the options at Open, so the folder has to be reopened
  // for it to take effect.
  folder_.reset();
  ASSERT_TRUE(Folder::Open(folder_path(), &folder_, options_).ok());
  EXPECT_FALSE(Add("KEPT.TXT", "bytes", p).ok());
  EXPECT_TRUE(FileExists(dir_.path("KEPT.TXT")));
}

// Every write or sync of an addition failing in turn (a full disk, a dying
// device): the folder still opens with every earlier document intact, and
// the failed one is absent or whole.
TEST_F(AddDocumentTest, FailureAtAnyStepLeavesTheFolderLoadable) {
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(Add("D.TXT", "old").ok());  // the next add adds a block
  const std::string before = FileBytes();
  // Where a step number is higher than the writes or syncs the addition makes, no fault fires and
  // the addition succeeds. Both outcomes are therefore checked below.
  for (int step = 1; step <= 12; ++step) {
    for (bool sync : {false, true}) {
      // A successful round leaves 129 documents, so the 128-document bytes are put back before
      // each round.
      dir_.Write("F.ORV", before);
      test::Faults faults;
      (sync ? faults.fail_sync : faults.fail_write) = step;
      options_.wrap_io = test::WrapWithFaults(&faults);
      folder_.reset();
      ASSERT_TRUE(Folder::Open(folder_path(), &folder_, options_).ok());
      Status s = Add("NEW.TXT", std::string(3 << 20, 'n'));  // more than one copy block
      // Taken before the folder is closed, to show that the list in memory agrees with what a
      // reopen finds on disk.
      std::size_t listed = folder_->docs().size();

      folder_.reset();
      // Opened without options, so the check itself runs free of faults.
      ASSERT_TRUE(Folder::Open(folder_path(), &folder_).ok()) << step;
      const auto& docs = folder_->docs();
      ASSERT_EQ(docs.size(), s.ok() ? 129u : 128u) << step << sync;
      EXPECT_EQ(listed, docs.size());
      for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(docs[i].iUDI, i + 1);
      if (s.ok()) {
        EXPECT_EQ(docs[128].ulByteCount, 3u << 20);
      } else {
        EXPECT_EQ(s.message(), "Crash ?Disk Error -  1.") << step << sync;
        // A failed addition must leave no trace at all: no longer file, no link to a new block, no
        // changed header.
        EXPECT_EQ(FileBytes(), before) << step << sync;
      }
    }
  }
}

TEST_F(AddDocumentTest, RefusesThe65536thDocument) {
  ASSERT_TRUE(Add("C.TXT", "x").ok());
  // Giving the single entry and the header the highest 16-bit ID reaches the limit without adding
  // 65535 documents. Both are set so that they agree when the folder is reopened.
  SetBytes(folder_path(), EntryOffset(kHeaderSize, 0), Le16(65535));
  SetBytes(folder_path(), 13, Le16(65535));
  folder_.reset();
  ASSERT_TRUE(Folder::Open(folder_path(), &folder_).ok());
  const std::string before = FileBytes();
  Status s = Add("D.TXT", "x");
  EXPECT_EQ(s.code(), Status::Code::kFull);
  EXPECT_NE(s.message().find("?Folder is full"), std::string::npos);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(AddDocumentTest, RefusesTheFolderItselfAndMissingFiles) {
  PendingDocument p;
  p.path = folder_path();
  EXPECT_EQ(folder_->AddDocument(p).code(), Status::Code::kInvalidArgument);
  p.path = dir_.path("NOPE.TXT");
  EXPECT_EQ(folder_->AddDocument(p).message(), "Crash ?Open failed for - " + p.path + " -  1.");
  // Neither refusal may write anything: the file keeps the size of an empty folder, 256 + 16388.
  EXPECT_EQ(FileBytes().size(), 16644u);
  EXPECT_TRUE(folder_->docs().empty());
}

class ExternalDocumentTest : public AddDocumentTest {
 protected:
  void SetUp() override {
    // The lambda reads label_ when it is called, not when it is set up, so a test can change or
    // clear the label after the folder exists. An empty label stands for a volume without one.
    options_.volumes = [this](const std::string& dir) -> std::optional<VolumeInfo> {
      if (label_.empty()) return std::nullopt;
      return VolumeInfo{label_, dir_.path()};
    };
    // Comes last because the base SetUp passes options_ to Create.
    AddDocumentTest::SetUp();
  }
  std::string label_ = "ARCHIVE1";
};

TEST_F(ExternalDocumentTest, StoresOnlyTheVolumeRecord) {
  // mkpath makes the parent directories too, so this provides LETTERS as well as LETTERS/OLD.
  QDir(QString::fromStdString(dir_.path())).mkpath("LETTERS/OLD");
  PendingDocument p;
  p.external = true;
  p.delete_source = true;  // ignored for an external document
  ASSERT_TRUE(Add("LETTERS/BIG.DOC", std::string(5000, 'b'), p).ok());
  ASSERT_TRUE(Add("ROOT.DOC", "r", p).ok());
  ASSERT_TRUE(Add("LETTERS/OLD/X.DOC", "r", p).ok());
  std::string f = FileBytes();
  // Each record is label, backslash, directory with a closing backslash, NUL and the end byte; the
  // file name is not in it. A file in the root gives two backslashes in a row. The explicit
  // lengths are needed because a plain literal would be cut at the NUL: 8 + 1 + 7 + 1 + 2 = 19.
  EXPECT_EQ(f.substr(16644), std::string("ARCHIVE1\\LETTERS\\\0\x1A", 19) +
                                 std::string("ARCHIVE1\\\\\0\x1A", 12) +
                                 std::string("ARCHIVE1\\LETTERS\\OLD\\\0\x1A", 23));
  const DOC& d = folder_->docs()[0];
  EXPECT_EQ(d.wDocStatus, kStatusExternal);
  // The count is the size of the source file, not of the 17-byte record stored in its place.
  EXPECT_EQ(d.ulByteCount, 5000u);
  EXPECT_TRUE(FileExists(dir_.path("LETTERS/BIG.DOC")));
}

TEST_F(ExternalDocumentTest, NoLabelWritesNothing) {
  label_.clear();
  PendingDocument p;
  p.external = true;
  EXPECT_EQ(Add("A.DOC", "a", p).message(), "Failed to get the Volume Label");
  EXPECT_EQ(FileBytes().size(), 16644u);
  label_ = "ARCHIVE1";
  ASSERT_TRUE(Add("A.DOC", "a", p).ok());
  // The failed attempt used up no ID.
  EXPECT_EQ(folder_->docs()[0].iUDI, 1);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A batch of 130 letters (crossing into a second block) and one missing file.
std::vector<PendingDocument> Letters(const test::TempDir& dir) {
  std::vector<PendingDocument> batch;
  for (int i = 0; i < 130; ++i) {
    PendingDocument p;
    p.path = dir.Write("L" + std::to_string(i) + ".TXT", "letter " + std::to_string(i));
    p.to = "To " + std::to_string(i);
    p.day = {1, 2, 93};
    batch.push_back(p);
  }
  // The missing file takes index 5, so letters from number 5 on stand one place later in the batch
  // than their number.
  batch.insert(batch.begin() + 5, PendingDocument{.path = dir.path("MISSING.TXT")});
  return batch;
}

TEST(AddBatchTest, MatchesOneAtATimeByteForByte) {
  test::TempDir dir;
  auto batch = Letters(dir);
  std::unique_ptr<Folder> one, all;
  ASSERT_TRUE(Folder::Create(dir.path("ONE.ORV"), &one).ok());
  ASSERT_TRUE(Folder::Create(dir.path("ALL.ORV"), &all).ok());
  // The status is ignored because the missing file is expected to fail here too, and the loop
  // carries on past it.
  for (const auto& p : batch) one->AddDocument(p);

  std::vector<Status> results;
  // The overall status reports the one failure although the other 130 documents are added; results
  // tells them apart by batch index.
  Status s = all->AddDocuments(batch, &results);
  EXPECT_FALSE(s.ok());  // the missing file
  ASSERT_EQ(results.size(), 131u);
  EXPECT_EQ(results[5].message(), "Crash ?Open failed for - " + dir.path("MISSING.TXT") + " -  1.");
  EXPECT_TRUE(results[6].ok());
  EXPECT_EQ(all->docs().size(), 130u);
  EXPECT_EQ(all->docs().back().iUDI, 130);
  EXPECT_EQ(ReadFile(dir.path("ONE.ORV")), ReadFile(dir.path("ALL.ORV")));
}

TEST(AddBatchTest, AFailedWriteLeavesNoneOfTheBatch) {
  test::TempDir dir;
  auto batch = Letters(dir);
  // With the missing file gone the batch can succeed as a whole, so a failure below comes from the
  // injected fault.
  batch.erase(batch.begin() + 5);
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("F.ORV"), &folder).ok());
  // One earlier document makes "none of the batch" differ from an empty folder. With it the batch
  // fills the first block and puts 3 entries in the second.
  ASSERT_TRUE(folder->AddDocument(batch[0]).ok());
  const std::string before = ReadFile(dir.path("F.ORV"));
  // Count the writes and syncs of the batch, then fail each one in turn.
  test::Faults count;
  folder.reset();
  ASSERT_TRUE(
      Folder::Open(dir.path("F.ORV"), &folder, {.wrap_io = test::WrapWithFaults(&count)}).ok());
  std::vector<Status> results;
  ASSERT_TRUE(folder->AddDocuments(batch, &results).ok());
  ASSERT_GT(count.writes, 130);
  EXPECT_EQ(count.syncs, 5);  // bytes, bodies, IDs of each of the two blocks, header
  // Steps up to count.writes fail that write; the five after them fail syncs 1 to 5.
  for (int step = 1; step <= count.writes + count.syncs; ++step) {
    dir.Write("F.ORV", before);
    test::Faults faults;
    if (step <= count.writes)
      faults.fail_write = step;
    else
      faults.fail_sync = step - count.writes;
    folder.reset();
    ASSERT_TRUE(
        Folder::Open(dir.path("F.ORV"), &folder, {.wrap_io = test::WrapWithFaults(&faults)}).ok());
    EXPECT_FALSE(folder->AddDocuments(batch, &results).ok()) << step;
    EXPECT_EQ(folder->docs().size(), 1u) << step;
    ASSERT_EQ(ReadFile(dir.path("F.ORV")), before) << step;
  }
}

TEST(AddBatchTest, RefusesABatchThatPassesTheLastId) {
  test::TempDir dir;
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("F.ORV"), &folder).ok());
  std::vector<PendingDocument> two(2, PendingDocument{.path = dir.Write("A", "a")});
  ASSERT_TRUE(folder->AddDocument(two[0]).ok());
  // With 65534 as the last ID exactly one is left, so a batch of two must be refused whole rather
  // than added in part.
  test::SetBytes(dir.path("F.ORV"), EntryOffset(kHeaderSize, 0), test::Le16(65534));
  test::SetBytes(dir.path("F.ORV"), 13, test::Le16(65534));
  folder.reset();
  ASSERT_TRUE(Folder::Open(dir.path("F.ORV"), &folder).ok());
  std::vector<Status> results;
  EXPECT_EQ(folder->AddDocuments(two, &results).code(), Status::Code::kFull);
  // 16644 plus the one document's "a" and its end byte: the refused batch wrote nothing.
  EXPECT_EQ(ReadFile(dir.path("F.ORV")).size(), 16646u);
  // However many documents: the count is never cut to 16 bits.
  std::vector<PendingDocument> many(65537, two[0]);
  // 65537 cut to 16 bits would be 1, which would seem to fit the one ID left.
  EXPECT_EQ(folder->AddDocuments(many, &results).code(), Status::Code::kFull);
  EXPECT_EQ(ReadFile(dir.path("F.ORV")).size(), 16646u);
  EXPECT_TRUE(folder->AddDocument(two[0]).ok());  // one still fits
  EXPECT_EQ(folder->docs().back().iUDI, 65535);
}

// For any folder that an addition accepts, whatever its IDs, free entries
// and header say: the bytes a listed document or a slot with an ID up to
// the header's last ID describes are there after it as before.
TEST(AddBatchTest, NeverChangesTheBytesOfADescribedDocument) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  std::string sound;
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
    std::vector<PendingDocument> docs;
    for (int i = 1; i <= 5; ++i)
      docs.push_back({.path = dir.Write("D" + std::to_string(i), std::string(i * 3, 'a' + i))});
    std::vector<Status> results;
    ASSERT_TRUE(folder->AddDocuments(docs, &results).ok());
  }
  sound = ReadFile(path);
  const std::string source = dir.Write("NEW.TXT", "new document");
  // The fixed seed gives the same 400 rounds on every run, so a reported round number can be
  // repeated.
  std::mt19937 random(28);
  auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  int accepted = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes = sound;
    // IDs set or zeroed, fields cleared, the header's last ID moved, a tail left.
    for (int n = 1 + pick(3); n > 0; --n) {
      // Slots 0 to 6 cover the five used entries and two free ones behind them.
      const std::size_t slot = 260 + std::size_t(pick(7)) * kEntrySize;
      switch (pick(4)) {
        // IDs run from 0 to 8, so an edit can free a slot, repeat an ID or go past the header's
        // last ID of 5.
        case 0: bytes.replace(slot, 2, Le16(static_cast<std::uint16_t>(pick(9)))); break;
        case 1: bytes.replace(slot, kEntrySize, std::string(kEntrySize, '\0')); break;
        case 2: bytes.replace(kLastIdOffset, 2, Le16(static_cast<std::uint16_t>(pick(9)))); break;
        case 3: bytes += std::string(1 + pick(20), 'x'); break;
      }
    }
    dir.Write("F.ORV", bytes);
    // Recorded after the damage but before the addition, so the comparison covers what this
    // altered folder describes, not the sound one.
    const std::vector<test::KeptRange> kept = test::KeptRanges(path);
    std::unique_ptr<Folder> folder;
    // A folder that does not open counts as neither accepted nor refused.
    if (!Folder::Open(path, &folder).ok()) continue;
    if (!folder->AddDocument({.path = source}).ok()) {
      ++refused;
      continue;
    }
    ++accepted;
    folder.reset();
    EXPECT_EQ(test::ChangedRange(path, kept), -1) << "round " << round;
  }
  // Guards against an empty pass: if nearly all rounds were refused, or nearly all accepted, the
  // loop would prove little.
  EXPECT_GT(accepted, 50);
  EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace orv
