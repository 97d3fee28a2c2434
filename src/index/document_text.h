// What the index learns of one document: its kind and its text.
//
// This is the one place the index takes a document's kind and text from:
// the text the reader helper decodes for a document of a kind it reads
// (reader/kinds.h, reader/reader_client.h), found as Find finds it, and the
// stored bytes decoded as the viewer decodes them (store/text_fold.h:
// valid UTF-8 as UTF-8, any other byte as Windows-1252). Find scans the
// first when the reader reads the document and the second when it fails,
// so the index's substring filter takes both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "reader/reader_client.h"
#include "base/coding.h"
#include "store/doc.h"
#include "store/read_at.h"
#include "base/status.h"

namespace orv::index {

// Reads stored bytes of the folder (store/read_at.h).
using ReadFn = ReadAtFn;

// The kind of `doc` as Find tells it (reader/kinds.h), and the reader's
// reading of it when it is of a kind the helper reads: true when the
// reader read it, false for other kinds and when the reader fails.
// `reader` is started when first needed and kept for the next call (one
// thread at a time). The index keeps the kind's word (KindWord), which
// kind: in a query names.
bool ReadForeign(const DOC& doc, const ReadFn& read, std::unique_ptr<ReaderClient>* reader,
                 Kind* kind, ForeignDocument* out);

// Hands the stored bytes of `doc` decoded (UTF-8) to `sink` in pieces, in order;
// pieces end at character boundaries. An external document, or one of 0
// bytes, has no text. A read that fails or ends early is the failure.
Status DocumentText(const DOC& doc, const ReadFn& read,
                    const std::function<void(std::string_view piece)>& sink);

}  // namespace orv::index
