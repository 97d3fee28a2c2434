// orvtool index, query and add's duplicate warnings, run as a user runs
// them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/listing_line.h"
#include "index/decoded_texts.h"
#include "index/folder_index.h"
#include "index/folder_source.h"
#include "index/index_location.h"
#include "index/memory_folder.h"
#include "index/sqlite_db.h"
#include "store/folder.h"
#include "support/orvtool_run.h"

namespace orv {
namespace {

using test::RunOrvtool;

class IndexToolTest : public ::testing::Test {
 protected:
  std::string MakeFolder(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string path = cache_.dir().path(name);
    std::unique_ptr<Folder> folder;
    EXPECT_TRUE(Folder::Create(path, &folder).ok());
    for (const auto& [file, text] : files) {
      PendingDocument doc;
      doc.path = cache_.dir().Write(file, text);
      doc.day = {5, 3, 126};
      EXPECT_TRUE(folder->AddDocument(doc).ok());
    }
    return path;
  }
  static std::string Line(const std::string& folder, std::size_t i) {
    DocList docs;
    EXPECT_TRUE(Folder::Scan(folder, [&](std::span<const DOC> b) {
                  docs.insert(docs.end(), b.begin(), b.end());
                }).ok());
    return ListingLine(docs[i], 0xFFFF) + "\n";
  }

  test::CacheHome cache_;
};

TEST_F(IndexToolTest, IndexQueryAcrossFoldersAndDrop) {
  const std::string a =
      MakeFolder("A.ORV", {{"RENT.TXT", "the rent is due"}, {"M.TXT", "M\xFCller"}});
  const std::string b = MakeFolder("B.ORV", {{"LEASE.TXT", "the rent and the lease"}});
  const std::string gone = MakeFolder("GONE.ORV", {{"X.TXT", "rent"}});

  auto r = RunOrvtool({"index", a});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Built the index of " + a + " (there was none): 2 documents\n");
  r = RunOrvtool({"index", a});
  EXPECT_EQ(r.out, "The index of " + a + " is up to date: 2 documents\n");
  EXPECT_EQ(RunOrvtool({"query", a, "m\xC3\xBCller OR due"}).out, Line(a, 0) + Line(a, 1));

  // Made stale by an addition from another program: extended, not rebuilt.
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Open(a, &folder).ok());
    PendingDocument doc;
    doc.path = cache_.dir().Write("NEW.TXT", "a lease at last");
    doc.day = {1, 4, 126};
    ASSERT_TRUE(folder->AddDocument(doc).ok());
  }
  EXPECT_EQ(RunOrvtool({"query", a, "lease date:2026-04"}).out, Line(a, 2));
  EXPECT_EQ(RunOrvtool({"index", a}).out, "The index of " + a + " is up to date: 3 documents\n");

  ASSERT_EQ(RunOrvtool({"index", b}).status, 0);
  ASSERT_EQ(RunOrvtool({"index", gone}).status, 0);
  std::filesystem::remove(gone);
  r = RunOrvtool({"query", "--all", "rent"});
  EXPECT_EQ(r.status, 0);
  // Folders in the order of their index files: compare as a set of lines.
  std::string want = a + ": " + Line(a, 0) + b + ": " + Line(b, 0);
  std::multiset<std::string> got_lines, want_lines;
  for (auto [text, set] : {std::pair{&r.out, &got_lines}, std::pair{&want, &want_lines}})
    for (std::size_t at = 0, nl; (nl = text->find('\n', at)) != std::string::npos; at = nl + 1)
      set->insert(text->substr(at, nl - at));
  EXPECT_EQ(got_lines, want_lines);
  EXPECT_EQ(r.err, "Skipped " + gone + ": the folder is no longer there\n");

