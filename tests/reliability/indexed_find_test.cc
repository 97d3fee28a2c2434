// The index against a plain scan: Find passing over what the index rules
// out finds what Find over everything finds, on generated folders, after
// every way the index can be damaged or left behind.
#include "index/folder_index.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "foundation/settings.h"
#include "index/decoded_texts.h"
#include "index/duplicates.h"
#include "index/find_filter.h"
#include "index/memory_folder.h"
#include "retrieval/search.h"

namespace orv::index {
namespace {

using test::CacheHome;
using test::MemoryFolder;
using test::MemoryKey;

// Words of letters that fold and decode in every way Find knows, CJK text
// without spaces, control characters and line ends.
const std::vector<std::string> kPieces = {
    "M\xC3\xBCller",
    "M\xFCller",
    "M\xC3\x9CLLER",
    "rent",
    "Rent",
    "lease",
    "\xE2\x84\xAA"
    "elvin",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x89\x8B\xE7\xB4\x99",
    "\xC3\x9C"
    "bersetzung",
    "stra\xC3\x9F"
    "e",
    "\xC5\xBF",
    "ta\tb",
    " ",
    " ",
    " ",
    "\r\n",
    "\n",
    "an",
    "ber",
    "ing",
    "kal",
    "o",
    "re",
    "\xE9",
    "\x80",
    "cafe\xCC\x81",  // decomposed
    "caf\xC3\xA9",
    "\xCC\x81",
    "\xE3\x81\x8B\xE3\x82\x99"};

MemoryFolder Generated(std::mt19937& rng, int count) {
  MemoryFolder f;
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (std::size_t n = 20 + rng() % 400, k = 0; k < n; ++k)
      text += kPieces[rng() % kPieces.size()];
    f.Add("L" + std::to_string(i) + ".TXT", text, "To " + std::to_string(i));
  }
  return f;
}

// Find's hits; with `index`, passing over what it rules out and scanning
// the decoded texts it keeps (*kept_used counts those it gave back).
std::vector<std::size_t> FindHits(const MemoryFolder& f, std::string_view text,
                                  std::uint16_t options, FolderIndex* index,
                                  std::size_t* kept_used = nullptr) {
  FindRequest request{text, options, 1};
  std::vector<std::uint8_t> may_hold;
  std::unique_ptr<DecodedTexts> texts;
  std::size_t used = 0;
  if (index != nullptr) {
    std::size_t covered = 0;
    EXPECT_TRUE(index->Covered(f.docs, &covered).ok());
    EXPECT_TRUE(SubstringCandidates(*index, text, covered, f.docs.size(), &may_hold).ok());
    request.may_hold = [&](std::size_t i) { return may_hold[i] != 0; };
    EXPECT_TRUE(DecodedTexts::Open(index->db(), index->file(), covered, &texts, &may_hold).ok());
    request.decoded_text = [&](std::size_t i, std::string* kept) {
      if (!texts->Get(i, f.docs[i], kept)) return false;
      ++used;  // FindHits scans on one thread
      return true;
    };
  }
  if (kept_used != nullptr) *kept_used = 0;
  std::vector<std::size_t> hits;
  Status s = Find(f.docs, f.Reader(), request, [&](std::size_t i) { hits.push_back(i); });
  EXPECT_TRUE(s.ok()) << s.message();
  if (kept_used != nullptr) *kept_used = used;
  return hits;
}

// Search texts: pieces, substrings inside words, texts typed in UTF-8 for
// Windows-1252 letters, and raw slices of the documents.
std::vector<std::string> Needles(std::mt19937& rng, const MemoryFolder& f) {
  std::vector<std::string> needles = {"ller",
                                      "m\xC3\xBC",
                                      "\xC3\xBCll",
                                      "kelvin",
                                      "ent",
                                      "\xE8\xAA\x9E\xE3\x81\xAE",
                                      "ber",
                                      "rent re",
                                      "absent",
                                      "\xC3\xBC"
                                      "bersetzung",
                                      "STRA\xC3\x9F",
                                      "strasse",
                                      "ss",
                                      "s r",
                                      "tab",
                                      "ab",
                                      "caf\xC3\xA9",
                                      "CAFE\xCC\x81",
                                      "\xE3\x81\x8C"};
  for (int k = 0; k < 30; ++k) {
    const std::string& file = f.file;
    std::size_t at = kHeaderSize + rng() % (file.size() - kHeaderSize - 16);
    needles.push_back(file.substr(at, 3 + rng() % 6));
  }
  return needles;
}

void ExpectIndexedFindEqualsScan(std::mt19937& rng, const MemoryFolder& f, FolderIndex& index) {
  using namespace settings;
  for (const std::string& needle : Needles(rng, f))
    for (std::uint16_t options : {kSearchText, std::uint16_t(kSearchText | kMatchCase)})
      ASSERT_EQ(FindHits(f, needle, options, &index), FindHits(f, needle, options, nullptr))
          << "'" << needle << "' options " << options;
}

Status Update(FolderIndex& index, const MemoryFolder& f, UpdateReport* report,
              std::uint64_t batch_bytes = 16u << 20) {
  UpdateOptions options;
  options.batch_bytes = batch_bytes;
  return index.Update(f.docs, f.Reader(), options, report);
}

TEST(FolderIndexTest, FindPassingOverIndexedDocumentsFindsWhatAScanFinds) {
  CacheHome cache;
  std::mt19937 rng(21);
  MemoryFolder f = Generated(rng, 120);
  // One line longer than a row of the substring table, a needle across
  // each of its cuts.
  std::string line;
  while (line.size() < (5u << 19)) line += "lorem ipsum dolor ";
  line.replace(1u << 20, 7,
               "N\xC3\xA9"
               "edle");
  f.Add("LONG.TXT", line);
  std::unique_ptr<FolderIndex> index;
  ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &index).ok());
  UpdateReport report;
  ASSERT_TRUE(Update(*index, f, &report).ok());
  EXPECT_EQ(report.added, f.docs.size());
  ExpectIndexedFindEqualsScan(rng, f, *index);
  EXPECT_EQ(FindHits(f,
                     "n\xC3\xA9"
                     "edle",
                     settings::kSearchText, index.get()),
            std::vector<std::size_t>{f.docs.size() - 1});
  // The index does pass documents over.
  std::vector<std::uint8_t> may_hold;
  ASSERT_TRUE(SubstringCandidates(*index, "kelvin", f.docs.size(), f.docs.size(), &may_hold).ok());
  EXPECT_LT(std::count(may_hold.begin(), may_hold.end(), 1), static_cast<long>(f.docs.size()));
}

