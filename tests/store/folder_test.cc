// Creating and opening folders, and refusing damaged ones.
#include "store/folder.h"

#include <gtest/gtest.h>

#include "base/coding.h"
#include "store/chain.h"
#include "store/folder_format.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::Le16;
using test::Le32;
using test::ReadFile;
using test::SetBytes;
using test::TempDir;

// A fixed creation date, so that the new header can be compared byte for byte whatever day the
// test runs.
std::tm Dec22_2026() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 22;
  return t;
}

TEST(FolderCreateTest, NewFolderIsHeaderAndOneEmptyBlock) {
  TempDir dir;
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("A.ORV"), Dec22_2026(), &folder).ok());
  EXPECT_TRUE(folder->docs().empty());
  // Read while the folder is still open: what Create makes must be in the file when it returns,
  // not only after closing.
  std::string bytes = ReadFile(dir.path("A.ORV"));
  // 256 bytes of header, 4 for the link to the next block and 128 entries of 128 bytes: 256 + 4 +
  // 16384 = 16644.
  ASSERT_EQ(bytes.size(), 16644u);
  std::string expected(16644, '\0');
  expected.replace(0, 11, std::string("\x01\x00\x00\x01\x00\x00\x80\x00\x7e\x0b\x16", 11));
  EXPECT_EQ(bytes, expected);
}

// Create must never replace a file that is there, and after either refusal the caller's pointer
// holds no folder.
TEST(FolderCreateTest, RefusesExistingAndImpossibleNames) {
  TempDir dir;
  std::string existing = dir.Write("OLD.ORV", "precious");
  std::unique_ptr<Folder> folder;
  Status s = Folder::Create(existing, &folder);
  EXPECT_EQ(s.message(), "?Open Failed, File already exits - " + existing);
  EXPECT_EQ(ReadFile(existing), "precious");
  std::string missing = dir.path("no/such/dir/A.ORV");
  EXPECT_EQ(Folder::Create(missing, &folder).message(), "?Open Failed for file - " + missing);
  EXPECT_EQ(folder, nullptr);
}

TEST(FolderOpenTest, MissingFileAndSecondOpener) {
  TempDir dir;
  std::unique_ptr<Folder> first, second;
  EXPECT_EQ(Folder::Open(dir.path("NONE.ORV"), &first).message(),
            "?Open failed for file " + dir.path("NONE.ORV"));
  ASSERT_TRUE(Folder::Create(dir.path("A.ORV"), &first).ok());
  // Both openers live in this one process, so the hold has to count per open folder; one that
  // belonged to the process would let the second in.
  Status s = Folder::Open(dir.path("A.ORV"), &second);
  EXPECT_EQ(s.code(), Status::Code::kBusy);
  EXPECT_EQ(s.message(), "?Folder in use by another program - " + dir.path("A.ORV"));
  first.reset();  // closing releases the lock
  EXPECT_TRUE(Folder::Open(dir.path("A.ORV"), &second).ok());
}

// A folder of three small documents for the damage cases.
std::string MakeFolder(const TempDir& dir, int documents) {
  // The folder is closed on return, which releases its lock, so a test can patch the file and open
  // it again. Ids run from 1 to `documents`. Failures are reported with EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::string path = dir.path("F.ORV");
  std::unique_ptr<Folder> folder;
  EXPECT_TRUE(Folder::Create(path, &folder).ok());
  // The text is 11 bytes and takes 12 in the folder with its end byte. Up to 128 documents follow
  // the first block directly: at 16644, 16656, 16668 and so on.
  std::string doc = dir.Write("doc.txt", "letter text");
  for (int i = 0; i < documents; ++i) {
    PendingDocument p;
    p.path = doc;
    EXPECT_TRUE(folder->AddDocument(p).ok());
  }
  return path;
}

// One way to spoil a sound folder of three documents: either `bytes` overwrite the file at
// `offset`, or the file is cut to `cut` bytes. Only one of the two applies in a case, and the
// other member is ignored.
struct Damage {
  const char* name;
  std::size_t offset;  // where the bytes go; SIZE_MAX: cut the file to `cut`
  std::string bytes;
  std::size_t cut;
  const char* message_part;
};

