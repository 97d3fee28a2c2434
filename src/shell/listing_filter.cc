#include "shell/listing_filter.h"

#include <string>

#include "index/folder_index.h"
#include "index/query.h"
#include "index/query_fields.h"
#include "index/query_run.h"

namespace orv {

struct ListingFilter::Kept {
  std::vector<index::DocumentFields> hay;  // one per document seen
  std::uint32_t first_entry = 0;  // to tell another list from this one grown
  std::uint32_t last_entry = 0;
};

ListingFilter::ListingFilter() : kept_(std::make_unique<Kept>()) {}
ListingFilter::~ListingFilter() = default;

void ListingFilter::Clear() { kept_->hay.clear(); }

FilterAnswer ListingFilter::Match(const DocList& docs, std::string_view text,
                                  index::FolderIndex* index) {
  FilterAnswer answer;
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    for (std::size_t i = 0; i < docs.size(); ++i) answer.docs.push_back(i);
    return answer;
  }
  if (index == nullptr) return MatchFields(docs, text);
  index::QueryNode query;
  std::size_t covered = 0;
  Status s = index::ParseQuery(text, &query);
  if (s.ok()) s = index->Covered(docs, &covered);
  if (s.ok()) s = index::RunQuery(*index, query, covered, /*rank=*/false, &answer.docs);
  if (!s.ok()) {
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
  index::QueryNode query;
  if (Status s = index::ParseQuery(text, &query); !s.ok()) {
    answer.error = s.message();
    return answer;
  }
  for (std::size_t i = 0; i < docs.size(); ++i)
    if (index::Matches(query, k.hay[i])) answer.docs.push_back(i);
  return answer;
}

}  // namespace orv
