// The query language on a small folder: a table of queries and the
// documents they find, and a table of malformed ones and where their
// messages point.
#include "index/query.h"

#include <gtest/gtest.h>

#include <random>

#include "catalogue/catalogue.h"
#include "index/catalogue_facts.h"
#include "index/folder_index.h"
#include "store/stored_hash.h"
#include "index/memory_folder.h"
#include "index/query_fields.h"
#include "index/query_run.h"
#include "index/query_sets.h"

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
    f_.Add("LETTER01.TXT", "a letter", "", "", "", {1, 1, 120});  // a base of all 8
    f_.Add("GREEK.TXT",
           "\xCF\x84\xCE\xBF \xCE\xB5\xCE\xBD\xCE\xBF\xCE\xAF\xCE\xBA\xCE\xB9\xCE\xBF, "
           "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0, \xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8C"
           "\xE3\x81\xA8\xE3\x81\x86",  // το ενοίκιο, ёлка, ありがとう
           "", "", "", {1, 1, 120});
    f_.Add("DECOMP.ASC",  // decomposed, as some mail programs send it: café, ありがとう
           "cafe\xCC\x81 au lait, \xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8B\xE3\x82\x99"
           "\xE3\x81\xA8\xE3\x81\x86",
           "", "", "", {0, 0, 0});  // and without a date
    f_.Add("KEYS.EML",
           "From: Pia Holm <pia@example.com>\n"
           "To: Jo Smith <jo@post.example.org>, Ole Dahl <ole@example.net>\n"
           "Date: Mon, 15 Jan 2024 10:00:00 +0000\nMessage-ID: <1@example.com>\n"
           "Subject: Keys\n\nThe keys are at the desk.\n",
           "", "", "", {15, 1, 124});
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
      {"name:LETTER01", {7}},  // as shown: base and extension
      {"name:letter01.txt", {7}},
      {"name:txt", {0, 1, 3, 5, 6, 7, 8}},
      {"kind:mail", {2, 10}},
      {"kind:pdf", {4}},
      {"kind:text rent", {0, 5}},
      {"date:2026-03", {0, 3, 5}},
      {"date:2026-03-01..2026-03-09", {0}},
      {"date:..1999-12-31", {2}},
      {"date:2026-04-01..", {1}},
      {"date:2025", {4}},
      {"cafe", {2, 9}},  // accents ignored
      {"CAF\xC3\x89 tres", {2}},
      {"\xCE\x95\xCE\x9D\xCE\x9F\xCE\x99\xCE\x9A\xCE\x99\xCE\x9F", {8}},  // ΕΝΟΙΚΙΟ
      {"\xCE\xB5\xCE\xBD\xCE\xBF\xCE\xAF\xCE\xBA\xCE\xB9\xCE\xBF", {8}},  // ενοίκιο
      {"\xD0\xB5\xD0\xBB\xD0\xBA\xD0\xB0", {8}},                          // елка
      {"\xD0\x81\xD0\x9B\xD0\x9A\xD0\x90", {8}},                          // ЁЛКА
      {"\xE3\x81\x8C", {8, 9}},                                           // が
      {"\xE3\x81\x8B", {}},               // か: other scripts' marks count
      {"\xE6\x9D\xB1\xE4\xBA\xAC", {3}},  // a word inside a sentence
      {"\xE4\xBC\x9A\xE7\xA4\xBE", {3}},
      {"\xED\x9A\x8C\xEC\x9D\x98", {6}},  // inside a Hangul word
      {"rent OR renewal", {0, 1, 5}},
      {"rent -draft", {0}},
      {"-rent date:2026-03", {3}},
      {"(rent OR lease) date:2026-04", {1}},
      {"rent OR lease -draft", {0, 1, 5}},  // rent, or lease without draft
      {"(rent OR lease) -draft", {0, 1}},
      {"FROM:anna", {1}},  // field and kind names ignore case
      {"Subject:Rent", {0}},
      {"kind:MAIL", {2, 10}},
      {"Kind:Pdf", {4}},
      {"DATE:2025", {4}},
      {"lease:", {0, 1}},  // a word ending in a colon, as "Re:"
      {"rent ORDER", {}},  // a word that begins with OR is a word
      {"ORDER OR rent", {0, 5}},
      {"date:2026-03-05..2026-03-05", {0}},     // a range of one day
      {"date:2026-03-05..2026-03-10", {0, 5}},  // both ends included
      {"CAF\xC3\x89:", {2, 9}},
      // Composed and decomposed text alike.
      {"\xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8\xE3\x81\x86", {8, 9}},
      {"\xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8B\xE3\x82\x99\xE3\x81\xA8\xE3\x81\x86",
       {8, 9}},
      {"\xE3\x81\x8B\xE3\x82\x99", {8, 9}},
      {"\"caf\xC3\xA9 au\"", {9}},
      {"\"CAFE\xCC\x81 au\"", {9}},
      // A mail's header values are in its fields, addresses too, and
      // nowhere else.
      {"from:example.com", {10}},
      {"from:pia@example.com", {10}},
      {"to:post.example.org", {10}},
      {"to:ole", {10}},  // not the first recipient
      {"mon", {}},
      {"2024 -subject:keys", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.query), c.hits) << c.query;
}