TEST(FolderOpenTest, RefusesDamagedFolders) {
  const std::size_t kCut = SIZE_MAX;
  // Offsets 2 and 6 are the header's block place and index size. The first block's link is at 256
  // and its entries start at 260, 128 bytes apart, with the document's place at 2 and its byte
  // count at 101. Document 2 moved to 16650 falls into document 1, which covers 16644 to 16655.
  // The three documents end at 16680, so a cut to 16679 takes only the last end byte.
  const Damage cases[] = {
      {"header cut short", kCut, "", 100, "the header is cut short"},
      {"index size 0", 6, Le16(0), 0, "index size 0 is not between 1 and 4096"},
      {"index size absurd", 6, Le16(60000), 0, "index size 60000"},
      {"first block past the end", 2, Le32(1000000), 0, "index block at 1000000 lies past the end"},
      {"first block inside the header", 2, Le32(10), 0, "index block at 10 overlaps the header"},
      {"first block at 0", 2, Le32(0), 0, "index block at 0 overlaps the header"},
      {"chain loops back", 256, Le32(256), 0, "the index chain comes back to the block at 256"},
      {"documents overlap", 260 + 128 + 2, Le32(16650), 0,
       "document 2 (at 16650) overlaps document 1"},
      {"end byte past the end", kCut, "", 16679, "document 3 lies past the end"},
      {"block cut short", kCut, "", 5000, "index block at 256 lies past the end"},
      {"document past the end", 260 + 2, Le32(4000000), 0, "document 1 lies past the end"},
      {"byte count past the end", 260 + 101, Le32(70000), 0, "document 1 lies past the end"},
  };
  // Each case gets a directory and folder of its own, so damage does not add up from one to the
  // next.
  for (const Damage& d : cases) {
    TempDir dir;
    std::string path = MakeFolder(dir, 3);
    if (d.offset == kCut) {
      std::string bytes = ReadFile(path);
      dir.Write("F.ORV", bytes.substr(0, d.cut));
    } else {
      SetBytes(path, d.offset, d.bytes);
    }
    std::unique_ptr<Folder> folder;
    Status s = Folder::Open(path, &folder);
    EXPECT_EQ(s.code(), Status::Code::kCorruption) << d.name;
    // The message must name the folder as well as the damage, and a refused open must hand back no
    // folder.
    EXPECT_NE(s.message().find("?Damaged folder " + path + " - "), std::string::npos) << d.name;
    EXPECT_NE(s.message().find(d.message_part), std::string::npos) << d.name << ": " << s.message();
    EXPECT_EQ(folder, nullptr);
  }
}

// A block whose place lies inside a document's bytes is refused: the next
// addition would write its entry there.
TEST(FolderOpenTest, RefusesABlockInsideADocument) {
  TempDir dir;
  std::string path = dir.path("F.ORV");
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(path, &folder).ok());
  // The zeros run from 16644 to 36644. A block at 16700 would end at 33088, well within them, and
  // would read as an empty last block: link 0 and no used entry. Only the comparison with the
  // document's range can tell that it is wrong.
  ASSERT_TRUE(folder->AddDocument({.path = dir.Write("zeros", std::string(20000, '\0'))}).ok());
  folder.reset();
  SetBytes(path, 256, Le32(16700));
  const std::string before = ReadFile(path);
  Status s = Folder::Open(path, &folder);
  EXPECT_EQ(s.message(), "?Damaged folder " + path + " - index block at 16700 overlaps document 1");
  // Refusing must leave the file as it was, with no attempt at repair.
  EXPECT_EQ(ReadFile(path), before);
}

// Blocks may lie in any order: the second block of the file comes first
// in the chain, and the next addition links a new one behind the last.
TEST(FolderOpenTest, ChainsInAnyOrder) {
  TempDir dir;
  std::string path = MakeFolder(dir, 129);
  std::string bytes = ReadFile(path);
  // The first 4 bytes of a block are the place of the next one, and the first block is at 256.
  // With 129 documents the 128 entries there are full, so a second block is linked.
  const std::uint32_t second = getl(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 256);
  SetBytes(path, 2, Le32(second));  // header -> second -> first -> end
  SetBytes(path, second, Le32(256));
  // The old first block must get link 0 as the new end; left alone, it would point back to the
  // second and close a loop, which Open refuses.
  SetBytes(path, 256, Le32(0));
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(path, &folder).ok());
  ASSERT_EQ(folder->docs().size(), 129u);
  // Records come in chain order, not in file or id order, so the second block's only document is
  // first.
  EXPECT_EQ(folder->docs()[0].iUDI, 129);
  // The chain now ends in the full block, so the addition needs a new one, although the second
  // block has room. The id must still be 130, while the last record in chain order is 128.
  ASSERT_TRUE(folder->AddDocument({.path = dir.Write("new.txt", "new")}).ok());
  folder.reset();
  ASSERT_TRUE(Folder::Open(path, &folder).ok());
  ASSERT_EQ(folder->docs().size(), 130u);
  EXPECT_EQ(folder->docs().back().iUDI, 130);
}

