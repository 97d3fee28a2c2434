// The query language on a small folder: a table of queries and the
// documents they find, and a table of malformed ones and where their
// messages point.
#include "index/query.h"

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "index/catalogue_facts.h"
#include "index/folder_index.h"
#include "store/stored_hash.h"
#include "index/memory_folder.h"
#include "index/query_run.h"

namespace orv::index {
namespace {

using test::CacheHome;
using test::MemoryFolder;
using test::MemoryKey;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.Add("RENT.TXT",
           "Dear Anna,\r\nthe rent is due at the start of the month, as the lease says.\r\n"
           "With kind regards, and thanks for the quick answer about the heating.",
           "Anna Berg", "Jo Smith", "The rent for March", {5, 3, 126});
    f_.Add("LEASE.TXT", "the lease renewal and the rental terms", "Jo Smith", "Anna Berg",
           "Lease renewal", {1, 4, 126});
    f_.Add("CAFE.EML", "From: Luc\nSubject: Caf\xE9\n\nLe caf\xC3\xA9 \xC3\xA9tait tr\xC3\xA8s bon",
           "", "", "", {31, 12, 99});
    f_.Add("NIHON.TXT",
           "\xE7\xA7\x81\xE3\x81\xAF\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE4\xBC\x9A\xE7\xA4\xBE"
           "\xE3\x81\xA7\xE5\x83\x8D\xE3\x81\x84\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99",
           "", "", "", {31, 3, 126});
    f_.Add("REPORT.PDF", "%PDF-1.4 annual report", "", "", "", {15, 6, 125});
    f_.Add("DRAFT.TXT", "draft: the rent, the rent, the rent", "", "", "", {10, 3, 126});
    f_.Add("HANGUL.TXT",
           "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94 "
           "\xED\x9A\x8C\xEC\x9D\x98\xEB\x8A\x94 \xEB\x82\xB4\xEC\x9D\xBC",
           "", "", "", {2, 2, 126});
    ASSERT_TRUE(FolderIndex::Open(MemoryKey(), &index_).ok());
    UpdateReport report;
    ASSERT_TRUE(index_->Update(f_.docs, f_.Reader(), {}, &report).ok());
  }

  std::vector<std::size_t> Run(const std::string& query, bool rank = false) {
    QueryNode q;
    Status s = ParseQuery(query, &q);
    EXPECT_TRUE(s.ok()) << s.message();
    std::vector<std::size_t> hits;
    s = RunQuery(*index_, q, f_.docs.size(), rank, &hits);
    EXPECT_TRUE(s.ok()) << s.message();
    return hits;
  }

  CacheHome cache_;
  MemoryFolder f_;
  std::unique_ptr<FolderIndex> index_;
};

