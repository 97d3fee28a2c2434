// The folder checker on a sound folder and on a table of damaged copies,
// each damaged one way: the finding it gives, whether it counts as damage,
// and that opening refuses exactly the files with damage.
#include "store/check.h"

#include <gtest/gtest.h>
#include <QProcess>

#include <filesystem>
#include <functional>

#include "store/folder.h"
#include "store/folder_format.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::Le16;
using test::Le32;

// Document 1 "alpha" at 16,644, document 2 kept on ARCHIVE1 in LETTERS
// (its record at 16,650, 19 bytes), document 3 empty at 16,669; the file
// ends at 16,670. With `two_blocks`, 129 documents of "ab" instead: the
// second block at 17,028, its one document behind it at 33,416.
std::string MakeFolder(const test::TempDir& dir, bool two_blocks) {
  // The offsets follow from the layout: a block at 256 has a 4-byte link and 128 entries of 128
  // bytes, so documents start at 260 + 16,384 = 16,644. "alpha" and its end byte take six bytes,
  // which puts the record at 16,650. In the large folder 128 documents of three bytes fill 384,
  // which puts the second block at 17,028.
  std::string path = dir.path(two_blocks ? "TWO.ORV" : "ONE.ORV");
  FolderOptions options;
  // Every path is reported as lying on ARCHIVE1 with the temporary directory as its root, so the
  // volume record does not depend on the machine.
  options.volumes = [&dir](const std::string&) -> std::optional<VolumeInfo> {
    return VolumeInfo{"ARCHIVE1", dir.path()};
  };
  std::unique_ptr<Folder> folder;
  EXPECT_TRUE(Folder::Create(path, &folder, options).ok());
  std::vector<PendingDocument> docs;
  if (two_blocks) {
    // One more than a block's 128 entries, which forces the second block.
    docs.assign(129, PendingDocument{.path = dir.Write("AB.TXT", "ab")});
  } else {
    std::string letters = dir.path("LETTERS");
    std::filesystem::create_directory(letters);
    docs.push_back({.path = dir.Write("A.TXT", "alpha")});
    // Only the volume record goes into the folder for this one; the text stays in its own file.
    docs.push_back({.path = dir.Write("LETTERS/B.TXT", "kept outside"), .external = true});
    docs.push_back({.path = dir.Write("EMPTY", "")});
  }
  std::vector<Status> results;
  EXPECT_TRUE(folder->AddDocuments(docs, &results).ok());
  return test::ReadFile(path);
}

// One row of the table: `apply` changes the bytes of a sound folder, and the checker must then
// give a finding that contains `finding` and is marked as `damage` says.
struct Damage {
  const char* name;
  bool two_blocks;
  std::function<void(std::string*)> apply;
  const char* finding;  // a part of the one finding expected
  bool damage;
  // Documents hidden behind a free entry: the folder opens with what a
  // reader sees, and refuses to be written to.
  bool hidden = false;
};

// Overwrites in place, so the offsets behind it stay valid. Bytes that reach past the end would
// lengthen the file, and an `at` beyond the end throws.
void Set(std::string* f, std::size_t at, const std::string& bytes) {
  f->replace(at, bytes.size(), bytes);
}