// Mails the reader decodes, of the same pieces: plain, base64 and a
// multipart with an HTML part, in turn, and a letter after every three.
MemoryFolder GeneratedMails(std::mt19937& rng, int count) {
  auto base64 = [](const std::string& in) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
      const std::size_t n = std::min<std::size_t>(3, in.size() - i);
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < 3; ++k)
        v = v << 8 | (k < n ? static_cast<std::uint8_t>(in[i + k]) : 0u);
      for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
      if (i % 57 == 54) out += '\n';
    }
    return out + '\n';
  };
  MemoryFolder f;
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (std::size_t n = 20 + rng() % 200, k = 0; k < n; ++k)
      text += kPieces[rng() % kPieces.size()];
    const std::string name = "M" + std::to_string(i) + ".EML";
    const std::string head = "From: Pia <p@example.org>\nTo: Jo <j@example.org>\nSubject: Note " +
                             std::to_string(i) + "\nMIME-Version: 1.0\nContent-Type: ";
    if (i % 4 == 0)
      f.Add(name, head + "text/plain; charset=utf-8\n\n" + text);
    else if (i % 4 == 1)
      f.Add(name, head + "text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
                      base64(text));
    else if (i % 4 == 2)
      f.Add(name, head + "multipart/alternative; boundary=b\n\n--b\n"
                         "Content-Type: text/plain; charset=utf-8\n\n" +
                      text + "\n--b\nContent-Type: text/html; charset=utf-8\n\n<html><body><p>" +
                      text + "</p></body></html>\n--b--\n");
    else
      f.Add("L" + std::to_string(i) + ".TXT", text);
  }
  return f;
}

