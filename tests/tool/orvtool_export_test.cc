// orvtool export, digest and verify, run as a user runs them: exported bytes
// equal the stored ones, nothing is ever overwritten, and the digest is
// the one doc/folder_format.md tells anyone how to recompute.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QDir>
#include <QProcess>
#include <string>
#include <vector>

#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::ReadFile;
using test::RunOrvtool;
using test::TempDir;

// The digest comes back as 32 raw bytes, not as text. RecomputedDigest feeds these raw bytes into
// the next hash, so Hex is applied only to a final result.
std::string Sha256(const std::string& bytes) {
  unsigned char out[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(out), size);
}

// Writes the high four bits first, so the byte 0xD3 becomes "d3". The loop variable is unsigned
// because a negative char would index before the start of kDigits.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out;
}

// Reads four bytes with the lowest first, by starting at the last one and shifting: 04 41 00 00
// gives 0x4104, or 16644. The cast keeps a byte above 0x7F from being sign-extended over the
// higher bits.
std::uint32_t Le32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The digest of the first `n` documents, from the folder's bytes by the
// recipe of doc/folder_format.md (a folder of one block).
std::string RecomputedDigest(const std::string& folder, int n) {
  // The chain starts from the hash of a fixed text, so even zero documents have a digest. Each
  // round hashes the previous result together with one document, which makes the order of the
  // documents count.
  std::string h = Sha256("orvane digest 1");
  for (int i = 0; i < n; ++i) {
    // The entries start at 260 and are 128 bytes apart: document 1 is at 260, document 2 at 388.
    // This holds only within the first block.
    std::size_t entry = 256 + 4 + 128 * static_cast<std::size_t>(i);
    std::string item = folder.substr(Le32At(folder, entry + 2), Le32At(folder, entry + 101));
    // The entry's bytes 2 to 5, where the document lies in the file, are left out, so the digest
    // does not depend on its position. The 101 bytes from 6 on run to byte 106 and so take in the
    // size read at 101.
    h = Sha256(h + folder.substr(entry, 2) + folder.substr(entry + 6, 101) + Sha256(item));
  }
  return Hex(h);
}

// Returns only the pieces that `end` closes; text after the last one is dropped. "a\r\nb" split at
// "\r\n" gives just "a", so a manifest whose last row lacked its line end would come out one row
// short.
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; (next = text.find(end, at)) != std::string::npos;
       at = next + end.size())
    lines.push_back(text.substr(at, next - at));
  return lines;
}

class OrvtoolExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunOrvtool({"new", "F"}, dir_.path()).status, 0);
    // The length is given because the text holds a zero byte, at which a plain literal would stop
    // after five characters.
    dir_.Write("RENT.TXT", std::string("Rent\x1A\0due\n", 10));
    // 70000 bytes is more than a 16-bit size can hold.
    dir_.Write("NOTE.DOC", std::string(70000, 'n'));
    Add("RENT.TXT", "Anna Keller", "Rent for March", "3/15/1926");
    // The empty From and the punctuation in the subject exercise the naming of exported files and
    // the quoting in the manifest.
    Add("NOTE.DOC", "", "a/b: \"c\"?", "12/31/99");
  }
  // A failed ASSERT here leaves only this helper, and the calling test goes on. The To value has a
  // comma in it so that the manifest has to quote it.
  void Add(const std::string& file, const std::string& from, const std::string& subject,
           const std::string& date) {
    auto r = RunOrvtool({"add", "F.ORV", file, "--from", from, "--subject", subject, "--date", date,
                         "--to", "Bob, Jr."},
                        dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string Digest() { return RunOrvtool({"digest", "F.ORV"}, dir_.path()).out; }

  TempDir dir_;
};

TEST_F(OrvtoolExportTest, StoredBytesUnderReadableNamesAndAManifestEndingInTheDigest) {
  auto r = RunOrvtool({"export", "F.ORV", "out"}, dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "exported 2 to out\n");
  // A name is made of the date, From, subject and document number, with the extension in lower
  // case. In the second, the empty From is left out, and each of / : " ? turns into an underscore,
  // so a/b: "c"? becomes a_b_ _c__.
  const std::string names[] = {"1926-03-15 Anna Keller - Rent for March (1).txt",
                               "1999-12-31 - a_b_ _c__ (2).doc"};
  const std::string sources[] = {"RENT.TXT", "NOTE.DOC"};
  // cmp exits with 0 only when both files hold the same bytes, including the 0x1A and the zero
  // byte of RENT.TXT.
  for (int i = 0; i < 2; ++i) {
    QProcess cmp;
    cmp.start("cmp", {QString::fromStdString(dir_.path(sources[i])),
                      QString::fromStdString(dir_.path("out/" + names[i]))});
    ASSERT_TRUE(cmp.waitForFinished(30000));
    EXPECT_EQ(cmp.exitCode(), 0) << names[i] << cmp.readAllStandardError().toStdString();
  }

  std::vector<std::string> rows = Lines(ReadFile(dir_.path("out/manifest.csv")), "\r\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "ID,File,Stored name,Size,Date,To,From,Subject,Kind,SHA-256,Name,Tags,Notes");
  EXPECT_EQ(rows[1], "1," + names[0] + ",RENT.TXT,10,1926-03-15,\"Bob, Jr.\",Anna Keller," +
                         "Rent for March,stored," + Hex(Sha256(ReadFile(dir_.path("RENT.TXT")))) + ",,,");
  // A field with a comma or a quote is put in quotes and its own quotes are doubled, while the
  // empty From stays an empty field.
  EXPECT_EQ(rows[2], "2," + names[1] + ",NOTE.DOC,70000,1999-12-31,\"Bob, Jr.\",," +
                         "\"a/b: \"\"c\"\"?\",stored," +
                         Hex(Sha256(ReadFile(dir_.path("NOTE.DOC")))) + ",,,");
  // Worked out from the folder's bytes without orvtool, so the manifest row and the digest command
  // are both held to an independent result.
  const std::string digest = RecomputedDigest(ReadFile(dir_.path("F.ORV")), 2);
  EXPECT_EQ(rows[3], "digest,2,,,,,,,," + digest + ",,,");
  EXPECT_EQ(Digest(), "2 " + digest + "\n");
}

TEST_F(OrvtoolExportTest, ADirectoryHoldingAnyOfTheNamesIsRefusedBeforeAnythingIsWritten) {
  // The second name belongs to document 2: the clash must be found before document 1 is written,
  // not on reaching document 2.
  for (const char* taken : {"manifest.csv", "1999-12-31 - a_b_ _c__ (2).doc"}) {
    QDir(QString::fromStdString(dir_.path())).mkpath("out");
    dir_.Write(std::string("out/") + taken, "mine");
    auto r = RunOrvtool({"export", "F.ORV", "out"}, dir_.path());
    EXPECT_EQ(r.status, 1) << taken;
    EXPECT_EQ(r.err, std::string("?Export refused: out already holds ") + taken +
                         "; nothing was written\n");
    // The one file left is the one planted above.
    EXPECT_EQ(QDir(QString::fromStdString(dir_.path("out"))).entryList(QDir::Files).size(), 1)
        << taken;
    EXPECT_EQ(ReadFile(dir_.path(std::string("out/") + taken)), "mine");
    // Without this the next round would find two files in the directory.
    QDir(QString::fromStdString(dir_.path("out"))).removeRecursively();
  }
}

TEST_F(OrvtoolExportTest, VerifyTellsTheSameFirstDocumentsFromChangedOrMissingOnes) {
  // Read before the third document is added, so both digests describe the folder as it was with
  // two.
  const std::string folder = ReadFile(dir_.path("F.ORV"));
  const std::string one = RecomputedDigest(folder, 1), two = RecomputedDigest(folder, 2);
  Add("RENT.TXT", "Later", "Grows", "1/1/27");  // a folder that grew still holds the same first two
  // The digest of two documents must not pass for the first one alone, and asking for four of
  // three names the first missing document. Both are answers on standard output with status 1,
  // unlike a malformed digest, which is misuse with status 2.
  struct Case {
    const char* n;
    std::string digest;
    int status;
    std::string out;
  } cases[] = {
      {"2", two, 0, "ok: the first 2 documents are those the digest was taken from\n"},
      {"1", one, 0, "ok: the first 1 documents are those the digest was taken from\n"},
      {"1", two, 1, "differs: the first 1 documents are not those the digest was taken from\n"},
      {"4", two, 1, "differs: the folder holds 3 documents; document 4 of 4 is missing\n"},
  };
  for (const Case& c : cases) {
    auto r = RunOrvtool({"verify", "F.ORV", c.n, c.digest}, dir_.path());
    EXPECT_EQ(r.status, c.status) << c.n << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// The worked example of doc/folder_format.md, and the digest it gives there.
TEST(OrvtoolDigestTest, TheWorkedExampleOfTheFormatDocument) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  dir.Write("LETTER.TXT", "Dear Bob");
  // Every field is given, even the empty ones: orvtool would otherwise look for To, From and
  // Subject in the document and take the date from the file, and the digest covers those fields.
  ASSERT_EQ(RunOrvtool({"add", "F.ORV", "LETTER.TXT", "--to", "Bob", "--from", "", "--subject", "",
                        "--date", "3/15/92"},
                       dir.path())
                .status,
            0);
  // A literal value, so a change made alike to orvtool and to RecomputedDigest still fails here.
  EXPECT_EQ(RunOrvtool({"digest", "F.ORV"}, dir.path()).out,
            "1 d3b40d404288f0fc9b4412e548af73c1841533bc1aa5136c1d467c1ecc7d7c21\n");
}

}  // namespace
}  // namespace orv