TEST(FolderOpenTest, ForeignFilesAreRefusedNotLoaded) {
  TempDir dir;
  std::unique_ptr<Folder> folder;
  EXPECT_FALSE(Folder::Open(dir.Write("empty", ""), &folder).ok());
  // Long enough for a header and a block, so its length alone does not give it away. Read as an
  // index size, "xx" is 0x7878 or 30840, far above the 4096 allowed.
  EXPECT_FALSE(Folder::Open(dir.Write("text", std::string(20000, 'x')), &folder).ok());
  EXPECT_FALSE(Folder::Open(dir.path(), &folder).ok());  // a directory
}

TEST(FolderLoadTest, StopsAtFirstFreeEntryOfEachBlock) {
  TempDir dir;
  std::string path = MakeFolder(dir, 131);  // 128 in the first block, 3 in the second
  // An id of 0 marks an entry as free. Entries 4 to 128 of this block are still filled in but are
  // no longer reached, while the second block is read as usual.
  SetBytes(path, 260 + 2 * 128, Le16(0));   // the first block's third entry now looks free
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(path, &folder).ok());
  std::vector<int> ids;
  for (const DOC& d : folder->docs()) ids.push_back(d.iUDI);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 129, 130, 131}));
}

TEST(FolderScanTest, HandsOverTheBlocksOpenLoads) {
  TempDir dir;
  std::string path = MakeFolder(dir, 131);  // blocks of 128 and 3
  std::vector<std::size_t> sizes;
  std::vector<int> ids;
  // Collects the size of each block handed over and the ids in it. Both lists grow across scans,
  // so they are compared or cleared before a later scan counts.
  auto visit = [&](std::span<const DOC> block) {
    sizes.push_back(block.size());
    for (const DOC& d : block) ids.push_back(d.iUDI);
  };
  // Scan takes the path and needs no open Folder; it must give the same records in the same order
  // as Open.
  ASSERT_TRUE(Folder::Scan(path, visit).ok());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{128, 3}));
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(path, &folder).ok());
  std::vector<int> loaded;
  for (const DOC& d : folder->docs()) loaded.push_back(d.iUDI);
  EXPECT_EQ(ids, loaded);
  // A writer holds it; the desktop program's hold lets readers in.
  EXPECT_EQ(Folder::Scan(path, visit, {.lock_wait_ms = 0}).code(), Status::Code::kBusy);
  // The writer has to go first: its hold would keep the next opener out.
  folder.reset();
  ASSERT_TRUE(Folder::Open(path, &folder, {.access = FolderAccess::kDesktop}).ok());
  EXPECT_TRUE(Folder::Scan(path, visit, {.lock_wait_ms = 0}).ok());

  // Damage in the second block: the first has been handed over by then.
  folder.reset();
  std::string bytes = ReadFile(path);
  std::uint32_t second_block = getl(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 256);
  // Puts document 129, the first entry of the second block, far past the end of the file.
  SetBytes(path, EntryOffset(second_block, 0) + kPointerOffset, Le32(4000000));
  sizes.clear();
  Status s = Folder::Scan(path, visit);
  EXPECT_EQ(s.code(), Status::Code::kCorruption);
  EXPECT_NE(s.message().find("document 129 lies past the end"), std::string::npos) << s.message();
  // A visitor may therefore have seen records by the time Scan fails, and must not take them for
  // the whole folder.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{128}));
}

