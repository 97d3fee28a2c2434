// orvtool new, add and list, run as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;
using test::Le32;
using test::ReadFile;
using test::RunOrvtool;
using test::SetBytes;
using test::TempDir;

TEST(OrvtoolFolderTest, NewAddsTheExtensionAndNeverOverwrites) {
  TempDir dir;
  auto r = RunOrvtool({"new", "LETTERS"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.path("LETTERS.ORV")).size(), 16644u);
  EXPECT_EQ(RunOrvtool({"new", "OLD.DAT"}, dir.path()).status, 0);
  EXPECT_TRUE(FileExists(dir.path("OLD.DAT")));

  r = RunOrvtool({"new", "LETTERS"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "?Open Failed, File already exits - LETTERS.ORV\n");

  // salvage names its new folder the same way.
  r = RunOrvtool({"salvage", "LETTERS.ORV", "SAVED"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(dir.path("SAVED.ORV")));
  EXPECT_FALSE(FileExists(dir.path("SAVED")));
}

// A name with no file name in it is refused as New Folder refuses it,
// rather than making a hidden ".ORV".
TEST(OrvtoolFolderTest, NewRefusesANameOfNothing) {
  TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"", ".ORV"}, {"sub/", "sub/.ORV"}, {".ORV", ".ORV"}};
  for (const auto& [typed, formed] : cases) {
    auto r = RunOrvtool({"new", typed}, dir.path());
    EXPECT_EQ(r.status, 1) << typed;
    EXPECT_EQ(r.err, "?Open Failed for file - " + formed + "\n");
    EXPECT_FALSE(FileExists(dir.path(formed))) << typed;
  }
}

TEST(OrvtoolFolderTest, AddThenListShowsEveryColumn) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  dir.Write("RENT.TXT", std::string(987, 'r'));
  auto r = RunOrvtool({"add", "F.ORV", "RENT.TXT", "--to", "Harold", "--from", "M\xC3\xBCller",
                       "--subject", "Rent", "--date", "3/7/92"},
                      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "added 1\n");

  r = RunOrvtool({"list", "F.ORV"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string header =
      "      ID       Name       Size      Date           To                    From        "
      "                Subject                  \n";
  const std::string line = std::string("       1 RENT    TXT         987  3/ 7/1992 Harold") +
                           std::string(15, ' ') + "M\xC3\xBCller" + std::string(15, ' ') + "Rent" +
                           std::string(36, ' ') + "\n";
  EXPECT_EQ(r.out, header + line);
  EXPECT_EQ(header.size(), 127u);  // 126 characters and the newline

  r = RunOrvtool({"list", "F.ORV", "--settings", "9"}, dir.path());  // ID and date
  EXPECT_EQ(r.out, "      ID    Date   \n       1  3/ 7/1992\n");
  r = RunOrvtool({"list", "F.ORV", "--settings", "0"}, dir.path());
  EXPECT_EQ(r.out, "\n\n");
}

// Wide characters take two cells: every row's From starts at the same
// cell, whatever the To before it holds.
TEST(OrvtoolFolderTest, ListPadsWideCharactersByCells) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  dir.Write("L.TXT", "x");
  for (const char* to : {"Bob", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xEF\xBC\xAD\xEF\xBD\x89",
                         "e\xCC\x81t\xC3\xA9"})
    ASSERT_EQ(RunOrvtool({"add", "F.ORV", "L.TXT", "--to", to, "--from", "Zed", "--subject", "S",
                          "--date", "1/2/2026"},
                         dir.path())
                  .status,
              0);
  auto r = RunOrvtool({"list", "F.ORV", "--settings", "48"}, dir.path());  // To and From
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string want_rows[] = {
      " Bob                  Zed                 ",
      " \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E               Zed                 ",
      " \xEF\xBC\xAD\xEF\xBD\x89                 Zed                 ",
      " e\xCC\x81t\xC3\xA9                  Zed                 ",
  };
  std::string want = "        To                    From        \n";
  for (const std::string& row : want_rows) want += row + "\n";
  EXPECT_EQ(r.out, want);
}

TEST(OrvtoolFolderTest, AddReadsMissingFieldsOutOfTheDocument) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  dir.Write("L.TXT", "To: Accounts Department of Brightwater\nFrom: Tom\nSubject: Invoice\n");
  ASSERT_EQ(RunOrvtool({"add", "F.ORV", "L.TXT", "--subject", "Given"}, dir.path()).status, 0);
  std::string f = ReadFile(dir.path("F.ORV"));
  // The form keeps 19 of the 20 characters the reader fills in; a given
  // subject wins over the document's.
  EXPECT_EQ(f.substr(260 + 6, 20), std::string("Accounts Department") + '\0');
  EXPECT_EQ(f.substr(260 + 26, 20), "Tom" + std::string(16, ' ') + '\0');
  EXPECT_EQ(f.substr(260 + 46, 6), std::string("Given") + '\0');
}

