// Recognising a document that is being added and reading its To, From and
// Subject out of the file itself.
//
// Four kinds are told apart: word-processor DOC files of two versions
// (identifier word 0xA59B or 0xA5DB and a ".DOC" extension), MHS messages
// (first bytes 0x03 0x0A) and plain text (everything else). DOC files give
// the title, subject and author of their summary string table; MHS messages
// and plain text give the values of their "To:", "From:" and "Subject:"
// lines. The readers themselves are in document_readers.h.
#pragma once

#include <string>
#include <string_view>

#include "intake/byte_stream.h"
#include "store/folder_format.h"

namespace orv {

enum class DocumentKind { kDoc1, kDoc2, kMhs, kText };

// The fields' widths are those of the index entry: kToWidth, kFromWidth
// and kSubjectWidth of store/folder_format.h.

// What was read out of a document. The fields are raw bytes from the file
// (no character-set conversion) and never hold a NUL byte:
// - DOC kinds: the table's strings cut to their width, not padded (possibly
//   empty);
// - MHS and text: a keyword that was found gives exactly its width, the value
//   filled up with spaces or cut; a keyword that was not found leaves its
//   field empty.
struct DocumentInfo {
  DocumentKind kind = DocumentKind::kText;
  std::string to, from, subject;
  // False when the file could not be opened or is not a regular file: then
  // nothing was read, kind is kText and the fields are empty.
  bool opened = true;
};

// Opens the file at `path` and runs the kind test on it. The extension test
// looks at the whole path made absolute ("./letter.doc" counts as
// "/home/jo/letter.doc"). Never throws; reads only what the file holds.
DocumentInfo GetDocumentInfo(const std::string& path);

// The kind test on a stream that is already open: `path` is the file's full
// path, taken as it stands (the text after its first "." decides whether the
// DOC identifiers are tried). Runs exactly one reader and reports which.
DocumentInfo GetDocumentInfo(std::string_view path, ByteStream& stream);

// "DOC1", "DOC2", "MHS" or "TEXT".
const char* DocumentKindName(DocumentKind kind);

}  // namespace orv
