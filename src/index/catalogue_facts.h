// What the folder's catalogue (catalogue/catalogue.h) says of its
// documents, in the index beside the word table, so that queries find
// tags (tag:tax), notes as words, and the whole names and fields (name:,
// to:, from:, subject: and plain words match them as well as the entries').
//
// The catalogue is read again after each update: a new catalogue changes
// what older documents say, and the tables are small (one row per
// document with facts).
#pragma once

#include "base/status.h"
#include "index/document_text.h"
#include "index/sqlite_db.h"
#include "store/doc.h"

namespace orv::index {

class FolderIndex;

// The tables, made when missing: facts (a word table of name, addressee,
// sender, subject and notes, by position), tags (position, tag in ASCII
// lower case) and catalogues (the positions of the catalogue documents,
// which queries leave out: they are no one's correspondence).
Status MakeFactsTables(Db& db);

// Reads the catalogues of `docs` and puts what they say in the tables,
// replacing what was there, with the index's state they were gathered
// from (FolderIndex::StateMark).
Status StoreCatalogueFacts(FolderIndex& index, const DocList& docs, const ReadFn& read);

}  // namespace orv::index
