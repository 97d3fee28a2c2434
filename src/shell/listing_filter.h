// Filter as you type: the documents of the open folder that match a text.
//
// This is the one place the listing's filter asks which documents match;
// the window only shows the answer. Today it matches plain words over the
// index fields held in memory: every word of the text (split at blanks)
// must occur, ignoring case and accents, in the document's ID, stored
// name, To, From, Subject or date (M/D/YYYY). The folded fields are made
// once per document and kept while the list only grows, so each keystroke
// costs one pass over them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/doc.h"

class QString;

namespace orv {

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

  // The documents of `docs` that match `text` (UTF-8). A text without a
  // word matches every document.
  FilterAnswer Match(const DocList& docs, std::string_view text);
  // Forgets what was kept (the folder was closed).
  void Clear();

 private:
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

// Case and accents folded away, for comparing words: "Émile" -> "emile".
QString FoldForFilter(const QString& text);

}  // namespace orv
