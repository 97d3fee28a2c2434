/*
 * Finds the list positions that match a filter text. Match chooses the way: a blank text takes
 * every position, a missing index sends the query to MatchFields, a query of tags alone is
 * answered from the catalogue if one is set, and the rest goes to the index. Only the words made
 * from the documents are kept between calls. The catalogue is a borrowed pointer read during a
 * call, so it must stay alive while it is set.
 */
#include "shell/listing_filter.h"

#include <algorithm>
#include <string>

#include "index/folder_index.h"
#include "index/query.h"
#include "index/query_fields.h"
#include "index/query_run.h"

namespace orv {
namespace {

using index::QueryNode;

// Whether the query holds tag: terms and nothing else.
bool OnlyTags(const QueryNode& n) {
  using K = QueryNode::Kind;
  if (n.kind == K::kText) return n.field == "tag";
  // One node of any other kind, however deep, makes the whole query more than a question of tags.
  if (n.kind != K::kAnd && n.kind != K::kOr && n.kind != K::kNot) return false;
  return std::all_of(n.children.begin(), n.children.end(), OnlyTags);
}

// A document's fields with what its catalogue adds: the whole name and
// fields beside the cut ones, the notes, the tags.
index::DocumentFields WithFacts(index::DocumentFields f, const catalogue::Facts& facts) {
  // whole[k] is paired with f.words[k], so this order must stay that of the fields in `words`.
  const std::optional<std::string>* whole[4] = {&facts.to, &facts.from, &facts.subject, &facts.name};
  for (int k = 0; k < 4; ++k)
    if (*whole[k]) {
      std::vector<std::string> words = index::WordsOf(**whole[k]);
      // The words are added to `f`, a copy taken by value, so the kept words stay free of
      // catalogue facts.
      f.words[k].insert(f.words[k].end(), words.begin(), words.end());
    }
  for (const std::string& note : facts.notes) {
    std::vector<std::string> words = index::WordsOf(note);
    f.notes.insert(f.notes.end(), words.begin(), words.end());
  }
  f.tags = facts.tags;
  return f;
}

}  // namespace

struct ListingFilter::Kept {
  std::vector<index::DocumentFields> hay;  // one per document seen
  std::uint32_t first_entry = 0;  // to tell another list from this one grown
  std::uint32_t last_entry = 0;
};

ListingFilter::ListingFilter() : kept_(std::make_unique<Kept>()) {}
// Defined here because unique_ptr needs the complete Kept to delete it.
ListingFilter::~ListingFilter() = default;

// The two entry marks can stay, as MatchFields compares them only when `hay` holds something.
void ListingFilter::Clear() { kept_->hay.clear(); }

FilterAnswer ListingFilter::Match(const DocList& docs, std::string_view text,
                                  index::FolderIndex* index) {
  FilterAnswer answer;
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    for (std::size_t i = 0; i < docs.size(); ++i) answer.docs.push_back(i);
    return answer;
  }
  if (index == nullptr) return MatchFields(docs, text);
  QueryNode query;
  std::size_t covered = 0;
  Status s = index::ParseQuery(text, &query);
  if (s.ok() && catalogue_ && OnlyTags(query)) {
    // A query of tags alone asks nothing but a document's tags.
    for (std::size_t i = 0; i < docs.size(); ++i) {
      if (catalogue_->IsCatalogue(docs[i].iUDI)) continue;
      index::DocumentFields tags;
      // A document without facts is still matched, with no tags, so that a negated tag can find
      // it.
      if (const catalogue::Facts* facts = catalogue_->Find(docs[i].iUDI)) tags.tags = facts->tags;
      if (index::Matches(query, tags)) answer.docs.push_back(i);
    }
    return answer;
  }
  // Each step runs only if the ones before it succeeded, so the first failure, a malformed query
  // included, gives the error text.
  if (s.ok()) s = index->Covered(docs, &covered);
  if (s.ok()) s = index::RunQuery(*index, query, covered, /*rank=*/false, &answer.docs);
  if (!s.ok()) {
    // RunQuery writes straight into answer.docs; clearing it keeps the rule that an error comes
    // without matches.
    answer.docs.clear();
    answer.error = s.message();
    return answer;
  }
  answer.partial = covered < docs.size();
  return answer;
}

FilterAnswer ListingFilter::MatchFields(const DocList& docs, std::string_view text) {
  Kept& k = *kept_;
  std::size_t n = k.hay.size();
  // The size test must come first, as it keeps docs[n - 1] in range. If the first and the n-th
  // entry are unchanged the list is taken to have grown: with 100 documents kept and 120 listed,
  // only the last 20 are made below.
  if (n > docs.size() ||
      (n > 0 && (docs.front().lpUDI != k.first_entry || docs[n - 1].lpUDI != k.last_entry)))
    k.hay.clear();
  for (std::size_t i = k.hay.size(); i < docs.size(); ++i)
    k.hay.push_back(index::FieldsOf(docs[i]));
  if (!docs.empty()) {
    k.first_entry = docs.front().lpUDI;
    k.last_entry = docs.back().lpUDI;
  }
  FilterAnswer answer;
  QueryNode query;
  // Parsed after the words are brought up to date, so even a malformed query leaves them ready for
  // the next call.
  if (Status s = index::ParseQuery(text, &query); !s.ok()) {
    answer.error = s.message();
    return answer;
  }
  for (std::size_t i = 0; i < docs.size(); ++i) {
    // The catalogue's facts change as tags are given: never kept.
    const catalogue::Facts* facts = catalogue_ ? catalogue_->Find(docs[i].iUDI) : nullptr;
    if (catalogue_ && catalogue_->IsCatalogue(docs[i].iUDI)) continue;
    const bool hit = facts ? index::Matches(query, WithFacts(k.hay[i], *facts))
                           : index::Matches(query, k.hay[i]);
    if (hit) answer.docs.push_back(i);
  }
  return answer;
}

}  // namespace orv