// Without an index the same language is answered over the listing's
// fields, words folded as the word table folds them.
TEST(QueryFieldsTest, AnswersOverTheFieldsHeldInMemory) {
  MemoryFolder f;
  f.Add("RENT.TXT", "", "Anna Berg", "Jo Smith", "The rent for March", {5, 3, 126});
  f.Add("LEASE.PDF", "", "Jo Smith", "\xC3\x89mile Zola", "Lease renewal", {1, 4, 126});
  f.Add("UNDATED.TXT", "", "", "", "Cafe\xCC\x81 \xCE\xB5\xCE\xBD\xCE\xBF\xCE\xAF\xCE\xBA\xCE\xB9\xCE\xBF",
        {0, 0, 0});
  using V = std::vector<std::size_t>;
  struct Case {
    const char* query;
    V hits;
  } cases[] = {
      {"to:anna", {0}},
      {"from:anna", {}},
      {"rent OR lease", {0, 1}},
      {"ren*", {0, 1}},
      {"emile 4/1/2026", {1}},
      {"\"rent for\"", {0}},
      {"\"for rent\"", {}},
      {"-rent", {1, 2}},
      {"kind:pdf", {1}},
      {"kind:text", {0, 2}},
      {"name:undated.txt", {2}},
      {"date:2026-03", {0}},
      {"date:..1999-12-31", {}},  // no date is no day
      {"1900", {}},
      {"\"0/0/1900\"", {}},
      {"CAF\xC3\x89", {2}},
      {"\xCE\x95\xCE\x9D\xCE\x9F\xCE\x99\xCE\x9A\xCE\x99\xCE\x9F", {2}},
  };
  std::vector<DocumentFields> fields;
  for (const DOC& d : f.docs) fields.push_back(FieldsOf(d));
  for (const Case& c : cases) {
    QueryNode q;
    ASSERT_TRUE(ParseQuery(c.query, &q).ok()) << c.query;
    V hits;
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (Matches(q, fields[i])) hits.push_back(i);
    EXPECT_EQ(hits, c.hits) << c.query;
  }
}

// A NUL or another control character in a word separates words; bytes
// that are not UTF-8 are read as Windows-1252.
TEST_F(QueryTest, ControlCharactersAndStrayBytesInAQueryAreRead) {
  EXPECT_EQ(Run(std::string("rent\0is", 7)), (std::vector<std::size_t>{0}));
  EXPECT_EQ(Run("caf\xE9 tr\xE8s"), (std::vector<std::size_t>{2}));
}

