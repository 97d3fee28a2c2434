// Naming a document whose bytes are already in the folder, at Add.
//
// Exact whether or not the index is built: only documents of the same
// size are candidates, and only when there is one is anything hashed
// (SHA-256): the new file once, each candidate from the index when it holds
// it, else from the folder's stored bytes. Documents kept on an external
// volume have no stored bytes and are never duplicates.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "index/document_text.h"
#include "index/folder_index.h"
#include "store/doc.h"
#include "base/status.h"

namespace orv::index {

// The message the Add form and orvtool add show; %d is the document's ID,
// %s its name.
inline constexpr char kAlreadyInFolder[] = "Already in this folder as document %d (%s)";
std::string AlreadyInFolderText(int id, const std::string& name);

// The list position of the first document of `docs` (in list order) whose
// stored bytes equal the file at `path`, or nullopt. `index` (may be null)
// gives the digests of its first `covered` documents.
Status FindDuplicate(const DocList& docs, const ReadFn& read, const std::string& path,
                     FolderIndex* index, std::size_t covered, std::optional<std::size_t>* found);

}  // namespace orv::index
