// Recognising a document that is being added and reading its To, From and
// Subject out of the file itself.
//
// The kind is the one recognition's (reader/kinds.h): the older kinds,
// word-processor DOC files of two versions and MHS messages, are read
// here; today's kinds (mail, mbox, PDF, DOCX, ODT) by the reader helper
// (reader/reader_client.h); plain text is everything else. DOC files give the title, subject and author of
// their summary string table; MHS messages and plain text give the values
// of their "To:", "From:" and "Subject:" lines. The older kinds' readers
// are in document_readers.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "intake/byte_stream.h"
#include "reader/kinds.h"
#include "store/doc.h"
#include "store/folder_format.h"

namespace orv {

// The fields' widths are those of the index entry: kToWidth, kFromWidth
// and kSubjectWidth of store/folder_format.h.

// What was read out of a document. The fields are raw bytes from the file
// (no character-set conversion) and never hold a NUL byte:
// - DOC kinds: the table's strings cut to their width, not padded (possibly
//   empty);
// - MHS and text: a keyword that was found gives exactly its width, the value
//   filled up with spaces or cut; a keyword that was not found leaves its
//   field empty;
// - today's kinds: the reader's UTF-8 fields cut to their width at a
//   character boundary; when the reading failed, the plain-text rules'
//   fields and the reason in read_failure.
struct DocumentInfo {
  Kind kind = Kind::kText;
  std::string to, from, subject;  // as the fields can hold them
  // The reader's whole texts when they are longer (up to 1,024 bytes), for
  // the folder's catalogue; empty: the fields above are whole.
  std::string whole_to, whole_from, whole_subject;
  const std::string& WholeTo() const { return whole_to.empty() ? to : whole_to; }
  const std::string& WholeFrom() const { return whole_from.empty() ? from : whole_from; }
  const std::string& WholeSubject() const { return whole_subject.empty() ? subject : whole_subject; }
  // False when the file could not be opened or is not a regular file: then
  // nothing was read, kind is kText and the fields are empty.
  bool opened = true;
  // The document's own date (a mail's Date, a PDF's CreationDate, ...).
  bool dated = false;
  date own_date;
  // Why a document of today's kinds could not be read; empty when it was.
  std::string read_failure;
  // The document's own date when a folder cannot hold it (a year outside
  // kFirstYear..kLastYear), as read ("3/2/2300"); `dated` is then false,
  // so the file's date is used, and DateNoteText says so.
  std::string unstorable_date;
};

// Opens the file at `path` and runs the kind test on it. The extension the
// test looks at is that of the whole path made absolute ("./letter.doc" counts as
// "/home/jo/letter.doc"). Never throws; reads only what the file holds.
DocumentInfo GetDocumentInfo(const std::string& path);

// The same for many files (a batch, a drop): today's kinds are read by
// several helpers side by side. The results are in the order of `paths`.
std::vector<DocumentInfo> GetDocumentInfos(const std::vector<std::string>& paths);

// The kind test on a stream that is already open, for the older kinds:
// `path` is the file's full path, taken as it stands (its extension,
// ExtensionOf, decides whether the DOC identifiers are tried). Runs
// exactly one reader (DOC, MHS or plain text, which stands in for today's
// kinds too) and reports which.
DocumentInfo GetDocumentInfo(std::string_view path, ByteStream& stream);

// "Could not read NAME: REASON. It was added with empty fields." for a
// document whose reading failed (NAME is the file's name), else empty.
std::string ReadFailureText(const std::string& path, const DocumentInfo& info);

// The note for a document whose own date a folder cannot hold; empty for
// the others.
std::string DateNoteText(const std::string& path, const DocumentInfo& info);

}  // namespace orv
