#include "index/query_sets.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

#include "base/ascii.h"
#include "index/query_run.h"

namespace orv::index {

namespace {

// A folder holds at most 65,535 documents: a set of them is 8 KiB. An
// index whose positions run further is left to the plain statement.
constexpr std::size_t kMaxPositions = std::size_t{1} << 20;
// Terms joined in one expression of the word table at most (its parser
// nests an expression as deep as its terms; the query allows 200).
constexpr std::size_t kTermsPerMatch = 16;

// Positions below a bound, one bit each.
class Bits {
 public:
  explicit Bits(std::size_t n) : n_(n), words_((n + 63) / 64, 0) {}
  void Set(std::int64_t pos) {
    if (pos >= 0 && static_cast<std::uint64_t>(pos) < n_)
      words_[static_cast<std::size_t>(pos) / 64] |= std::uint64_t{1} << (pos % 64);
  }
  void SetRange(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) words_[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  void Clear(std::int64_t pos) {
    if (pos >= 0 && static_cast<std::uint64_t>(pos) < n_)
      words_[static_cast<std::size_t>(pos) / 64] &= ~(std::uint64_t{1} << (pos % 64));
  }
  void And(const Bits& o) {
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] &= o.words_[i];
  }
  void Or(const Bits& o) {
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] |= o.words_[i];
  }
  // Those of `of` that are not here.
  void ComplementIn(const Bits& of) {
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] = of.words_[i] & ~words_[i];
  }
  bool Any() const {
    return std::any_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w != 0; });
  }
  void AppendTo(std::vector<std::size_t>* out) const {
    for (std::size_t i = 0; i < words_.size(); ++i)
      for (std::uint64_t w = words_[i]; w != 0; w &= w - 1)
        out->push_back(i * 64 + static_cast<std::size_t>(std::countr_zero(w)));
  }

 private:
  std::size_t n_;
  std::vector<std::uint64_t> words_;
};

bool IsWords(const QueryNode& n) { return n.kind == QueryNode::Kind::kText && n.field != "tag"; }

class Evaluator {
 public:
  Evaluator(Db& db, std::size_t n, const Bits& universe) : db_(db), n_(n), universe_(universe) {}

  Status Eval(const QueryNode& n, Bits* out) {
    using K = QueryNode::Kind;
    switch (n.kind) {
      case K::kAnd:
      case K::kOr:
        return Combine(n, out);
      case K::kNot: {
        Status s = Eval(n.children[0], out);
        out->ComplementIn(universe_);
        return s;
      }
      case K::kText:
        if (n.field == "tag") {
          const std::string tag = AsciiLower(n.text);
          if (!n.prefix) return Rows("SELECT pos FROM tags WHERE tag = ?", {tag}, out);
          return Rows("SELECT pos FROM tags WHERE substr(tag, 1, length(?1)) = ?1", {tag}, out);
        }
        return Words({&n}, K::kOr, out);
      case K::kKind:
        return Rows("SELECT pos FROM docs WHERE kind = ?", {n.text}, out);
      case K::kDate: {
        Stmt q(db_, "SELECT pos FROM docs WHERE day > 0 AND day BETWEEN ? AND ?");
        q.Bind(1, static_cast<std::int64_t>(n.from));
        q.Bind(2, static_cast<std::int64_t>(n.to));
        return Collect(q, out);
      }
    }
    return Status::Ok();
  }

 private:
  // Both kinds of node: the word terms among the children as one
  // expression (or a few), the others each on its own.
  Status Combine(const QueryNode& n, Bits* out) {
    const bool all = n.kind == QueryNode::Kind::kAnd;
    std::vector<const QueryNode*> words;
    for (const QueryNode& c : n.children)
      if (IsWords(c)) words.push_back(&c);
    *out = all ? universe_ : Bits(n_);
    auto take = [&](const Bits& part) { all ? out->And(part) : out->Or(part); };
    Status s;
    bool joined = words.size() > 1;
    if (joined && all) {
      // Terms side by side hold for a document when each matches its words
      // or its catalogue's facts: one expression of the word table answers
      // that only when the facts match none of them.
      Bits facts(n_);
      for (std::size_t at = 0; s.ok() && at < words.size(); at += kTermsPerMatch)
        s = Match("facts", Slice(words, at), QueryNode::Kind::kOr, &facts);
      joined = !facts.Any();
    }
    for (std::size_t at = 0; joined && s.ok() && at < words.size(); at += kTermsPerMatch) {
      Bits part(n_);
      s = all ? Match("words", Slice(words, at), QueryNode::Kind::kAnd, &part)
              : Words(Slice(words, at), QueryNode::Kind::kOr, &part);
      take(part);
    }
    for (const QueryNode& c : n.children) {
      if (!s.ok()) break;
      if (joined && IsWords(c)) continue;  // answered above
      Bits part(n_);
      s = Eval(c, &part);
      take(part);
    }
    return s;
  }