// Offsets used here: in the header, version at 0, first block at 2, index size at 6, last ID at
// 13. Entry n of the first block is at 260 + (n - 1) × 128, so document 3 is at 516. Within an
// entry the ID is at 0, the pointer at 2, the byte count at 101 and the status at 105. A change to
// MakeFolder's documents moves the offsets from 16,644 on.
const Damage kDamages[] = {
    {"header_cut_short", false, [](std::string* f) { f->resize(100); },
     "the header is cut short: the file has 100 bytes", true},
    {"index_size_zero", false, [](std::string* f) { Set(f, 6, Le16(0)); }, "index size 0", true},
    {"index_size_huge", false, [](std::string* f) { Set(f, 6, Le16(5000)); }, "index size 5000",
     true},
    {"first_block_past_end", false, [](std::string* f) { Set(f, 2, Le32(1000000)); },
     "index block at 1000000 lies past the end of the file", true},
    {"chain_loops_back", true, [](std::string* f) { Set(f, 17028, Le32(256)); },
     "the index chain comes back to the block at 256", true},
    {"block_cut_short", true, [](std::string* f) { f->resize(20000); },
     "index block at 17028 lies past the end of the file", true},
    {"document_past_end", false, [](std::string* f) { Set(f, 262, Le32(900000)); },
     "document 1 lies past the end of the file", true},
    {"count_past_end", false, [](std::string* f) { Set(f, 260 + 101, Le32(70000)); },
     "document 1 lies past the end of the file", true},
    {"pointer_into_header", false, [](std::string* f) { Set(f, 262, Le32(10)); },
     "document 1 points into the header (at 10)", true},
    {"no_end_byte", false, [](std::string* f) { Set(f, 16649, "!"); },
     "document 1: its 5 bytes at 16644 are not followed by 0x1A", false},
    {"record_without_end_byte", false, [](std::string* f) { Set(f, 16668, "?"); },
     "is not ended by NUL and 0x1A", false},
    {"record_without_nul", false,
     [](std::string* f) {
       // Cuts off the record's NUL at 16,667 and its end byte at 16,668, so the record runs to the
       // end of the file.
       f->resize(16667);
       // Document 3 pointed to 16,669, now outside the file, which would count as damage. Moved to
       // the last byte left, it keeps this case a mere note.
       Set(f, 516 + 2, Le32(16666));
     },
     "document 2: its volume record at 16650 has no NUL", false},
    {"record_climbs_out", false, [](std::string* f) { Set(f, 16659, "..\\"); },
     "climbs out of its volume with \"..\"", false},
    {"unknown_status_bit", false, [](std::string* f) { Set(f, 260 + 105, Le16(0x0010)); },
     "document 1 has status 16", false},
    {"id_gap", false, [](std::string* f) { Set(f, 516, Le16(7)); },
     "document 7 (entry at 516) follows document 2", false},
    {"first_id_not_one", false, [](std::string* f) { Set(f, 260, Le16(4)); },
     "the first document (entry at 260) has ID 4, not 1", false},
    {"header_id_far_ahead", false, [](std::string* f) { Set(f, 13, Le16(9)); },
     "the header's last document ID is 9, the last document's 3", false},
    {"id_behind_free_entry", false, [](std::string* f) { Set(f, 260 + 5 * 128, Le16(6)); },
     "entry at 900 holds ID 6 behind a free entry", false},
    {"first_id_zeroed", false, [](std::string* f) { Set(f, 260, Le16(0)); },
     "document 3 (entry at 516) stands after a free entry and is not listed", true, true},
    {"last_id_zeroed", false, [](std::string* f) { Set(f, 516, Le16(0)); },
     "the entry at 516 holds a document with ID 0 while the header's last ID, 3, is ahead", true,
     true},
    {"free_entry_in_full_block", true,
     [](std::string* f) {
       // The 128th and last entry of the first block, at 16,516, becomes free while a second block
       // still follows.
       Set(f, 260 + 127 * 128, Le16(0));
       // Brings the header down to the last document before the free entry. In last_id_zeroed the
       // header stays ahead of the zeroed entry, and that is damage.
       Set(f, 13, Le16(127));
     },
     "index block at 256 has free entries but is not the last block", false},
    {"version_two", false, [](std::string* f) { Set(f, 0, Le16(2)); },
     "the header's version is 2, not 1", false},
    {"bytes_left_at_the_end", false, [](std::string* f) { *f += "leftover"; },
     "8 bytes at 16670 behind the last document are referenced by no entry", false},
    {"bytes_no_entry_names", false,
     [](std::string* f) {
       // The start moves up one byte and the count drops from 5 to 4, so document 1 still ends at
       // its end byte, 16,649, and only the byte at 16,644 is left over.
       Set(f, 262, Le32(16645));
       Set(f, 361, Le32(4));
     },
     "1 bytes at 16644 are referenced by no entry", false},
    {"documents_overlap", false,
     [](std::string* f) {
       // Document 3 gets exactly the place and count of document 1, so its end byte is in order
       // and the overlap is what remains to be found.
       Set(f, 516 + 2, Le32(16644));
       Set(f, 516 + 101, Le32(5));
     },
     "document 3 (at 16644) overlaps document 1", true},
};

class CheckTest : public ::testing::TestWithParam<Damage> {};

// The check itself must succeed even on a damaged folder: damage is told through the findings, and
// a failed status is for a path that cannot be opened as a file.
std::vector<CheckFinding> Check(const std::string& path) {
  std::vector<CheckFinding> findings;
  EXPECT_TRUE(CheckFolder(path, &findings).ok());
  return findings;
}

