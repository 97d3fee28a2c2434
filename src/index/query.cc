/*
 * Parses a search query by recursive descent into a tree of QueryNode. Parse enters at Or, which
 * calls And, Unary and Primary in turn, so '-' binds tightest, terms side by side are joined by
 * AND, and OR binds loosest. Primary goes back to Or for parentheses and otherwise reads a phrase
 * or a word, which may carry a field name. All of them move one shared cursor forward over the
 * query, and the first error ends the parse with a message that points at its place.
 */
#include "index/query.h"

#include <cstdint>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "index/document_text.h"
#include "reader/kinds.h"
#include "index/sqlite_db.h"
#include "base/text_codec.h"
#include "base/text_compose.h"
#include "base/text_fold.h"

namespace orv::index {

namespace {

// Fields whose value is text to search for. kind and date have value rules of their own, so
// IsFieldName and Field name them separately; the list in Field's last error message is written
// out by hand and has to follow a change here.
constexpr std::string_view kTextFields[] = {"to", "from", "subject", "name", "tag"};

// Bounds that keep the parser's recursion and the SQL made of a query
// small: parentheses nested deeper, or more terms, are refused.
constexpr int kMaxDepth = 100;
constexpr std::size_t kMaxTerms = 200;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A quote ends a word, which is how subject:"a b" reaches Field with an empty value and the cursor
// on the quote. ':', '-' and '*' do not, so well-known stays one word.
bool Ends(char c) { return IsSpace(c) || c == '(' || c == ')' || c == '"'; }

// Whether `text` holds a word for the word table to find, as its own
// tokenizer reads words.
// The tokenizer takes every character past the first 65,536 for a letter:
// pictographs (emoji) there are no word.
bool HasWord(std::string_view text) {
  std::string decoded = DecodedText(text), kept;
  const auto* p = reinterpret_cast<const std::uint8_t*>(decoded.data());
  for (std::size_t at = 0, n; at < decoded.size(); at += n) {
    char32_t c = 0;
    n = DecodeChar(p + at, decoded.size() - at, true, &c);
    const bool pictograph = (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0xE0000 && c <= 0xE007F);
    // A space takes the pictograph's place, so that the letters on either side of it are not
    // joined into one word.
    kept.append(pictograph ? std::string_view(" ") : std::string_view(decoded).substr(at, n));
  }
  return HoldsWord(kept);
}

// False for an empty string. ParseDay relies on this check before std::stoi, which would throw on
// text without digits and accept a sign.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// `month` must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// A date of the forms 2026-03-01, 2026-03 or 2026: the first and the last
// day it covers, as yyyymmdd.
std::optional<std::pair<int, int>> ParseDay(std::string_view s) {
  // The length picks the form: 2024 gives 20240101 to 20241231, 2024-02 gives 20240201 to
  // 20240229, and a full date gives the same day twice. Months and days need both digits, so
  // 2026-3 and 2026-03-1 are refused.
  std::string_view y = s.substr(0, 4);
  if (s.size() < 4 || !AllDigits(y)) return std::nullopt;
  const int year = std::stoi(std::string(y));
  if (s.size() == 4) return std::pair{year * 10000 + 101, year * 10000 + 1231};
  if (s.size() < 7 || s[4] != '-' || !AllDigits(s.substr(5, 2))) return std::nullopt;
  const int month = std::stoi(std::string(s.substr(5, 2)));
  if (month < 1 || month > 12) return std::nullopt;
  const int base = year * 10000 + month * 100;
  if (s.size() == 7) return std::pair{base + 1, base + DaysIn(year, month)};
  if (s.size() != 10 || s[7] != '-' || !AllDigits(s.substr(8, 2))) return std::nullopt;
  const int day = std::stoi(std::string(s.substr(8, 2)));
  if (day < 1 || day > DaysIn(year, month)) return std::nullopt;
  return std::pair{base + day, base + day};
}

class Parser {
 public:
  explicit Parser(std::string_view q) : q_(q) {}

  Status Parse(QueryNode* out) {
    Skip();
    if (pos_ == q_.size()) return Error(0, "the query is empty");
    Status s = Or(out);
    // Or comes back only at the end of the query or at a ')' it has not consumed, so whatever is
    // left here begins with an unmatched ')'.
    if (s.ok() && pos_ < q_.size()) s = Error(pos_, "there is no '(' for this ')'");
    if (s.ok() && terms_ > kMaxTerms)
      s = Error(0, "the query has more than " + std::to_string(kMaxTerms) + " terms");
    return s;
  }

 private:
  Status Error(std::size_t at, std::string_view what) {
    return Status::InvalidArgument(QueryError(q_, at, what));
  }
  void Skip() {
    while (pos_ < q_.size() && IsSpace(q_[pos_])) ++pos_;
  }
  bool AtOr() const {
    // Only capitals standing alone count: ORDER and or are plain words, while OR( and OR" are the
    // operator.
    return q_.substr(pos_, 2) == "OR" && (pos_ + 2 == q_.size() || Ends(q_[pos_ + 2]));
  }

