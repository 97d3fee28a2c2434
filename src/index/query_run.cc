#include "index/query_run.h"

#include <string>

#include "base/ascii.h"
#include "index/catalogue_facts.h"
#include "index/query_sets.h"
#include "index/word_text.h"

namespace orv::index {

namespace {

// The word table's column for each field of the query language.
const char* Column(const std::string& field) {
  if (field == "to") return "addressee";
  if (field == "from") return "sender";
  if (field == "subject") return "subject";
  if (field == "name") return "name";
  return nullptr;
}

// A WHERE clause and its parameters, in the order they are bound.
struct Sql {
  std::string where;
  std::vector<std::string> texts;
  std::vector<int> numbers;
  std::vector<std::pair<bool, std::size_t>> order;  // (a text?, its index) per parameter
};

void Build(const QueryNode& n, Sql* sql) {
  using K = QueryNode::Kind;
  switch (n.kind) {
    case K::kAnd:
    case K::kOr: {
      sql->where += '(';
      for (std::size_t i = 0; i < n.children.size(); ++i) {
        if (i > 0) sql->where += n.kind == K::kAnd ? " AND " : " OR ";
        Build(n.children[i], sql);
      }
      sql->where += ')';
      return;
    }
    case K::kNot:
      sql->where += "NOT ";
      Build(n.children[0], sql);
      return;
    case K::kText:
      if (n.field == "tag") {  // the tags of the catalogue (catalogue_facts.h)
        sql->where += n.prefix ? "d.pos IN (SELECT pos FROM tags WHERE substr(tag, 1, length(?)) = ?)"
                               : "d.pos IN (SELECT pos FROM tags WHERE tag = ?)";
        for (int i = n.prefix ? 2 : 1; i > 0; --i) {
          sql->order.push_back({true, sql->texts.size()});
          sql->texts.push_back(AsciiLower(n.text));
        }
        return;
      }
      // The entries' words, or the catalogue's whole fields and notes.
      sql->where +=
          "(d.pos IN (SELECT rowid FROM words WHERE words MATCH ?) OR"
          " d.pos IN (SELECT rowid FROM facts WHERE facts MATCH ?))";
      for (int i = 0; i < 2; ++i) {
        sql->order.push_back({true, sql->texts.size()});
        sql->texts.push_back(MatchExpression(n));
      }
      return;
    case K::kKind:
      sql->where += "d.kind = ?";
      sql->order.push_back({true, sql->texts.size()});
      sql->texts.push_back(n.text);
      return;
    case K::kDate:
      sql->where += "(d.day > 0 AND d.day BETWEEN ? AND ?)";
      sql->order.push_back({false, sql->numbers.size()});
      sql->numbers.push_back(n.from);
      sql->order.push_back({false, sql->numbers.size()});
      sql->numbers.push_back(n.to);
      return;
  }
}

void PositiveTerms(const QueryNode& n, std::string* expr) {
  if (n.kind == QueryNode::Kind::kNot) return;
  if (n.kind == QueryNode::Kind::kText) {
    if (!expr->empty()) *expr += " OR ";
    *expr += MatchExpression(n);
  }
  for (const QueryNode& c : n.children) PositiveTerms(c, expr);
}

}  // namespace

std::string RankedMatch(const QueryNode& query) {
  std::string expr;
  PositiveTerms(query, &expr);
  return expr;
}

std::string MatchExpression(const QueryNode& term) {
  std::string words;
  AppendWordText(term.text, &words);
  std::string expr;
  if (const char* column = Column(term.field)) expr = std::string(column) + " : ";
  expr += '"';
  for (char c : words) {
    if (c == '"') expr += '"';
    // Control characters separate words, as the tokenizer takes them; a
    // NUL would end the expression early.
    expr += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  expr += '"';
  if (term.prefix) expr += " *";
  return expr;
}

Status RunQuery(FolderIndex& index, const QueryNode& query, std::size_t covered, bool rank,
                std::vector<std::size_t>* positions) {
  // An index made before the catalogue's tables gets them empty.
  if (Status made = MakeFactsTables(index.db()); !made.ok()) return made;
  // The sets' statements read one state of the index, as the one
  // statement does (another program may commit meanwhile).
  Db& db = index.db();
  const bool own = db.Autocommit();
  bool answered = false;
  Status s = own ? db.Exec("BEGIN") : Status::Ok();
  if (s.ok()) s = QueryPositions(db, query, covered, positions, &answered);
  const std::string ranked = rank ? RankedMatch(query) : std::string();
  if (s.ok() && answered) s = RankPositions(db, ranked, positions);
  if (own) db.Exec(s.ok() ? "COMMIT" : "ROLLBACK");
  // Anything the sets cannot answer, a failure too, as the plain statement
  // answers it.
  if (!s.ok() || !answered) return RunQueryReference(index, query, covered, rank, positions);
  return s;
}

Status RunQueryReference(FolderIndex& index, const QueryNode& query, std::size_t covered,
                         bool rank, std::vector<std::size_t>* positions) {
  positions->clear();
  // An index made before the catalogue's tables gets them empty.
  if (Status made = MakeFactsTables(index.db()); !made.ok()) return made;
  Sql sql;
  Build(query, &sql);
  const std::string ranked = rank ? RankedMatch(query) : std::string();
  std::string text = "SELECT d.pos FROM docs d";
  if (!ranked.empty())
    text +=
        " LEFT JOIN (SELECT rowid AS r, bm25(words) AS score FROM words WHERE words MATCH ?)"
        " m ON m.r = d.pos";
  text += " WHERE d.pos < ? AND d.pos NOT IN (SELECT pos FROM catalogues) AND " + sql.where;
  text += ranked.empty() ? " ORDER BY d.pos" : " ORDER BY coalesce(m.score, 0), d.pos";

  Stmt q(index.db(), text.c_str());
  if (!q.ok()) return q.status();
  int p = 1;
  if (!ranked.empty()) q.Bind(p++, ranked);
  q.Bind(p++, static_cast<std::int64_t>(covered));
  for (auto [is_text, i] : sql.order) {
    if (is_text)
      q.Bind(p++, sql.texts[i]);
    else
      q.Bind(p++, static_cast<std::int64_t>(sql.numbers[i]));
  }
  while (q.Step()) positions->push_back(static_cast<std::size_t>(q.Int(0)));
  return q.status();
}

}  // namespace orv::index