TEST(CheckSoundTest, FoldersAsWrittenHaveNoFindings) {
  test::TempDir dir;
  for (bool two : {false, true}) {
    std::string path = dir.Write("F.ORV", MakeFolder(dir, two));
    for (const CheckFinding& f : Check(path)) ADD_FAILURE() << f.text;
  }
  std::vector<CheckFinding> findings;
  // A missing file and a directory fail with a message instead of giving findings.
  EXPECT_EQ(CheckFolder(dir.path("NONE.ORV"), &findings).message(),
            "?Open failed for file " + dir.path("NONE.ORV"));
  EXPECT_EQ(CheckFolder(dir.path(), &findings).message(),
            "?Open failed for file " + dir.path() + " (not a regular file)");
}

TEST_P(CheckTest, FindsTheDamage) {
  const Damage& d = GetParam();
  test::TempDir dir;
  std::string bytes = MakeFolder(dir, d.two_blocks);
  d.apply(&bytes);
  std::string path = dir.Write("F.ORV", bytes);
  std::vector<CheckFinding> findings = Check(path);
  bool found = false, damage = false;
  std::string all;
  for (const CheckFinding& f : findings) {
    all += f.text + "\n";
    // The text alone is not enough: the finding must also have the expected severity. Should
    // several match, the last one decides.
    if (f.text.find(d.finding) != std::string::npos) found = f.damage == d.damage;
    // Gathered over all findings, since one change can cause others besides the expected one, and
    // a single damage among them is enough for opening to refuse.
    damage = damage || f.damage;
  }
  EXPECT_TRUE(found) << all;
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(path, &folder);
  // Ties the checker to Folder::Open: notes alone must not stop a folder from opening, and damage
  // must, except where it only hides documents.
  EXPECT_EQ(s.ok(), !damage || d.hidden) << s.message() << "\n" << all;
  if (!s.ok()) {
    EXPECT_EQ(s.code(), Status::Code::kCorruption);
  }
  // The rest concerns folders that open while hiding documents; for the others the test ends here.
  if (!s.ok() || !folder->hides_documents()) return;
  EXPECT_TRUE(d.hidden);
  s = folder->AddDocument({.path = dir.Write("NEW.TXT", "new")});
  EXPECT_EQ(s.code(), Status::Code::kCorruption);
  EXPECT_NE(s.message().find("?Damaged folder " + path + " - "), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("orvtool salvage"), std::string::npos) << s.message();
  // The refused addition must not have changed a byte, so the hidden documents can still be
  // recovered.
  EXPECT_EQ(test::ReadFile(path), bytes);
}

// orvtool check: "ok" and status 0 for a sound folder; one line per
// finding, damage marked, and status 1 otherwise.
TEST(CheckToolTest, PrintsOkOrTheFindings) {
  test::TempDir dir;
  std::string bytes = MakeFolder(dir, false);
  // Output and errors are joined, so the expected text does not depend on which of the two the
  // tool writes to.
  auto run = [](const std::string& path, std::string* out) {
    QProcess tool;
    tool.start(ORV_BIN_DIR "/orvtool", {"check", QString::fromStdString(path)});
    EXPECT_TRUE(tool.waitForFinished(30000));
    *out = tool.readAllStandardOutput().toStdString() + tool.readAllStandardError().toStdString();
    return tool.exitCode();
  };
  std::string out;
  EXPECT_EQ(run(dir.Write("F.ORV", bytes), &out), 0);
  EXPECT_EQ(out, "ok\n");
  // What a killed addition leaves: notes only, status 0.
  EXPECT_EQ(run(dir.Write("F.ORV", bytes + "xy"), &out), 0);
  EXPECT_EQ(out,
            "note: 2 bytes at 16670 behind the last document are referenced by no entry; the "
            "next addition reclaims them\n");
  // Document 1 now points far outside, so its old place is unclaimed: five bytes and the end byte,
  // hence 6 bytes at 16,644. The two notes alone would leave the status at 0; the damage makes it
  // 1.
  Set(&bytes, 262, Le32(900000));
  EXPECT_EQ(run(dir.Write("F.ORV", bytes + "xy"), &out), 1);
  EXPECT_EQ(out,
            "damage: document 1 lies past the end of the file (at 900000, 5 bytes)\n"
            "note: 6 bytes at 16644 are referenced by no entry\n"
            "note: 2 bytes at 16670 behind the last document are referenced by no entry; the "
            "next addition reclaims them\n");
  EXPECT_EQ(run(dir.path("NONE.ORV"), &out), 1);
  EXPECT_EQ(out, "?Open failed for file " + dir.path("NONE.ORV") + "\n");
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Damages, CheckTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// GoogleTest finds this by the argument's namespace and prints the row's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

}  // namespace
}  // namespace orv