  r = RunOrvtool({"index", "--drop", a});
  EXPECT_EQ(r.out, "Removed the index of " + a + "\n");
  EXPECT_EQ(RunOrvtool({"index", "--drop", a}).out, "There was no index of " + a + "\n");
  EXPECT_EQ(RunOrvtool({"query", "--all", "due"}).out, ".... No Match ....\n");
}

// A mail's text as its reader decodes it (here from base64) and its whole
// Subject, longer than the index entry keeps, are what queries find; Find
// passing over what the index rules out still finds it.
TEST_F(IndexToolTest, MailIsIndexedAsItsReaderDecodesIt) {
  const std::string mail =
      "From: \"Oduya, Margaret\" <m@example.org>\nTo: Harold <h@example.org>\n"
      "Subject: =?ISO-8859-1?Q?R=E9sum=E9_of_the_quarterly_accounts_for_the_board?=\n"
      "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
      "RGFzIMOcYmVyc2V0enVuZ3Niw7xybyBzY2hpY2t0IGRpZSBSZWNobnVuZy4K\n";
  const std::string a = MakeFolder("A.ORV", {{"M1.EML", mail}, {"NOTE.TXT", "a note"}});
  ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
  EXPECT_EQ(RunOrvtool({"query", a,
                        "kind:mail \xC3\xBC"
                        "bersetzungsburo"})
                .out,
            Line(a, 0));
  EXPECT_EQ(RunOrvtool({"query", a, "subject:board"}).out, Line(a, 0));
  EXPECT_EQ(RunOrvtool({"search", a, "BERSETZUNGSB\xC3\x9CRO", "--text"}).out, Line(a, 0));
  // Find scanned the text kept beside the index; blanked out, the mail is
  // read through the reader again and found all the same.
  const std::vector<std::string> files = index::IndexFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string texts = index::TextsFile(files[0]);
  ASSERT_GT(std::filesystem::file_size(texts), 0u);
  test::SetBytes(texts, 0, std::string(std::filesystem::file_size(texts), ' '));
  EXPECT_EQ(RunOrvtool({"search", a, "BERSETZUNGSB\xC3\x9CRO", "--text"}).out, Line(a, 0));
}

