// Telling today's document kinds by their content, whatever the file is
// named. Runs in the calling process on the first bytes only (and, for a
// zip archive, its central directory), so it parses nothing of a foreign
// format beyond a few fixed fields, each checked against the data's size.
//
// - mail: an RFC 5322 header block at the very start holding a Date,
//   Message-ID, Received or MIME-Version header (a letter whose header
//   lines are only To, From and Subject is no mail);
// - mbox: a "From " line, then a mail's header block;
// - PDF: "%PDF-" within the first kPdfMarkerWindow bytes;
// - DOCX: a zip archive whose central directory lists word/document.xml;
// - ODT: a zip archive whose first entry is an uncompressed "mimetype"
//   holding application/vnd.oasis.opendocument.text.
// They are tried in this order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reader/foreign_document.h"

namespace orv {

// How much of a file's start the header test looks at.
inline constexpr std::size_t kRecogniseHeadBytes = 64 * 1024;
inline constexpr std::size_t kPdfMarkerWindow = 1024;

// Reads `length` bytes at `offset` of a document; empty when they are not
// all there.
using ByteRangeReader = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// The kind of a document of `size` bytes from its first bytes `head` (at
// least min(size, kRecogniseHeadBytes) of them) and, for a zip archive, its
// directory read through `read_at`; none for other kinds.
std::optional<ForeignKind> ForeignKindOf(std::string_view head, std::uint64_t size,
                                         const ByteRangeReader& read_at);

// The kind of a whole document held in memory; none for other kinds.
std::optional<ForeignKind> ForeignKindOfBytes(std::string_view bytes);

// The kind of the file at `path`, reading its first bytes and, for a zip,
// its directory; none for other kinds and for a file that cannot be read.
std::optional<ForeignKind> ForeignKindOfFile(const std::string& path);

// The header test alone: true when `head` starts with a mail's header
// block as above (a block cut off by the end of `head` counts).
bool StartsWithMailHeader(std::string_view head);

}  // namespace orv