// How many documents of `f` the index gives a kept decoded text for.
std::size_t KeptTexts(FolderIndex& index, const MemoryFolder& f) {
  std::size_t covered = 0, count = 0;
  EXPECT_TRUE(index.Covered(f.docs, &covered).ok());
  std::unique_ptr<DecodedTexts> texts;
  EXPECT_TRUE(DecodedTexts::Open(index.db(), index.file(), covered, &texts).ok());
  std::string text;
  for (std::size_t i = 0; i < f.docs.size(); ++i) count += texts->Get(i, f.docs[i], &text) ? 1 : 0;
  return count;
}

// Find scans the decoded texts the index keeps in place of reading each
// mail through the reader, with the hits of the plain scan; a kept text
// that is damaged, cut short, of another document or of a folder replaced
// since is never used.
TEST(FolderIndexTest, FindOverKeptDecodedTextsFindsWhatAScanFinds) {
  using namespace settings;
  CacheHome cache;
  std::mt19937 rng(33);
  MemoryFolder f = GeneratedMails(rng, 12);
  std::unique_ptr<FolderIndex> index;
  ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &index).ok());
  UpdateReport report;
  ASSERT_TRUE(Update(*index, f, &report).ok());
  EXPECT_EQ(KeptTexts(*index, f), 9u);  // the mails; the letters are scanned as stored
  {
    std::unique_ptr<DecodedTexts> texts;
    ASSERT_TRUE(DecodedTexts::Open(index->db(), index->file(), f.docs.size(), &texts).ok());
    std::string text;
    ASSERT_TRUE(texts->Get(1, f.docs[1], &text));
    EXPECT_NE(text.find("Note 1"), std::string::npos);
    EXPECT_EQ(text.find("base64"), std::string::npos);  // as the reader decoded it
    DOC other = f.docs[1];
    other.ulByteCount += 1;
    EXPECT_FALSE(texts->Get(1, other, &text));
    other = f.docs[1];
    other.iUDI = static_cast<std::uint16_t>(other.iUDI + 100);
    EXPECT_FALSE(texts->Get(1, other, &text));
  }
  // A text read with other languages than those in use now (as a scan's
  // would be) is not given back.
  ASSERT_TRUE(index->db().Exec("UPDATE texts SET reading = 'an engine xx' WHERE pos = 1").ok());
  EXPECT_EQ(KeptTexts(*index, f), 8u);
  ASSERT_TRUE(index->db().Exec("UPDATE texts SET reading = '' WHERE pos = 1").ok());
  // A row whose text would reach far past the file names none.
  ASSERT_TRUE(index->db().Exec("UPDATE texts SET size = size + (1 << 50) WHERE pos = 2").ok());
  EXPECT_EQ(KeptTexts(*index, f), 8u);
  ASSERT_TRUE(index->db().Exec("UPDATE texts SET size = size - (1 << 50) WHERE pos = 2").ok());

  std::vector<std::string> needles = {"pia", "M\xC3\xBCller", "kelvin", "note 5", "caf\xC3\xA9",
                                      "\xE8\xAA\x9E\xE3\x81\xAE"};
  for (int k = 0; k < 2; ++k) {  // raw slices of the stored bytes
    std::size_t at = kHeaderSize + rng() % (f.file.size() - kHeaderSize - 16);
    needles.push_back(f.file.substr(at, 3 + rng() % 6));
  }
  auto expect_as_scan = [&](const MemoryFolder& folder) {
    for (const std::string& needle : needles)
      for (std::uint16_t options : {kSearchText, std::uint16_t(kSearchText | kMatchCase)}) {
        if (options != kSearchText && needle != needles[1]) continue;  // case: Müller alone
        ASSERT_EQ(FindHits(folder, needle, options, index.get()),
                  FindHits(folder, needle, options, nullptr))
            << "'" << needle << "' options " << options;
      }
    // "pia" stands in every mail's text: each kept one is taken.
    std::size_t used = 0;
    FindHits(folder, "pia", kSearchText, index.get(), &used);
    EXPECT_EQ(used, KeptTexts(*index, folder));
  };
  expect_as_scan(f);

  // The first mail's text (the file's first bytes) blanked out, then the
  // file cut short: those texts are read through the reader again.
  const std::string file = TextsFile(index->file());
  test::SetBytes(file, 0, std::string(40, ' '));
  EXPECT_EQ(KeptTexts(*index, f), 8u);
  expect_as_scan(f);
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  const std::size_t left = KeptTexts(*index, f);
  EXPECT_LT(left, 8u);
  expect_as_scan(f);

  // The next update writes a new document's text past the last one named.
  f.Add("NEW.EML", "From: Pia <p@example.org>\nSubject: New\n\nkelvin and M\xC3\xBCller\n");
  ASSERT_TRUE(Update(*index, f, &report).ok());
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(KeptTexts(*index, f), left + 1);
  expect_as_scan(f);

  // A folder in its place with other documents: nothing of the index is used.
  MemoryFolder other = GeneratedMails(rng, 8);
  EXPECT_EQ(KeptTexts(*index, other), 0u);
  expect_as_scan(other);
}