TEST_F(IndexToolTest, MalformedQueryExitsWithTwoAndPointsAtTheError) {
  const std::string a = MakeFolder("A.ORV", {{"RENT.TXT", "rent"}});
  auto r = RunOrvtool({"query", a, "rent date:2026-13"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("?Query: a date is written"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n  rent date:2026-13\n            ^\n"), std::string::npos) << r.err;
  EXPECT_EQ(RunOrvtool({"query", a.substr(0, a.size() - 1), "rent"}).status, 1);  // no folder
  // Nested past the parser's bound: refused, not a crash.
  r = RunOrvtool({"query", a, std::string(10000, '(') + "rent" + std::string(10000, ')')});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("?Query: parentheses are nested more than 100 deep", 0), 0u)
      << r.err.substr(0, 200);
}

// An index whose stored key does not read as numbers is not trusted: the
// folder's own query rebuilds it, Find scans everything, and a query of
// every folder skips it with a note.
TEST_F(IndexToolTest, AnUnreadableValueInAnIndexIsNotTrusted) {
  const std::string a = MakeFolder("A.ORV", {{"RENT.TXT", "the rent is due"}});
  for (const char* field : {"device", "inode", "count"}) {
    SCOPED_TRACE(field);
    ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
    const std::vector<std::string> files = index::IndexFiles();
    ASSERT_EQ(files.size(), 1u);
    {
      index::Db db;
      ASSERT_TRUE(db.Open(files[0], false).ok());
      ASSERT_TRUE(
          db.Exec(
                ("UPDATE meta SET value = '12x' WHERE name = '" + std::string(field) + "'").c_str())
              .ok());
    }
    auto r = RunOrvtool({"search", a, "rent"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Line(a, 0));
    r = RunOrvtool({"query", "--all", "rent"});
    EXPECT_EQ(r.status, 0) << r.err;
    if (std::string(field) != "count") {
      EXPECT_EQ(r.out, ".... No Match ....\n");
      EXPECT_EQ(r.err, "Skipped " + files[0] + ": the index cannot be read\n");
    }
    r = RunOrvtool({"query", a, "rent"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Line(a, 0));
    EXPECT_EQ(RunOrvtool({"index", a}).out, "The index of " + a + " is up to date: 1 document\n");
  }
}

// A folder file replaced in place by another with alike entries, or a
// document's bytes overwritten, is noticed by the folder's size and times:
// Find passes over nothing by the old index, and a query re-indexes first.
TEST_F(IndexToolTest, AFolderChangedInPlaceIsCheckedBeforeItIsTrusted) {
  const std::string a = MakeFolder("A.ORV", {{"X.TXT", "apple pie"}});
  const std::string b = MakeFolder("B.ORV", {{"X.TXT", "mango pie"}});
  auto bytes_of = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* now;  // the word the folder holds now
    const char* before;
  } cases[] = {
      {"replaced by a copy",
       [&] { std::ofstream(a, std::ios::binary | std::ios::trunc) << bytes_of(b); }, "mango",
       "apple"},
      {"a document overwritten",
       [&] {
         std::string all = bytes_of(a);
         std::fstream f(a, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(static_cast<std::streamoff>(all.find("mango pie")));
         f << "peach pie";
       },
       "peach", "mango"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
    const std::string before = bytes_of(a);
    c.change();
    ASSERT_NE(bytes_of(a), before);
    EXPECT_EQ(RunOrvtool({"search", a, c.now}).out, Line(a, 0));
    EXPECT_EQ(RunOrvtool({"query", a, c.before}).out, ".... No Match ....\n");
    EXPECT_EQ(RunOrvtool({"query", a, c.now}).out, Line(a, 0));
    EXPECT_EQ(RunOrvtool({"index", a}).out, "The index of " + a + " is up to date: 1 document\n");
  }
}

// An index file changed by no writer of ours is checked before it answers:
// a document's row taken out behind its back is noticed and the index
// made anew, instead of a query silently missing the document.
TEST_F(IndexToolTest, AnIndexChangedBehindItsBackIsCheckedFirst) {
  const std::string a =
      MakeFolder("A.ORV", {{"RENT.TXT", "the rent is due"}, {"LEASE.TXT", "the lease"}});
  for (const char* sql : {"DELETE FROM docs WHERE pos = 0",
                          "INSERT INTO docs(pos, id, kind, day, size, whole) "
                          "VALUES(7, 9, 'text', 20260101, 1, 1)"}) {
    SCOPED_TRACE(sql);
    ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
    EXPECT_EQ(RunOrvtool({"query", a, "rent"}).out, Line(a, 0));
    {
      index::Db db;
      ASSERT_TRUE(db.Open(index::IndexFiles().at(0), false).ok());
      ASSERT_TRUE(db.Exec(sql).ok());
    }
    EXPECT_EQ(RunOrvtool({"query", a, "rent OR lease"}).out, Line(a, 0) + Line(a, 1));
    EXPECT_EQ(RunOrvtool({"query", a, "date:2026-01-01"}).out, ".... No Match ....\n");
  }
}

// An index brought up to date by a program that stopped before it read
// the catalogue again is not current: a query reads the catalogue first,
// and finds the tag given since.
TEST_F(IndexToolTest, AQueryReadsTheCatalogueAnUpdateLeftUnread) {
  const std::string a = MakeFolder("A.ORV", {{"RENT.TXT", "the rent is due"}});
  ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
  EXPECT_EQ(RunOrvtool({"query", a, "tag:tax"}).out, ".... No Match ....\n");
  ASSERT_EQ(RunOrvtool({"tag", a, "1", "+tax"}).status, 0);
  {
    std::unique_ptr<index::FolderSource> source;
    ASSERT_TRUE(index::FolderSource::Open(a, &source).ok());
    std::unique_ptr<index::FolderIndex> idx;
    ASSERT_TRUE(index::FolderIndex::Open(source->key(), &idx).ok());
    index::UpdateReport report;
    ASSERT_TRUE(idx->Update(source->docs(), source->reader(), {}, &report).ok());
    EXPECT_EQ(report.added, 1u);
  }
  EXPECT_EQ(RunOrvtool({"query", a, "tag:tax"}).out, Line(a, 0));
  EXPECT_EQ(RunOrvtool({"query", a, "tag:tax OR rent"}).out, Line(a, 0));
}

// An index that says it is current (its stamp, count and catalogue's state
// all as recorded) is still held against the list: one whose checksum is
// not that of the folder's entries is made anew before it answers,
// instead of answering with words the folder does not hold.
TEST_F(IndexToolTest, AnIndexIsHeldAgainstTheListItSaysItHolds) {
  const std::string a = MakeFolder("A.ORV", {{"X.TXT", "apple pie"}});
  ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
  EXPECT_EQ(RunOrvtool({"query", a, "apple"}).out, Line(a, 0));
  {
    index::Db db;
    ASSERT_TRUE(db.Open(index::IndexFiles().at(0), false).ok());
    std::string checksum;
    {
      index::Stmt q(db, "SELECT value FROM meta WHERE name = 'checksum'");
      ASSERT_TRUE(q.Step());
      checksum = q.Text(0);
    }
    const std::string other = std::to_string(std::stoull(checksum) + 1);
    index::Stmt set(db, "UPDATE meta SET value = replace(value, ?1, ?2) WHERE name IN "
                        "('checksum', 'facts')");
    set.Bind(1, checksum);
    set.Bind(2, other);
    ASSERT_TRUE(set.Run().ok());
    ASSERT_TRUE(db.Exec("INSERT INTO words(rowid, body) VALUES(0, 'mango')").ok());
  }
  EXPECT_EQ(RunOrvtool({"query", a, "mango"}).out, ".... No Match ....\n");
  EXPECT_EQ(RunOrvtool({"query", a, "apple"}).out, Line(a, 0));
}

// An index is current only when made by this program's readers, and only
// for the folder that is at its path: one replaced (another inode) has
// its old index removed, by a query of every folder and by --drop.
TEST_F(IndexToolTest, AnIndexOfAnotherReaderOrAReplacedFolderGoes) {
  const std::string a = MakeFolder("A.ORV", {{"X.TXT", "apple"}});
  ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
  {
    index::Db db;
    ASSERT_TRUE(db.Open(index::IndexFiles().at(0), false).ok());
    ASSERT_TRUE(db.Exec("UPDATE meta SET value = '0' WHERE name = 'reader'").ok());
  }
  EXPECT_EQ(RunOrvtool({"index", a}).out,
            "Built the index of " + a + " (there was none): 1 document\n");

  auto replace = [&] {
    const std::string b = MakeFolder("B.ORV", {{"X.TXT", "mango"}});
    std::filesystem::rename(b, a);
  };
  replace();
  auto r = RunOrvtool({"query", "--all", "apple"});
  EXPECT_EQ(r.out, ".... No Match ....\n");
  EXPECT_EQ(r.err, "Skipped " + a + ": the folder was replaced; its old index is removed\n");
  EXPECT_TRUE(index::IndexFiles().empty());

  ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
  replace();
  ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
  ASSERT_EQ(index::IndexFiles().size(), 2u);
  EXPECT_EQ(RunOrvtool({"index", "--drop", a}).out, "Removed the index of " + a + "\n");
  EXPECT_TRUE(index::IndexFiles().empty());
}

// A cache directory or an index file that another user could read or
// write is never used: the command says so, and Find goes on scanning.
TEST_F(IndexToolTest, AnIndexOthersCouldReachIsRefused) {
  const std::string a = MakeFolder("A.ORV", {{"RENT.TXT", "the rent is due"}});
  index::FolderKey key;
  ASSERT_TRUE(index::KeyOf(a, &key).ok());
  const std::string dir = index::CacheDirectory(), file = index::IndexFile(key);
  const std::string elsewhere = cache_.dir().path("elsewhere");
  const bool root = ::geteuid() == 0;  // able to give a file to another user
  struct Case {
    const char* what;
    std::function<void()> plant;
    const std::string refused;
  } cases[] = {
      {"a file open to others",
       [&] {
         ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600)), ::chmod(file.c_str(), 0666);
       },
       file},
      {"a file of another user",
       [&] {
         ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
         if (root) {
           EXPECT_EQ(::chown(file.c_str(), 65534, 65534), 0);
         }
       },
       root ? file : ""},
      {"a link", [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0); }, file},
      {"a directory of another user",
       [&] {
         if (root) {
           EXPECT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
         }
       },
       root ? dir : ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir);
    std::filesystem::remove(elsewhere);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    c.plant();
    if (c.refused.empty()) continue;
    const std::string says = "?Index: " + c.refused +
                             " is another user's or open to others: going on without the index\n";
    auto r = RunOrvtool({"index", a});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, says);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    if (std::filesystem::is_regular_file(file)) {
      EXPECT_EQ(std::filesystem::file_size(file), 0u);  // nothing written into it
      r = RunOrvtool({"search", a, "rent"});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, Line(a, 0));
      EXPECT_EQ(r.err, says);
    }
  }
}