TEST_F(QueryTest, FindsWhatEachFormAsksFor) {
  using V = std::vector<std::size_t>;
  struct Case {
    const char* query;
    V hits;
  } cases[] = {
      {"rent", {0, 5}},  // as a word: not "rental"
      {"RENT lease", {0}},
      {"rent*", {0, 1, 5}},
      {"\"rent is due\"", {0}},
      {"\"due rent\"", {}},
      {"from:anna", {1}},
      {"to:anna", {0}},
      {"subject:rent", {0}},
      {"subject:\"rent for march\"", {0}},
      {"name:lease", {1}},
      {"name:lease.txt", {1}},
      {"kind:mail", {2}},
      {"kind:pdf", {4}},
      {"kind:text rent", {0, 5}},
      {"date:2026-03", {0, 3, 5}},
      {"date:2026-03-01..2026-03-09", {0}},
      {"date:..1999-12-31", {2}},
      {"date:2026-04-01..", {1}},
      {"date:2025", {4}},
      {"cafe", {2}},  // accents ignored
      {"CAF\xC3\x89 tres", {2}},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", {3}},  // a word inside a sentence
      {"\xE4\xBC\x9A\xE7\xA4\xBE", {3}},
      {"\xED\x9A\x8C\xEC\x9D\x98", {6}},  // inside a Hangul word
      {"rent OR renewal", {0, 1, 5}},
      {"rent -draft", {0}},
      {"-rent date:2026-03", {3}},
      {"(rent OR lease) date:2026-04", {1}},
      {"rent OR lease -draft", {0, 1, 5}},  // rent, or lease without draft
      {"(rent OR lease) -draft", {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.query), c.hits) << c.query;
}

// A NUL or another control character in a word separates words; bytes
// that are not UTF-8 are read as Windows-1252.
TEST_F(QueryTest, ControlCharactersAndStrayBytesInAQueryAreRead) {
  EXPECT_EQ(Run(std::string("rent\0is", 7)), (std::vector<std::size_t>{0}));
  EXPECT_EQ(Run("caf\xE9 tr\xE8s"), (std::vector<std::size_t>{2}));
}

TEST_F(QueryTest, RankPutsTheBestMatchFirst) {
  EXPECT_EQ(Run("rent"), (std::vector<std::size_t>{0, 5}));
  EXPECT_EQ(Run("rent", true), (std::vector<std::size_t>{5, 0}));
  EXPECT_EQ(Run("rent -draft", true), (std::vector<std::size_t>{0}));
}

TEST(QueryParseTest, MalformedQueriesSayWhereTheyGoWrong) {
  struct Case {
    const char* query;
    std::size_t column;  // of the caret, from 1
    const char* says;
  } cases[] = {
      {"", 1, "the query is empty"},
      {"   ", 1, "the query is empty"},
      {"letters \"from anna", 9, "no closing '\"'"},
      {"rent OR", 6, "OR needs a term after it"},
      {"OR rent", 1, "OR needs a term before it"},
      {"rent OR OR lease", 6, "OR needs a term after it"},
      {"rent foo:bar", 6, "there is no field 'foo:'"},
      {"kind:fax", 6, "the kind is one of"},
      {"date:2026-13", 6, "a date is written"},
      {"date:2026-02-30", 6, "a date is written"},
      {"date:2026..2026-13", 12, "a date is written"},
      {"date:2026-03-01..2026-02-01", 6, "ends before it begins"},
      {"(rent", 1, "no ')' for this '('"},
      {"rent)", 5, "no '(' for this ')'"},
      {"- rent", 1, "'-' needs a term"},
      {"to:", 1, "'to:' needs a word"},
      {"\xC3\xBC"
       "ber &",
       6, "'&' holds no word"},
  };
  for (const Case& c : cases) {
    QueryNode q;
    Status s = ParseQuery(c.query, &q);
    ASSERT_EQ(s.code(), Status::Code::kInvalidArgument) << c.query;
    const std::string& m = s.message();
    EXPECT_NE(m.find(c.says), std::string::npos) << m;
    // The last line is the caret, under the query's line.
    const std::string caret = m.substr(m.rfind('\n') + 1);
    EXPECT_EQ(caret, "  " + std::string(c.column - 1, ' ') + "^") << m;
  }
}

// The catalogue's facts: tags, notes as words, whole names and fields.
class QueryCatalogueTest : public QueryTest {
 protected:
  // A catalogue document of `lines` ("POS field: value", POS the
  // document's place), its index extended and the facts stored again.
  void Catalogue(const std::vector<std::pair<std::size_t, std::string>>& lines) {
    std::string text = std::string(catalogue::kFirstLine) + "\n";
    for (const auto& [pos, rest] : lines) {
      Sha256Value hash{};
      ASSERT_TRUE(HashStoredBytes(f_.Reader(), f_.docs[pos], &hash).ok());
      text += std::to_string(f_.docs[pos].iUDI) + " " + HexText(hash) + " " + rest + "\n";
    }
    DOC& doc = f_.Add("C.TXT", text, "", std::string(catalogue::kFrom));
    doc.cOldFileName = kProgramStoredName;
    UpdateReport report;
    ASSERT_TRUE(index_->Update(f_.docs, f_.Reader(), {}, &report).ok());
    ASSERT_TRUE(StoreCatalogueFacts(*index_, f_.docs, f_.Reader()).ok());
  }
};

TEST_F(QueryCatalogueTest, TagsNotesAndWholeFields) {
  Catalogue({{0, "tag: +tax"}, {1, "tag: +Tax"}, {1, "tag: +draft"}, {1, "tag: -draft"},
             {1, "note: die Heizung ist bezahlt"}, {4, "name: Correspondence 2026-03.docx"},
             {4, "to: Bestellannahme der Firma"}});
  using V = std::vector<std::size_t>;
  const struct {
    const char* query;
    V hits;
  } cases[] = {
      {"tag:tax", {0, 1}},
      {"tag:TAX", {0, 1}},
      {"tag:ta*", {0, 1}},
      {"tag:draft", {}},
      {"rent -tag:tax", {5}},
      {"heizung", {1}},
      {"name:correspondence", {4}},
      {"to:bestellannahme", {4}},
      {"report OR heizung", {1, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.query), c.hits) << c.query;
  // A later catalogue changes what the earlier one said.
  Catalogue({{0, "tag: -tax"}});
  EXPECT_EQ(Run("tag:tax"), V{1});
}

}  // namespace
}  // namespace orv::index