// Each way the database can be lost or damaged, then the next update.
TEST(FolderIndexTest, DamagedDeletedOrKilledIndexIsRebuiltAndAnswersAsTheScan) {
  CacheHome cache;
  std::mt19937 rng(1);
  MemoryFolder f = Generated(rng, 60);
  const std::string file = IndexFile(MemoryKey());
  struct Damage {
    const char* what;
    std::function<void()> apply;
  } damages[] = {
      {"deleted", [&] { std::filesystem::remove(file); }},
      {"truncated",
       [&] { std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2); }},
      {"overwritten",
       [&] { test::SetBytes(file, 0, std::string(std::filesystem::file_size(file), 'x')); }},
      {"killed mid-update",
       [&] {
         std::filesystem::remove(file);
         pid_t child = ::fork();
         if (child == 0) {
           std::unique_ptr<FolderIndex> index;
           if (!FolderIndex::Open(MemoryKey(), &index).ok()) ::_exit(1);
           std::atomic<int> reads{0};
           ReadFn dying = [&](std::uint64_t offset, Bytes dst, std::size_t* got) {
             if (++reads == 70) ::raise(SIGKILL);  // in the third batch of a few documents
             return f.Reader()(offset, dst, got);
           };
           UpdateOptions options;
           options.batch_bytes = 16 * 1024;
           UpdateReport report;
           index->Update(f.docs, dying, options, &report);
           ::_exit(2);
         }
         int status = 0;
         ::waitpid(child, &status, 0);
         ASSERT_TRUE(WIFSIGNALED(status));
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    {
      std::unique_ptr<FolderIndex> index;
      ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &index).ok());
      UpdateReport report;
      ASSERT_TRUE(Update(*index, f, &report).ok());
    }
    d.apply();
    std::unique_ptr<FolderIndex> index;
    Status s = FolderIndex::Open(MemoryKey(), &index);
    ASSERT_TRUE(s.ok()) << s.message();
    std::size_t covered = 0;
    ASSERT_TRUE(index->Covered(f.docs, &covered).ok());
    EXPECT_LT(covered, f.docs.size());
    ExpectIndexedFindEqualsScan(rng, f, *index);  // before the update too
    UpdateReport report;
    s = Update(*index, f, &report);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(report.before + report.added, f.docs.size());
    ASSERT_TRUE(index->Covered(f.docs, &covered).ok());
    EXPECT_EQ(covered, f.docs.size());
    ExpectIndexedFindEqualsScan(rng, f, *index);
  }
}

