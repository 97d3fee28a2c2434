// The four readers behind the kind test (document_info.h), each on any
// stream of bytes: none assumes the file is well formed, none reads outside
// the data, and every field stays within its width.
//
// A reader sets the fields it finds in *info and leaves the others as they
// were; kind and opened are the caller's.
#pragma once

#include <string_view>

#include "foundation/document_ids.h"
#include "intake/byte_stream.h"
#include "intake/document_info.h"

namespace orv {

// Where a DOC file keeps the 32-bit offset of its summary string table.
inline constexpr std::uint64_t kDocV1TablePointer = 268;  // 0x10C
inline constexpr std::uint64_t kDocV2TablePointer = 280;  // 0x118

// True when `text` begins with `prefix`, byte for byte, case significant.
// An empty prefix matches every text.
bool IdentifyString(std::string_view text, std::string_view prefix);

// DOC table readers. The table is a run of strings, each a length byte n and
// n bytes: version 1 skips 2 bytes and 2 strings, version 2 skips 1 byte and
// 3 strings; then title (to), subject, 2 skipped strings, author (from).
// All three fields are set. A length byte past the end counts as 0; a
// string cut off by the end keeps the bytes that are there; a NUL byte ends
// a field's text.
void GetInfoDOCv1(ByteStream& stream, DocumentInfo* info);
void GetInfoDOCv2(ByteStream& stream, DocumentInfo* info);

// Text readers: for "To:" (from the current position), then "From:" and
// "Subject:" (each from offset 0), the first line (getline) that begins with
// the keyword gives the field: spaces after the colon are passed over, then
// exactly the field's width is stored, the value filled up with spaces or
// cut. The value ends at the line's end or at a NUL byte. A keyword that no
// line carries leaves its field as it was.
void GetInfoMHS(ByteStream& stream, DocumentInfo* info);
void GetFileInfo(ByteStream& stream, DocumentInfo* info);
// The plain form of that pass, every line read whole by getline: the
// reference the tests hold GetFileInfo (which reads whole only the lines
// that could begin with a keyword) against.
void GetFileInfoByLines(ByteStream& stream, DocumentInfo* info);

}  // namespace orv