TEST(OrvtoolFolderTest, AddDeletesOnlyWhenAskedAndDatesFromTheFile) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F.ORV"}, dir.path()).status, 0);
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
  auto deleted = RunOrvtool({"add", "F.ORV", "A.TXT", "--delete"}, dir.path());
  EXPECT_EQ(deleted.out, "added 1\n");
  EXPECT_EQ(deleted.err, "Moved A.TXT to the Trash.\n");
  EXPECT_FALSE(FileExists(dir.path("A.TXT")));
  EXPECT_EQ(ReadFile(dir.path("data/Trash/files/A.TXT")), "a");
  EXPECT_EQ(RunOrvtool({"add", "F.ORV", "B.TXT"}, dir.path()).out, "added 2\n");
  EXPECT_TRUE(FileExists(dir.path("B.TXT")));

  std::string listing = RunOrvtool({"list", "F.ORV", "--settings", "8"}, dir.path()).out;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char today[32];
  std::snprintf(today, sizeof today, " %2d/%2d/%4d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  EXPECT_NE(listing.find(today), std::string::npos) << listing;

  // A date that is not a real one: the message, and nothing added or deleted.
  const std::string before = ReadFile(dir.path("F.ORV"));
  auto r = RunOrvtool({"add", "F.ORV", "B.TXT", "--delete", "--date", "next tuesday"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "?Bad date - next tuesday. Write month/day/year, for example 3/15/1992.\n");
  EXPECT_EQ(ReadFile(dir.path("F.ORV")), before);
  EXPECT_TRUE(FileExists(dir.path("B.TXT")));
}

// --date as the details form takes it: month/day/year, ISO 8601, without
// the year (this year), or empty for no date (a blank column).
TEST(OrvtoolFolderTest, AddTakesTheDateFormsTheFormTakes) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F.ORV"}, dir.path()).status, 0);
  dir.Write("A.TXT", "a");
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const struct {
    const char* date;
    std::string shown;
  } kCases[] = {
      {"3/15/1992", "  3/15/1992"},
      {"2026-12-24", " 12/24/2026"},
      {"12/24", " 12/24/" + std::to_string(tm.tm_year + 1900)},
      {"", "           "},
  };
  for (const auto& c : kCases) {
    auto r = RunOrvtool({"add", "F.ORV", "A.TXT", "--date", c.date}, dir.path());
    ASSERT_EQ(r.status, 0) << c.date << ": " << r.err;
    std::string listing = RunOrvtool({"list", "F.ORV", "--settings", "8"}, dir.path()).out;
    EXPECT_EQ(listing.substr(listing.rfind('\n', listing.size() - 2) + 1), c.shown + "\n")
        << c.date;
  }
}

// --sort orders as the window's "Sort by" does: texts by collation (case
// and accents aside), dates by the real date; ties keep the list order.
TEST(OrvtoolFolderTest, ListSortsByAColumn) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  struct Doc {
    const char* to;
    const char* date;
  };
  for (Doc d : {Doc{"bravo", "1/2/105"}, Doc{"\xC3\x89mile", "12/31/99"}, Doc{"alpha", "1/1/105"},
                Doc{"ALPHA", "6/1/99"}}) {
    dir.Write("L.TXT", d.to);
    ASSERT_EQ(RunOrvtool({"add", "F.ORV", "L.TXT", "--to", d.to, "--from", "x", "--subject", "y",
                          "--date", d.date},
                         dir.path())
                  .status,
              0);
  }
  auto ids = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"list", "F.ORV", "--settings", "1"});
    auto r = RunOrvtool(args, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out;
    for (char c : r.out.substr(r.out.find('\n') + 1))
      if (c != ' ') out += c == '\n' ? ',' : c;
    return out;
  };
  EXPECT_EQ(ids({}), "1,2,3,4,");
  EXPECT_EQ(ids({"--sort", "to"}), "3,4,1,2,");
  EXPECT_EQ(ids({"--sort", "TO", "--reverse"}), "2,1,3,4,");
  EXPECT_EQ(ids({"--sort", "date"}), "4,2,3,1,");

  auto r = RunOrvtool({"list", "F.ORV", "--sort", "colour"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "?Sort by one of: id, name, size, date, to, from, subject\n");
  EXPECT_EQ(r.out, "");
}

