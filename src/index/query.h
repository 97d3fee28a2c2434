// The query language of `orvtool query` and the desktop program's filter.
//
//   rent march            both words, as words, ignoring case and accents
//   rent*                 a word beginning with "rent"
//   "the rent"            a phrase
//   from:anna  to:…  subject:…  name:…   a word or phrase in one field
//                         (the entry's, or the whole one the catalogue keeps)
//   tag:tax               a tag of the catalogue; notes match as words
//   kind:mail             mail, pdf, docx, odt, text, doc, mhs
//   date:2026-03-01..2026-03-31  date:2026-03  date:2026  date:..1999-12-31
//   rent OR lease         either
//   -draft                without it
//   ( … )                 grouping
//
// Terms side by side must all hold; OR binds them less tightly than that
// (a b OR c is a and b, or c). A word of Chinese, Japanese or Korean text
// is found inside sentences (word_text.h). "OR" is an operator only in
// capitals; a field name is one only before a colon.
//
// A malformed query is refused with a message that says what is wrong and
// shows the query with a caret under the place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orv::index {

struct QueryNode {
  enum class Kind { kAnd, kOr, kNot, kText, kDate, kKind };
  Kind kind = Kind::kAnd;
  std::vector<QueryNode> children;  // kAnd, kOr: two or more; kNot: one
  // kText: words (a phrase when there are several), in `field` ("" for
  // any), the last one a prefix when `prefix`.
  std::string field;
  std::string text;
  bool prefix = false;
  // kDate: from..to as yyyymmdd, both included. kKind: `text` is the kind.
  int from = 0;
  int to = 0;
};

// Parses `query`. A malformed one gives InvalidArgument with QueryError's
// text.
Status ParseQuery(std::string_view query, QueryNode* out);

// "?Query: <what>" and, below it, the query with a caret under character
// `at` (a byte offset into the query).
std::string QueryError(std::string_view query, std::size_t at, std::string_view what);

}  // namespace orv::index