  Status Or(QueryNode* out) {
    QueryNode first;
    if (AtOr()) return Error(pos_, "OR needs a term before it");
    Status s = And(&first);
    if (!s.ok()) return s;
    std::vector<QueryNode> alternatives;
    alternatives.push_back(std::move(first));
    while (AtOr()) {
      const std::size_t at = pos_;
      pos_ += 2;
      Skip();
      // Checked before And is called, which would otherwise accept an empty operand and return a
      // node without children.
      if (pos_ == q_.size() || q_[pos_] == ')' || AtOr())
        return Error(at, "OR needs a term after it");
      QueryNode next;
      s = And(&next);
      if (!s.ok()) return s;
      alternatives.push_back(std::move(next));
    }
    // A single operand takes the node's place itself, so a kOr node has at least two children.
    if (alternatives.size() == 1) {
      *out = std::move(alternatives[0]);
    } else {
      out->kind = QueryNode::Kind::kOr;
      out->children = std::move(alternatives);
    }
    return Status::Ok();
  }

  Status And(QueryNode* out) {
    std::vector<QueryNode> terms;
    // Stops in front of ')' or OR and leaves it to the caller. The Skip after each term is what
    // lets this test see the next term's first character.
    while (pos_ < q_.size() && q_[pos_] != ')' && !AtOr()) {
      QueryNode term;
      Status s = Unary(&term);
      if (!s.ok()) return s;
      terms.push_back(std::move(term));
      Skip();
    }
    if (terms.size() == 1) {
      *out = std::move(terms[0]);
    } else {
      out->kind = QueryNode::Kind::kAnd;
      out->children = std::move(terms);
    }
    return Status::Ok();
  }

  Status Unary(QueryNode* out) {
    // Needs pos_ inside the query, which And's loop ensures. Only a '-' that begins a term
    // negates, and only once: in --a the second one belongs to the word.
    if (q_[pos_] != '-') return Primary(out);
    const std::size_t at = pos_++;
    if (pos_ == q_.size() || IsSpace(q_[pos_]) || q_[pos_] == ')')
      return Error(at, "'-' needs a term right after it");
    QueryNode inner;
    Status s = Primary(&inner);
    if (!s.ok()) return s;
    out->kind = QueryNode::Kind::kNot;
    out->children.push_back(std::move(inner));
    return Status::Ok();
  }

  Status Primary(QueryNode* out) {
    // A group counts as well as what it holds, so (a b) makes three terms; a '-' adds none.
    ++terms_;
    if (q_[pos_] == '(') {
      const std::size_t open = pos_++;
      // Tested before going deeper, so the recursion stays bounded whatever the query's length.
      // The limit on terms can wait until the parse is over.
      if (depth_ == kMaxDepth)
        return Error(open,
                     "parentheses are nested more than " + std::to_string(kMaxDepth) + " deep");
      ++depth_;
      Skip();
      if (pos_ < q_.size() && q_[pos_] == ')') return Error(open, "nothing inside '( )'");
      if (pos_ == q_.size()) return Error(open, "there is no ')' for this '('");
      Status s = Or(out);
      if (!s.ok()) return s;
      // After a successful Or the cursor is at the end or on a ')', so once the end is ruled out
      // the next character is the one to consume.
      if (pos_ == q_.size()) return Error(open, "there is no ')' for this '('");
      ++pos_;  // the ')'
      --depth_;
      return Status::Ok();
    }
    if (q_[pos_] == '"') return Phrase("", pos_, out);
    return Word(out);
  }

  // A quoted phrase starting at the quote at pos_.
  Status Phrase(std::string field, std::size_t term_at, QueryNode* out) {
    // The next quote closes the phrase, as there is no escape for one. OR, parentheses and '*' in
    // between are plain text. `term_at` is where the whole term begins, field name included, for
    // the error about a phrase without words.
    const std::size_t open = pos_++;
    const std::size_t close = q_.find('"', pos_);
    if (close == std::string_view::npos) return Error(open, "there is no closing '\"'");
    std::string_view text = q_.substr(pos_, close - pos_);
    pos_ = close + 1;
    if (!HasWord(text)) return Error(term_at, "the phrase holds no word to look for");
    out->kind = QueryNode::Kind::kText;
    out->field = std::move(field);
    // Composed because PrepareDocument composes the body too: the same character written in two
    // ways has to compare equal.
    out->text = ComposedText(DecodedText(text));
    return Status::Ok();
  }

  Status Word(QueryNode* out) {
    const std::size_t at = pos_;
    while (pos_ < q_.size() && !Ends(q_[pos_])) ++pos_;
    std::string_view word = q_.substr(at, pos_ - at);
    if (word.empty()) return Error(at, "there is no '(' for this ')'");
    // The first colon parts name and value, so subject:a:b looks for a:b in the subject. A name
    // has letters only: 10:30 remains text, while note:x goes to Field and is refused as an
    // unknown field.
    const std::size_t colon = word.find(':');
    if (colon != std::string_view::npos && colon > 0) {
      std::string_view name = word.substr(0, colon);
      bool letters = true;
      for (char c : name) letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
      // "Re:" with nothing after it is a word, not a field.
      const bool known = IsFieldName(AsciiLower(name));
      if (letters && (known || colon + 1 < word.size()))
        return Field(AsciiLower(name), at, at + colon + 1, out);
    }
    return Text("", word, at, out);
  }

