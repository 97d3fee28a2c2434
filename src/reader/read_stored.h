// A stored document of today's kinds read by the reader helper: the one way
// Find and the index take a stored document to the helper.
#pragma once

#include <memory>
#include <string_view>

#include "reader/foreign_document.h"
#include "reader/kinds.h"
#include "reader/reader_client.h"
#include "store/doc.h"
#include "store/read_at.h"

namespace orv {

// The reader's reading of `doc`, whose first stored bytes are `head` (as
// many as Find's first block), when its kind (kinds.h, put in *kind when
// given) is one the helper reads; false for other kinds, when the stored
// bytes cannot be read, and when the reader fails. `reader` is started when
// first needed and kept for the next call (one thread at a time).
bool ReadStoredForeign(const DOC& doc, std::string_view head, const ReadAtFn& read,
                       std::unique_ptr<ReaderClient>* reader, ForeignDocument* out,
                       Kind* kind = nullptr);

}  // namespace orv
