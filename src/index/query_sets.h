// Answering a parsed query (query.h) by sets of list positions: each term
// is a statement of its own on the index, and the sets are combined in
// memory, one bit per position. The words of the terms side by side (or
// one OR another) go to the word table as one expression, which
// intersects (or joins) their postings itself, instead of one subquery a
// word. The plain answer, one SQL statement (RunQueryReference), gives
// the same positions in the same order; tests hold the two equal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/status.h"
#include "index/query.h"
#include "index/sqlite_db.h"

namespace orv::index {

// The positions, in list order, of the documents held in the index's
// docs table, below `covered` and not catalogues, that satisfy `query`.
// *answered is false, and nothing else is done, when the docs table is
// not the unbroken run of positions from 0 that an index of ours holds
// (the caller then asks the plain statement). The catalogue's tables
// must be there (MakeFactsTables).
Status QueryPositions(Db& db, const QueryNode& query, std::size_t covered,
                      std::vector<std::size_t>* positions, bool* answered);

// Orders `positions` (in list order) best first by the word table's
// relevance to `match` (bm25; a position it does not match counts 0),
// ties in list order; nothing when `match` is empty.
Status RankPositions(Db& db, const std::string& match, std::vector<std::size_t>* positions);

}  // namespace orv::index