// The largest queries the parser takes run as SQL.
TEST_F(QueryTest, TheLargestQueriesRun) {
  std::string many = "rent";
  for (int i = 1; i < 200; ++i) many += i % 2 ? " OR renewal" : " OR rent";
  EXPECT_EQ(Run(many), (std::vector<std::size_t>{0, 1, 5}));
  EXPECT_EQ(Run(std::string(100, '(') + "rent" + std::string(100, ')')),
            (std::vector<std::size_t>{0, 5}));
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
      {"date:2026-02-29", 6, "a date is written"},
      {"date:1900-02-29", 6, "a date is written"},  // a century: no leap year
      {"date:2100-02-29", 6, "a date is written"},
      {"date:2026-00", 6, "a date is written"},
      {"date:2026-01-00", 6, "a date is written"},
      {"date:2026-01-32", 6, "a date is written"},
      {"date:2026-04-31", 6, "a date is written"},
      {"date:2026-03-02..2026-03-01", 6, "ends before it begins"},
      {"ORDER", 1, nullptr},  // a word, not OR: no message
      {"OR", 1, "OR needs a term before it"},
      {"date:2026..2026-13", 12, "a date is written"},
      {"date:2026-03-01..2026-02-01", 6, "ends before it begins"},
      {"(rent", 1, "no ')' for this '('"},
      {"rent)", 5, "no '(' for this ')'"},
      {"- rent", 1, "'-' needs a term"},
      {"to:", 1, "'to:' needs a word"},
      {"\xC3\xBC"
       "ber &",
       6, "'&' holds no word"},
      {"\xF0\x9F\x99\x82", 1, "holds no word"},  // a symbol only
      {"rent \"\xE2\x80\x94 \xF0\x9F\x99\x82\"", 6, "holds no word"},
      {"r*nt", 2, "'*' stands only at the end"},
      {"*rent", 1, "'*' stands only at the end"},
      {"subject:re*nt", 11, "'*' stands only at the end"},
      {"subjet:rent", 1, "there is no field 'subjet:'"},  // a typo is no word
      {"KIND:fax", 6, "the kind is one of"},
      {"TO:", 1, "'TO:' needs a word"},
  };
  for (const Case& c : cases) {
    QueryNode q;
    Status s = ParseQuery(c.query, &q);
    if (c.says == nullptr) {
      EXPECT_TRUE(s.ok()) << s.message();
      continue;
    }
    ASSERT_EQ(s.code(), Status::Code::kInvalidArgument) << c.query;
    const std::string& m = s.message();
    EXPECT_NE(m.find(c.says), std::string::npos) << m;
    // The last line is the caret, under the query's line.
    const std::string caret = m.substr(m.rfind('\n') + 1);
    EXPECT_EQ(caret, "  " + std::string(c.column - 1, ' ') + "^") << m;
  }
}

// Each form of date covers exactly the days it names, by the calendar's
// leap years.
TEST(QueryParseTest, DatesCoverTheirDays) {
  struct Case {
    const char* query;
    int from, to;
  } cases[] = {
      {"date:2026", 20260101, 20261231},
      {"date:2026-12", 20261201, 20261231},
      {"date:2026-01", 20260101, 20260131},
      {"date:2026-02", 20260201, 20260228},
      {"date:2024-02", 20240201, 20240229},
      {"date:2000-02", 20000201, 20000229},  // every 400 years a leap year
      {"date:1900-02", 19000201, 19000228},
      {"date:2000-02-29", 20000229, 20000229},
      {"date:2024-02-29..2026", 20240229, 20261231},
      {"date:..2026-04", 0, 20260430},
      {"date:1999-12-31..", 19991231, 99999999},
      {"date:2026-03-05..2026-03-05", 20260305, 20260305},
  };
  for (const Case& c : cases) {
    QueryNode q;
    Status s = ParseQuery(c.query, &q);
    ASSERT_TRUE(s.ok()) << c.query << ": " << s.message();
    EXPECT_EQ(q.kind, QueryNode::Kind::kDate) << c.query;
    EXPECT_EQ(q.from, c.from) << c.query;
    EXPECT_EQ(q.to, c.to) << c.query;
  }
}