TEST_F(IndexToolTest, AddNamesDuplicatesAndSkipsThemOnlyWhenAsked) {
  const std::string a = MakeFolder("A.ORV", {{"RENT.TXT", "the rent is due"}});
  const std::string copy = cache_.dir().Write("copy.txt", "the rent is due");
  const std::string warning = copy + ": Already in this folder as document 1 (RENT.TXT)";
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed);
    if (indexed) {
      ASSERT_EQ(RunOrvtool({"index", a}).status, 0);
    }
    // Of the same size, other bytes: added without a word.
    const std::string other =
        cache_.dir().Write("other.txt", indexed ? "the rent is dub" : "the rent is duf");
    auto r = RunOrvtool({"add", a, copy, other, "--date", "1/1/126", "--skip-duplicates"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warning + " - not added\n");
    EXPECT_EQ(r.out, indexed ? "added 4\n" : "added 2\n");
    r = RunOrvtool({"add", a, copy, "--date", "1/1/126"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warning + "\n");
    EXPECT_EQ(r.out, indexed ? "added 5\n" : "added 3\n");
  }
  EXPECT_EQ(RunOrvtool({"index", a}).out, "The index of " + a + " is up to date: 5 documents\n");

  // Files of one call are compared with each other too.
  const std::string n1 = cache_.dir().Write("n1.txt", "a new letter"),
                    n2 = cache_.dir().Write("n2.txt", "a new letter");
  auto r = RunOrvtool({"add", a, n1, n2, "--date", "1/1/126", "--skip-duplicates"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "added 6\n");
  EXPECT_EQ(r.err, n2 + ": Already in this call as " + n1 + " - not added\n");
}

// A field given longer than the folder keeps is cut with a note of what
// is kept, so that a query of what was cut off is no surprise.
TEST_F(IndexToolTest, AddNotesAFieldItCuts) {
  const std::string a = MakeFolder("A.ORV", {});
  const std::string f = cache_.dir().Write("f.txt", "text");
  auto r = RunOrvtool(
      {"add", a, f, "--date", "1/1/126", "--to", "Anna Kellermann-Schmidt", "--from", "Jo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "Note: --to is longer than the field's 19 bytes; kept \"Anna Kellermann-Sch\"\n");
}

}  // namespace
}  // namespace orv