TEST(FolderIndexTest, ExtendedAfterAdditionsRebuiltWhenTheListNoLongerMatches) {
  CacheHome cache;
  std::mt19937 rng(3);
  MemoryFolder f = Generated(rng, 30);
  std::unique_ptr<FolderIndex> index;
  ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &index).ok());
  UpdateReport report;
  ASSERT_TRUE(Update(*index, f, &report).ok());
  EXPECT_TRUE(report.rebuilt);

  f.Add("NEW.TXT", "a new letter about the lease");
  ASSERT_TRUE(Update(*index, f, &report).ok());
  EXPECT_FALSE(report.rebuilt);
  EXPECT_EQ(report.before, 30u);
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(FindHits(f, "new letter", settings::kSearchText, index.get()),
            std::vector<std::size_t>{30});

  // Another folder of the same name: its entries differ from the start.
  MemoryFolder other = Generated(rng, 10);
  std::size_t covered = 99;
  ASSERT_TRUE(index->Covered(other.docs, &covered).ok());
  EXPECT_EQ(covered, 0u);
  ASSERT_TRUE(Update(*index, other, &report).ok());
  EXPECT_TRUE(report.rebuilt);
  EXPECT_EQ(report.added, 10u);
  ExpectIndexedFindEqualsScan(rng, other, *index);
}

TEST(FolderIndexTest, TwoUpdatersAtOnceLeaveOneWholeIndex) {
  CacheHome cache;
  std::mt19937 rng(5);
  MemoryFolder f = Generated(rng, 80);
  std::unique_ptr<FolderIndex> a, b;
  ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &a).ok());
  ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &b).ok());
  Status sa, sb;
  UpdateReport ra, rb;
  std::thread ta([&] { sa = Update(*a, f, &ra, 8 * 1024); });
  std::thread tb([&] { sb = Update(*b, f, &rb, 8 * 1024); });
  ta.join();
  tb.join();
  ASSERT_TRUE(sa.ok()) << sa.message();
  ASSERT_TRUE(sb.ok()) << sb.message();
  EXPECT_EQ(ra.added + rb.added, f.docs.size());
  std::size_t covered = 0;
  ASSERT_TRUE(a->Covered(f.docs, &covered).ok());
  EXPECT_EQ(covered, f.docs.size());
  ExpectIndexedFindEqualsScan(rng, f, *a);
}

TEST(FolderIndexTest, TheCacheIsPrivate) {
  CacheHome cache;
  MemoryFolder f;
  f.Add("A.TXT", "text");
  std::unique_ptr<FolderIndex> index;
  ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &index).ok());
  UpdateReport report;
  ASSERT_TRUE(Update(*index, f, &report).ok());
  using std::filesystem::perms;
  auto mode = [](const std::string& p) { return std::filesystem::status(p).permissions(); };
  EXPECT_EQ(mode(CacheDirectory()), perms::owner_all);
  for (const std::string& file : {index->file(), index->file() + "-wal"})
    EXPECT_EQ(mode(file), perms::owner_read | perms::owner_write) << file;
}

TEST(DuplicatesTest, NamesTheFirstDocumentWithTheSameBytesIndexedOrNot) {
  CacheHome cache;
  MemoryFolder f;
  f.Add("A.TXT", "same size, other bytes");
  f.Add("B.TXT", "the bytes of the letter");
  f.Add("C.TXT", "the bytes of the letter");
  f.Add("EXT.TXT", "the bytes of the letter").wDocStatus = kStatusExternal;
  const std::string letter = cache.dir().Write("letter.txt", "the bytes of the letter");
  const std::string other = cache.dir().Write("other.txt", "not like any one of them");
  const std::string empty = cache.dir().Write("empty.txt", "");
  std::unique_ptr<FolderIndex> index;
  ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &index).ok());
  UpdateReport report;
  ASSERT_TRUE(Update(*index, f, &report).ok());
  for (FolderIndex* with : {static_cast<FolderIndex*>(nullptr), index.get()}) {
    std::optional<std::size_t> found;
    ASSERT_TRUE(FindDuplicate(f.docs, f.Reader(), letter, with, f.docs.size(), &found).ok());
    EXPECT_EQ(found, std::optional<std::size_t>(1));
    ASSERT_TRUE(FindDuplicate(f.docs, f.Reader(), other, with, f.docs.size(), &found).ok());
    EXPECT_EQ(found, std::nullopt);
    ASSERT_TRUE(FindDuplicate(f.docs, f.Reader(), empty, with, f.docs.size(), &found).ok());
    EXPECT_EQ(found, std::nullopt);
  }
  EXPECT_EQ(AlreadyInFolderText(2, "B.TXT"), "Already in this folder as document 2 (B.TXT)");
}

}  // namespace
}  // namespace orv::index