// The parser recurses for parentheses and each term becomes SQL: past a
// bound, a query is refused, however it is written.
TEST(QueryParseTest, DepthAndTermsAreBounded) {
  auto nested = [](int n) { return std::string(n, '(') + "rent" + std::string(n, ')'); };
  auto terms = [](int n) {
    std::string q = "rent";
    for (int i = 1; i < n; ++i) q += " OR rent";
    return q;
  };
  struct Case {
    std::string query;
    const char* says;  // nullptr: accepted
  } cases[] = {
      {nested(100), nullptr},
      {nested(101), "nested more than 100 deep"},
      {nested(10000), "nested more than 100 deep"},
      {"-" + nested(101), "nested more than 100 deep"},
      {terms(200), nullptr},
      {terms(201), "more than 200 terms"},
      {terms(1000), "more than 200 terms"},
  };
  for (const Case& c : cases) {
    QueryNode q;
    Status s = ParseQuery(c.query, &q);
    if (c.says == nullptr) {
      EXPECT_TRUE(s.ok()) << c.query.size() << ": " << s.message();
    } else {
      ASSERT_EQ(s.code(), Status::Code::kInvalidArgument) << c.query.size();
      EXPECT_EQ(s.message().rfind("?Query: ", 0), 0u) << s.message().substr(0, 200);
      EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message().substr(0, 200);
    }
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

// Random queries over random letters, before and after a catalogue gives
// some of them facts and tags: the sets answer each exactly as the plain
// statement does, in list order and ranked, over the whole list and over
// the part an index covers.
TEST_F(QueryCatalogueTest, TheSetsAnswerAsThePlainStatement) {
  std::mt19937 rng(7);
  const std::vector<std::string> words = {"rent", "lease", "invoice", "tax",   "draft",
                                          "anna", "berg",  "march",   "keys",  "heizung",
                                          "due",  "the",   "renewal", "smith", "caf\xC3\xA9"};
  auto word = [&] { return words[rng() % words.size()]; };
  auto text = [&](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? " " : "") + word();
    return t;
  };
  const std::string names[] = {"A.TXT", "B.EML", "C.PDF", "D.DOCX", "E.ODT", "F.MHS"};
  for (int i = 0; i < 80; ++i)
    f_.Add(std::string(1, static_cast<char>('G' + i % 20)) + names[rng() % 6].substr(1),
           text(static_cast<int>(rng() % 12)), text(static_cast<int>(rng() % 3)),
           text(static_cast<int>(rng() % 3)), text(static_cast<int>(rng() % 4)),
           {static_cast<std::int16_t>(rng() % 29), static_cast<std::int16_t>(1 + rng() % 12),
            static_cast<std::int16_t>(120 + rng() % 8)});
  UpdateReport report;
  ASSERT_TRUE(index_->Update(f_.docs, f_.Reader(), {}, &report).ok());
  ASSERT_TRUE(MakeFactsTables(index_->db()).ok());

  const char* fields[] = {"", "", "", "to:", "from:", "subject:", "name:", "tag:"};
  const char* kinds[] = {"mail", "pdf", "docx", "odt", "text", "doc", "mhs"};
  std::function<std::string(int)> query = [&](int depth) {
    std::string q;
    for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) {
      if (k > 0) q += rng() % 3 == 0 ? " OR " : " ";
      if (rng() % 5 == 0) q += "-";
      switch (rng() % 8) {
        case 0:
          q += "kind:" + std::string(kinds[rng() % 7]);
          break;
        case 1:
          q += "date:" + std::to_string(2020 + rng() % 8) +
               (rng() % 2 ? "-0" + std::to_string(1 + rng() % 9) : "");
          break;
        case 2:
          q += depth < 3 ? "(" + query(depth + 1) + ")" : word();
          break;
        case 3:
          q += std::string(fields[rng() % 8]) + "\"" + text(2) + "\"";
          break;
        default:
          q += fields[rng() % 8] + word().substr(0, rng() % 2 ? 3 : 10) + (rng() % 3 ? "" : "*");
      }
    }
    return q;
  };
  auto compare = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const std::string q = query(0);
      QueryNode node;
      if (!ParseQuery(q, &node).ok()) continue;
      for (std::size_t covered : {f_.docs.size(), f_.docs.size() - 7})
        for (bool rank : {false, true}) {
          std::vector<std::size_t> got, want;
          bool answered = false;
          ASSERT_TRUE(QueryPositions(index_->db(), node, covered, &got, &answered).ok()) << q;
          ASSERT_TRUE(answered) << q;
          if (rank) {
            ASSERT_TRUE(RankPositions(index_->db(), RankedMatch(node), &got).ok()) << q;
          }
          ASSERT_TRUE(RunQueryReference(*index_, node, covered, rank, &want).ok()) << q;
          EXPECT_EQ(got, want) << q << (rank ? " (ranked)" : "") << " of " << covered;
        }
    }
  };
  compare(300);
  Catalogue({{0, "tag: +tax"}, {3, "tag: +draft"}, {12, "tag: +taxes"}, {12, "note: rent due"},
             {20, "subject: lease invoice"}, {30, "name: Anna keys.txt"}, {40, "to: march berg"}});
  compare(300);
  // The sets leave an index whose positions are not a run from 0 to the
  // plain statement.
  ASSERT_TRUE(index_->db().Exec("DELETE FROM docs WHERE pos = 5").ok());
  QueryNode node;
  ASSERT_TRUE(ParseQuery("rent OR tax", &node).ok());
  std::vector<std::size_t> got, want;
  bool answered = true;
  ASSERT_TRUE(QueryPositions(index_->db(), node, f_.docs.size(), &got, &answered).ok());
  EXPECT_FALSE(answered);
  ASSERT_TRUE(RunQuery(*index_, node, f_.docs.size(), false, &got).ok());
  ASSERT_TRUE(RunQueryReference(*index_, node, f_.docs.size(), false, &want).ok());
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace orv::index
