// Which documents Find may pass over: those whose text, as the index
// holds it, lacks the search text as a substring.
//
// The index holds, for each piece of each document's text as Find
// compares it without matching case, a bit set of its three-character runs
// (trigram_bits.h). A document none of whose pieces has the bits of all
// the search text's runs cannot hold the text, with or without matching
// case; the others are scanned as usual, so Find's hits are those of a
// full scan. Search texts shorter than three characters (or longer than
// the pieces' overlap) pass nothing over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "index/folder_index.h"
#include "base/status.h"

namespace orv::index {

// Sets (*may_hold)[i] for i < doc_count: 0 where document i cannot hold
// `text`, 1 elsewhere, including every document at or past `covered`.
// When the index cannot help, every entry is 1.
Status SubstringCandidates(FolderIndex& index, std::string_view text, std::size_t covered,
                           std::size_t doc_count, std::vector<std::uint8_t>* may_hold);

}  // namespace orv::index
