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
#include <memory>
#include <string_view>
#include <vector>

#include "index/decoded_texts.h"
#include "index/folder_index.h"
#include "base/status.h"

namespace orv::index {

// Sets (*may_hold)[i] for i < doc_count: 0 where document i cannot hold
// `text`, 1 elsewhere, including every document at or past `covered`.
// When the index cannot help, every entry is 1.
Status SubstringCandidates(FolderIndex& index, std::string_view text, std::size_t covered,
                           std::size_t doc_count, std::vector<std::uint8_t>* may_hold);

// All an index gives Find over the folder whose list is `docs`: the
// documents it may pass over (SubstringCandidates) and the decoded texts
// it keeps of the others (null when none can be read).
struct FindHelp {
  std::vector<std::uint8_t> may_hold;
  std::unique_ptr<DecodedTexts> texts;
};
// What is covered, the filter and the texts' rows are read in one read
// transaction: one state of the index, though another program rebuilds it
// meanwhile. False when the index covers none of `docs` or cannot be read.
bool HelpFind(FolderIndex& index, const DocList& docs, std::string_view text, FindHelp* help);

}  // namespace orv::index