  // A field's value begins at `value_at`; pos_ is past the word.
  static bool IsFieldName(const std::string& name) {
    for (std::string_view f : kTextFields)
      if (name == f) return true;
    return name == "kind" || name == "date";
  }

  // `name` is in lower case.
  Status Field(const std::string& name, std::size_t at, std::size_t value_at, QueryNode* out) {
    std::string_view value = q_.substr(value_at, pos_ - value_at);
    for (std::string_view f : kTextFields) {
      if (name != f) continue;
      // The quote has to follow the colon directly; after a space the field counts as having no
      // value.
      if (value.empty() && pos_ < q_.size() && q_[pos_] == '"')
        return Phrase(std::string(f), at, out);
      if (value.empty())
        return Error(at,
                     "'" + std::string(q_.substr(at, value_at - at)) + "' needs a word after it");
      return Text(std::string(f), value, value_at, out);
    }
    if (name == "kind") {
      std::string words;
      // `words` gathers the kinds passed over so far; it is complete, and used, only when none of
      // them matched.
      for (std::string_view k : KindWords()) {
        if (AsciiLower(value) == k) {
          out->kind = QueryNode::Kind::kKind;
          out->text = k;
          return Status::Ok();
        }
        words += (words.empty() ? "" : ", ") + std::string(k);
      }
      return Error(value_at, "the kind is one of " + words);
    }
    if (name == "date") return Date(value, value_at, out);
    return Error(at, "there is no field '" + std::string(name) +
                         ":' (to:, from:, subject:, name:, tag:, kind:, date:)");
  }

  Status Date(std::string_view value, std::size_t at, QueryNode* out) {
    static constexpr char kForms[] =
        "a date is written 2026-03-01, 2026-03 or 2026, a range as FROM..TO, ..TO or FROM..";
    out->kind = QueryNode::Kind::kDate;
    // 0 and 99999999 stand for an open end, lying below and above any yyyymmdd. A range takes the
    // first day of its left side and the last day of its right: 2025..2026-02 becomes 20250101 to
    // 20260228, and ..2026 leaves `from` at 0.
    out->from = 0;
    out->to = 99999999;
    const std::size_t dots = value.find("..");
    if (dots == std::string_view::npos) {
      auto d = ParseDay(value);
      if (!d) return Error(at, kForms);
      out->from = d->first;
      out->to = d->second;
      return Status::Ok();
    }
    std::string_view a = value.substr(0, dots), b = value.substr(dots + 2);
    if (a.empty() && b.empty()) return Error(at, kForms);
    if (!a.empty()) {
      auto d = ParseDay(a);
      if (!d) return Error(at, kForms);
      out->from = d->first;
    }
    if (!b.empty()) {
      auto d = ParseDay(b);
      if (!d) return Error(at + dots + 2, kForms);
      out->to = d->second;
    }
    if (out->from > out->to) return Error(at, "the range ends before it begins");
    return Status::Ok();
  }

  Status Text(std::string field, std::string_view word, std::size_t at, QueryNode* out) {
    out->kind = QueryNode::Kind::kText;
    out->field = std::move(field);
    // Takes off one '*' only, so ab** fails the next test, and a lone '*' leaves an empty word
    // that HasWord turns down. Cutting at the end keeps `at` + star a true place in the query.
    if (word.ends_with('*')) {
      word.remove_suffix(1);
      out->prefix = true;
    }
    if (const std::size_t star = word.find('*'); star != std::string_view::npos)
      return Error(at + star, "'*' stands only at the end of a word");
    if (!HasWord(word))
      return Error(at, "'" + std::string(q_.substr(at, pos_ - at)) + "' holds no word to look for");
    out->text = ComposedText(DecodedText(word));
    return Status::Ok();
  }

  std::string_view q_;
  // A byte offset into q_, as are the places given to Error; QueryError turns them into
  // characters.
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::size_t terms_ = 0;
};

}  // namespace

// Use *out only when the status is Ok: for a query such as a) the tree for a is already stored
// when the error is found.
Status ParseQuery(std::string_view query, QueryNode* out) {
  *out = QueryNode{};
  return Parser(query).Parse(out);
}

// `at` counts bytes, the message characters: for a place after a two-byte letter and a space, `at`
// is 3, the column 2 and the character named 3. Query and caret lines share an indent of two
// spaces, which keeps them aligned.
std::string QueryError(std::string_view query, std::size_t at, std::string_view what) {
  const std::string shown = DecodedText(query);
  // The caret goes under the character that begins at byte `at`.
  const std::size_t column = CharacterCount(DecodedText(query.substr(0, at)));
  std::string text = "?Query: " + std::string(what) + " (at character " +
                     std::to_string(column + 1) + ")\n  " + shown + "\n  ";
  text.append(column, ' ');
  text += '^';
  return text;
}

}  // namespace orv::index