TEST(OrvtoolFolderTest, FailuresGoToStandardError) {
  TempDir dir;
  dir.Write("JUNK.ORV", std::string(300, '\xff'));
  auto r = RunOrvtool({"list", "JUNK.ORV"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("?Damaged folder JUNK.ORV - "), std::string::npos) << r.err;

  r = RunOrvtool({"add", "NONE.ORV", "X"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "?Open failed for file NONE.ORV\n");
  r = RunOrvtool({"list", "JUNK.ORV", "--settings", "70000"}, dir.path());
  EXPECT_EQ(r.status, 2);  // a value of the wrong form
}

// A listing goes out as the index is read: damage in a later block comes
// after the lines of the blocks before it, and the status says so.
TEST(OrvtoolFolderTest, ListShowsTheBlocksBeforeTheDamage) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  std::vector<std::string> add{"add", "F.ORV"};
  for (int i = 0; i < 130; ++i) add.push_back(dir.Write("L" + std::to_string(i) + ".TXT", "x"));
  add.insert(add.end(), {"--to", "T", "--from", "F", "--subject", "S", "--date", "1/2/100"});
  ASSERT_EQ(RunOrvtool(add, dir.path()).status, 0);
  auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  EXPECT_EQ(lines(RunOrvtool({"list", "F.ORV"}, dir.path()).out), 1 + 130);

  const std::string bytes = ReadFile(dir.path("F.ORV"));
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint32_t second = b[256] | b[257] << 8 | b[258] << 16 | std::uint32_t{b[259]} << 24;
  SetBytes(dir.path("F.ORV"), second + 4 + 2, Le32(0x7FFFFFFF));  // entry 129's bytes
  auto r = RunOrvtool({"list", "F.ORV"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.out), 1 + 128);
  EXPECT_EQ(r.err, "?Damaged folder F.ORV - document 129 lies past the end of the file\n");
}

TEST(OrvtoolFolderTest, AddManyFilesAtOnceReportsEachFailure) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  auto r = RunOrvtool({"add", "F.ORV", "A.TXT", "GONE.TXT", "B.TXT"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "added 1\nadded 2\n");
  EXPECT_EQ(r.err, "Crash ?Open failed for - GONE.TXT -  1.\n");
}

// Each file is named beside the first file of the call (of those added)
// or document of the folder with the same bytes; files of one size with
// other bytes are none, nor is a file of a size no other has.
TEST(OrvtoolFolderTest, AddNamesTheFirstFileOrDocumentWithTheSameBytes) {
  TempDir dir;
  dir.Write("IN.TXT", "in the folder");
  for (const char* name : {"A.TXT", "C.TXT", "E.TXT"}) dir.Write(name, "letter one");
  for (const char* name : {"B.TXT", "D.TXT"}) dir.Write(name, "letter two");
  dir.Write("F.TXT", "in the folder");
  dir.Write("G.TXT", "a size of its own");
  const std::vector<std::string> files = {"A.TXT", "B.TXT", "C.TXT", "F.TXT",
                                          "D.TXT", "E.TXT", "G.TXT"};
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    std::filesystem::remove(dir.path("F.ORV"));
    ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
    ASSERT_EQ(RunOrvtool({"add", "F.ORV", "IN.TXT", "--date", "1/1/126"}, dir.path()).status, 0);
    std::vector<std::string> args = {"add", "F.ORV"};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), {"--date", "1/1/126"});
    if (skip) args.push_back("--skip-duplicates");
    auto r = RunOrvtool(args, dir.path());
    EXPECT_EQ(r.status, 0);
    const std::string left = skip ? " - not added\n" : "\n";
    EXPECT_EQ(r.err, "C.TXT: Already in this call as A.TXT" + left +
                         "F.TXT: Already in this folder as document 1 (IN.TXT)" + left +
                         "D.TXT: Already in this call as B.TXT" + left +
                         "E.TXT: Already in this call as A.TXT" + left);
    EXPECT_EQ(r.out, skip ? "added 2\nadded 3\nadded 4\n"
                          : "added 2\nadded 3\nadded 4\nadded 5\nadded 6\nadded 7\nadded 8\n");
  }
}

TEST(OrvtoolFolderTest, AFullDiskIsReportedAndTheFolderStaysSound) {
  TempDir dir;
  ASSERT_EQ(RunOrvtool({"new", "F"}, dir.path()).status, 0);
  dir.Write("BIG.BIN", std::string(3 << 20, 'b'));
  dir.Write("BIG2.BIN", std::string(3 << 20, 'c'));
  // A file size limit of 2,000 KiB makes the copy fail with EFBIG. The
  // failure names its file; the files that fail alike share one line.
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(dir.path()));
  p.start("/bin/sh", {"-c", "ulimit -f 2000; exec \"$0\" add F.ORV BIG.BIN BIG2.BIN",
                      ORV_BIN_DIR "/orvtool"});
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_EQ(p.readAllStandardError().toStdString(),
            "BIG.BIN and 1 more: Crash ?Disk Error -  1.\n");
  // Alone, it is named before its message.
  p.start("/bin/sh", {"-c", "ulimit -f 2000; exec \"$0\" add F.ORV BIG.BIN", ORV_BIN_DIR "/orvtool"});
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_EQ(p.readAllStandardError().toStdString(), "BIG.BIN: Crash ?Disk Error -  1.\n");
  EXPECT_EQ(ReadFile(dir.path("F.ORV")).size(), 16644u);
  EXPECT_EQ(RunOrvtool({"check", "F.ORV"}, dir.path()).out, "ok\n");
}

}  // namespace
}  // namespace orv