  static std::vector<const QueryNode*> Slice(const std::vector<const QueryNode*>& v,
                                             std::size_t at) {
    return {v.begin() + static_cast<std::ptrdiff_t>(at),
            v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), at + kTermsPerMatch))};
  }

  // The documents whose words or facts match one (kOr) of `terms`.
  Status Words(const std::vector<const QueryNode*>& terms, QueryNode::Kind kind, Bits* out) {
    Status s = Match("words", terms, kind, out);
    if (s.ok()) s = Match("facts", terms, kind, out);
    return s;
  }

  // Adds the documents of word table `table` that match each (kAnd) or
  // one (kOr) of `terms`.
  Status Match(const char* table, const std::vector<const QueryNode*>& terms, QueryNode::Kind kind,
               Bits* out) {
    std::string expr;
    for (const QueryNode* t : terms) {
      if (!expr.empty()) expr += kind == QueryNode::Kind::kAnd ? " AND " : " OR ";
      expr += terms.size() > 1 ? "(" + MatchExpression(*t) + ")" : MatchExpression(*t);
    }
    const std::string sql = std::string("SELECT rowid FROM ") + table + " WHERE " + table +
                            " MATCH ?";
    return Rows(sql.c_str(), {expr}, out);
  }

  Status Rows(const char* sql, const std::vector<std::string>& texts, Bits* out) {
    Stmt q(db_, sql);
    for (std::size_t i = 0; i < texts.size(); ++i) q.Bind(static_cast<int>(i + 1), texts[i]);
    return Collect(q, out);
  }

  static Status Collect(Stmt& q, Bits* out) {
    if (!q.ok()) return q.status();
    while (q.Step()) out->Set(q.Int(0));
    return q.status();
  }

  Db& db_;
  std::size_t n_;
  const Bits& universe_;
};

}  // namespace

Status QueryPositions(Db& db, const QueryNode& query, std::size_t covered,
                      std::vector<std::size_t>* positions, bool* answered) {
  positions->clear();
  *answered = false;
  // Each count and end of the table is looked up in its b-tree, no row read.
  Stmt span(db,
            "SELECT (SELECT count(*) FROM docs), (SELECT min(pos) FROM docs),"
            " (SELECT max(pos) FROM docs)");
  if (!span.Step()) return span.status();
  const std::int64_t count = span.Int(0), first = span.Int(1), last = span.Int(2);
  if (count > 0 && (first != 0 || last != count - 1 || last >= std::int64_t{kMaxPositions}))
    return Status::Ok();
  *answered = true;
  const std::size_t n = std::min(covered, static_cast<std::size_t>(count));
  Bits universe(n);
  universe.SetRange(0, n);
  {
    Stmt q(db, "SELECT pos FROM catalogues");
    if (!q.ok()) return q.status();
    while (q.Step()) universe.Clear(q.Int(0));
    if (!q.status().ok()) return q.status();
  }
  Bits hits(n);
  Status s = Evaluator(db, n, universe).Eval(query, &hits);
  if (!s.ok()) return s;
  hits.And(universe);
  hits.AppendTo(positions);
  return Status::Ok();
}

Status RankPositions(Db& db, const std::string& match, std::vector<std::size_t>* positions) {
  if (positions->empty() || match.empty()) return Status::Ok();
  const std::size_t n = positions->back() + 1;
  std::vector<double> score(n, 0.0);
  Stmt q(db, "SELECT rowid, bm25(words) FROM words WHERE words MATCH ?");
  q.Bind(1, match);
  while (q.Step()) {
    const std::int64_t pos = q.Int(0);
    if (pos >= 0 && static_cast<std::uint64_t>(pos) < n) score[static_cast<std::size_t>(pos)] = q.Real(1);
  }
  if (!q.status().ok()) return q.status();
  std::stable_sort(positions->begin(), positions->end(),
                   [&](std::size_t a, std::size_t b) { return score[a] < score[b]; });
  return Status::Ok();
}

}  // namespace orv::index
