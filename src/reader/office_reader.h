// Word-processor documents in zip archives, read with libzip and
// QXmlStreamReader:
// - DOCX: word/document.xml gives the paragraphs (one line each, tabs and
//   breaks kept), docProps/core.xml dc:creator (From), dc:title (Subject,
//   else the first paragraph) and dcterms:created (the date);
// - ODT: content.xml gives the paragraphs and headings, meta.xml
//   meta:initial-creator (else dc:creator), dc:title and
//   meta:creation-date.
// The archive is read with bounds: at most kZipMaxEntries entries and
// kZipMaxEntryBytes uncompressed bytes of any entry read, whatever the
// archive claims; beyond them reading fails with a message. XML nesting
// deeper than kXmlMaxDepth elements fails likewise. The text is bounded as
// it grows, every expansion (runs of spaces) counted before it is made:
// past kForeignTextMax it is cut and ends with kTextCutNote.
#pragma once

#include <cstddef>
#include <string_view>

#include "reader/foreign_document.h"
#include "base/status.h"

namespace orv {

inline constexpr std::size_t kZipMaxEntries = 10000;
inline constexpr std::size_t kZipMaxEntryBytes = 64u << 20;
inline constexpr int kXmlMaxDepth = 256;

// `depth` (how deep it lies inside a mail) changes nothing.
Status ReadDocx(std::string_view bytes, int depth, ForeignDocument* out);
Status ReadOdt(std::string_view bytes, int depth, ForeignDocument* out);

// The date of an ISO 8601 text ("2024-01-31T09:30:00Z"), as written.
ForeignDate ParseIsoDate(std::string_view text);

}  // namespace orv