// A record just added keeps the caller's values, while one read from the file shows what the entry
// could hold. Code that compares the two has to allow for blanks and for the shortened year.
TEST(FolderLoadTest, LoadedRecordsDifferFromAppendedOnes) {
  TempDir dir;
  std::string path = dir.path("F.ORV");
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(path, &folder).ok());
  PendingDocument p;
  p.path = dir.Write("README", "x");
  p.from = "Alice";
  // Day, month, year.
  p.day = {7, 3, 1992};
  ASSERT_TRUE(folder->AddDocument(p).ok());
  const DOC& added = folder->docs()[0];
  EXPECT_EQ(added.zsTo, "");
  EXPECT_EQ(added.iYear, 1992);

  // Ends the life of the record `added` refers to, so its checks stand before this line.
  folder.reset();
  ASSERT_TRUE(Folder::Open(path, &folder).ok());
  const DOC& loaded = folder->docs()[0];
  EXPECT_EQ(loaded.zsTo, std::string(20, ' '));
  EXPECT_EQ(loaded.zsFrom, "Alice");
  EXPECT_EQ(loaded.zsSubject, std::string(40, ' '));
  // 1992 is 7 * 256 + 200, and only the 200 fits in the entry's byte.
  EXPECT_EQ(loaded.iYear, 200);  // 1992 cut to 8 bits
  EXPECT_EQ(loaded.iMonth, 3);
  EXPECT_EQ(loaded.iDay, 7);
  EXPECT_EQ(loaded.cOldFileName, "README      ");
}

// kAdd holds no lock while open or while its sources are looked at (a
// reader is answered at once, another program adds meanwhile); under the
// lock it takes up what was added and asks again what is still to add.
TEST(FolderAddAccessTest, LocksOnlyWhileItWrites) {
  TempDir dir;
  const std::string path = dir.path("F.ORV");
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Create(path, &folder).ok());
  }
  // Tells whether a reader gets in right now. With no waiting time, a lock held at that moment
  // gives false instead of a delay.
  auto reader_answers = [&path] {
    std::unique_ptr<Folder> reader;
    return Folder::Open(path, &reader, {.access = FolderAccess::kRead, .lock_wait_ms = 0}).ok();
  };
  bool answered_while_preparing = false;
  FolderOptions options{.access = FolderAccess::kAdd, .lock_wait_ms = 0};
  // Called while the external document is being prepared, which makes it the place to look at the
  // lock from inside AddDocuments.
  options.volumes = [&](const std::string&) -> std::optional<VolumeInfo> {
    answered_while_preparing = reader_answers();
    return VolumeInfo{"ARCHIVE1", dir.path()};
  };
  std::unique_ptr<Folder> adder, other;
  ASSERT_TRUE(Folder::Open(path, &adder, options).ok());
  EXPECT_TRUE(reader_answers());
  ASSERT_TRUE(Folder::Open(path, &other, {.access = FolderAccess::kAdd}).ok());
  const std::string same = dir.Write("SAME.TXT", "same letter");
  // Added behind the back of `adder`, which opened the folder while it was empty and has yet to
  // learn of document 1.
  ASSERT_TRUE(other->AddDocument({.path = same}).ok());

  // A value the call would not pass here, so the check for 0 also proves that the question was
  // asked.
  std::size_t asked_since = 99;
  const std::vector<PendingDocument> batch = {
      {.path = same}, {.path = dir.Write("KEPT.TXT", "kept outside"), .external = true}};
  std::vector<Status> results;
  // The question gets a document and the index from which records are new to this folder: 0 here,
  // as it had none. Answering false drops that document alone, with kAlreadyExists in its result,
  // and the call as a whole still succeeds.
  EXPECT_TRUE(adder
                  ->AddDocuments(batch, &results,
                                 [&](const PendingDocument& doc, std::size_t since) {
                                   asked_since = since;
                                   return doc.path != same;
                                 })
                  .ok());
  EXPECT_TRUE(answered_while_preparing);
  EXPECT_EQ(asked_since, 0u);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].code(), Status::Code::kAlreadyExists);
  EXPECT_TRUE(results[1].ok()) << results[1].message();
  ASSERT_EQ(adder->docs().size(), 2u);
  // Id 1 went to the other program's document, so the ids must be given out under the lock, after
  // its record is taken up.
  EXPECT_EQ(adder->docs()[1].iUDI, 2);
  EXPECT_TRUE(adder->docs()[1].wDocStatus & kStatusExternal);
  EXPECT_TRUE(reader_answers());  // the lock went with the addition
  // Both records are in the file itself, not just in the list `adder` keeps.
  std::unique_ptr<Folder> reread;
  ASSERT_TRUE(Folder::Open(path, &reread, {.access = FolderAccess::kRead}).ok());
  EXPECT_EQ(reread->docs().size(), 2u);
}

}  // namespace
}  // namespace orv
