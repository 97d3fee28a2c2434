// Answering a parsed query (query.h) from a folder's index.
#pragma once

#include <cstddef>
#include <vector>

#include "index/folder_index.h"
#include "index/query.h"
#include "base/status.h"

namespace orv::index {

// The list positions of the documents among the first `covered` (the
// documents the index holds, FolderIndex::Covered) that satisfy `query`:
// in list order, or by relevance (best first; ties in list order) when
// `rank`.
Status RunQuery(FolderIndex& index, const QueryNode& query, std::size_t covered, bool rank,
                std::vector<std::size_t>* positions);

// The same answer as one SQL statement over the whole index: the plain
// version that RunQuery's sets (query_sets.h) are held equal to.
Status RunQueryReference(FolderIndex& index, const QueryNode& query, std::size_t covered,
                         bool rank, std::vector<std::size_t>* positions);

// The word table's match expression for a text term: a phrase of its
// words, limited to its field, the last word a prefix when asked.
std::string MatchExpression(const QueryNode& text_term);

// What relevance is measured by: the match expression of every text term
// that is not excluded, one OR another; empty when there is none.
std::string RankedMatch(const QueryNode& query);

}  // namespace orv::index
