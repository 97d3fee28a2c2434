// The query language (query.h) answered over the fields a listing holds
// in memory, for a folder without an index: To, From, Subject, the stored
// name as shown, the date as shown and the kind the name tells. Words are
// taken as the index's word table takes them (the same tokenizer, after
// AppendWordText): case, the accents of Latin, Greek and Cyrillic letters
// and composition do not count. A plain word or phrase is looked for in
// each of those fields; a document without a date has none (no date: term
// finds it, nor do the words of "0/0/1900").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "index/query.h"
#include "store/doc.h"

namespace orv::index {

struct DocumentFields {
  // To, From, Subject, name, date: each field's words.
  std::vector<std::string> words[5];
  // What a folder's catalogue adds: the notes' words (found by plain words
  // only) and the tags (tag:, ASCII case-blind, a trailing * a prefix).
  std::vector<std::string> notes;
  std::vector<std::string> tags;
  int day = 0;       // yyyymmdd; 0 without a date
  std::string kind;  // a word of kind:
};

DocumentFields FieldsOf(const DOC& doc);

bool Matches(const QueryNode& query, const DocumentFields& fields);

// The words of `text` as the word table takes them.
std::vector<std::string> WordsOf(std::string_view text);

}  // namespace orv::index
