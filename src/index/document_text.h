// What the index learns of one document: its kind and its text.
//
// This is the one place the index takes a document's text from. Today it
// is the stored bytes decoded as the viewer decodes them (store/
// text_fold.h: valid UTF-8 as UTF-8, any other byte as Windows-1252), for
// every kind: the same characters Find scans, so the index can tell Find
// which documents cannot hold a search text. The text of mail, PDF, DOCX
// and ODT as the reader module decodes it comes in here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/coding.h"
#include "store/doc.h"
#include "store/status.h"

namespace orv::index {

// Reads stored bytes of the folder: up to dst.size() at offset, fewer only
// at the end of the file.
using ReadFn = std::function<Status(std::uint64_t offset, Bytes dst, std::size_t* got)>;

// The kinds the query language names with kind:.
inline constexpr const char* kKinds[] = {"mail", "pdf", "docx", "odt", "text", "doc", "mhs"};

// The kind of a stored document from its stored name and first bytes
// (`head`, up to 512 of them): "pdf", "docx", "odt", "doc", "mhs", "mail"
// or "text". A document kept on an external volume is "text".
std::string DocumentKind(const DOC& doc, ConstBytes head);

// Hands the decoded text of `doc` (UTF-8) to `sink` in pieces, in order;
// pieces end at character boundaries. An external document, or one of 0
// bytes, has no text. A read that fails or ends early is the failure.
Status DocumentText(const DOC& doc, const ReadFn& read,
                    const std::function<void(std::string_view piece)>& sink);

}  // namespace orv::index
