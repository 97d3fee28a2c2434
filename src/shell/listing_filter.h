// Filter as you type: the documents of the open folder that match a text.
//
// This is the one place the listing's filter asks which documents match;
// the window only shows the answer. The text is a query of the query
// language (index/query.h: plain words match fields and text), answered
// by the open folder's index over the documents it holds; while it holds
// fewer than the list, the answer is partial. A malformed query is an
// error, and so is a question the index could not answer at once.
//
// Where no index can be opened (none built yet, no cache directory), the
// same query language is answered over the fields held in memory
// (index/query_fields.h): To, From, Subject, the stored name, the date as
// the listing shows it and the kind the name tells, with the index's
// folding of words. Those fields' words are made once per document and
// kept while the list only grows, so each keystroke costs one pass over
// them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "store/doc.h"

namespace orv {

namespace index {
class FolderIndex;
}

struct FilterAnswer {
  std::vector<std::size_t> docs;  // list positions of the matches, ascending
  bool partial = false;           // only part of the folder could be asked
  std::string error;              // why the text is no query; then docs is empty
};

class ListingFilter {
 public:
  ListingFilter();
  ~ListingFilter();
  ListingFilter(const ListingFilter&) = delete;
  ListingFilter& operator=(const ListingFilter&) = delete;

  // The documents of `docs` that match `text` (UTF-8), asked of `index`
  // (the folder's index, or null when none could be opened). A text
  // without a word matches every document.
  FilterAnswer Match(const DocList& docs, std::string_view text, index::FolderIndex* index);
  // Forgets what was kept (the folder was closed).
  void Clear();

  // The folder's catalogue as the window holds it, its pending edits
  // applied (null: none): a query of tag: terms alone is answered from it,
  // so a tag just given is found at once; without an index, the query's
  // words match its whole names, fields and notes too, and tag: its tags.
  void SetCatalogue(const catalogue::Catalogue* catalogue) { catalogue_ = catalogue; }

 private:
  FilterAnswer MatchFields(const DocList& docs, std::string_view text);
  const catalogue::Catalogue* catalogue_ = nullptr;

  struct Kept;
  std::unique_ptr<Kept> kept_;
};

}  // namespace orv
