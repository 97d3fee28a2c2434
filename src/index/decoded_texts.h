// The text the reader decoded of each indexed document of a kind it reads
// (mail, PDF, office documents), kept beside the index so that Find scans
// it instead of reading every such document through the reader again.
//
// Derived data like the rest of the index. The texts lie one after another
// in a file beside the database (TextsFile: the index file's name with
// ".texts"), made 0600 and taken only when it is the user's own, closed to
// others and not a link, as the database is. A row of the database's
// `texts` table names each: the document's list position and ID, its
// stored size, where its text lies in the file, the text's size and a
// checksum of its bytes (TextChecksum). A text is written to the file
// before its row, in the transaction of the document's other rows; bytes
// a writer left past the last text of a committed row (it was killed, or
// its batch rolled back) are cut off by the next writer.
//
// A text is given back only for a document the index covers (the caller
// asks FolderIndex::Covered first: the list and the folder file as the
// index recorded them), whose ID and stored size are the row's, read as
// the reader would read it now (the same languages for a scan), and only
// when the bytes in the file have the size and checksum the row records.
// Anything else (a damaged, cut or replaced file, a row of another
// document) gives nothing back, and Find reads the document through the
// reader as it would without an index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/sqlite_db.h"
#include "reader/kinds.h"
#include "store/doc.h"
#include "base/status.h"
#include "base/unique_fd.h"

namespace orv::index {

// What a reading of a document of `kind` depends on besides its bytes and
// the reader's version: for the kinds whose reading may recognise text,
// the recognition engine and the languages in use (reader/recognition.h);
// empty for the others. A text kept with another one is not given back.
std::string DecodedTextReading(Kind kind);

// The table of the texts' rows, made with the index's other tables.
extern const char kDecodedTextsSchemaSql[];

// The file of the texts beside the index file `index_file`.
std::string TextsFile(const std::string& index_file);

// A checksum of `text` (64 bits, not a cryptographic hash: it tells a
// damaged or cut text from the one written, at memory speed).
std::uint64_t TextChecksum(std::string_view text);
// The same, one lane at a time: the plain reference tests hold it against.
std::uint64_t ReferenceTextChecksum(std::string_view text);

// Writes the texts of one batch; made inside the batch's transaction,
// which the rows then join.
class DecodedTextsWriter {
 public:
  // `db` must be inside a write transaction; `index_file` is its file.
  static Status Open(Db& db, const std::string& index_file,
                     std::unique_ptr<DecodedTextsWriter>* out);
  // Keeps `text` as the decoded text of `doc`, at list position `pos`,
  // read as `reading` (DecodedTextReading) says.
  Status Add(std::size_t pos, const DOC& doc, std::string_view text, std::string_view reading);

 private:
  DecodedTextsWriter(Db& db, UniqueFd fd, std::uint64_t end);
  Stmt insert_;
  UniqueFd fd_;
  std::uint64_t end_;  // where the next text goes in the file
  std::string file_;
};

// The texts of the first `covered` documents of a folder, for Find.
class DecodedTexts {
 public:
  // Reads the rows of positions below `covered` (which the caller took
  // from FolderIndex::Covered) and opens the file; with no file, or none
  // of the user's own, the texts are empty. With `wanted`, only the rows
  // of positions it marks (nonzero) are read: Find asks for no others.
  static Status Open(Db& db, const std::string& index_file, std::size_t covered,
                     std::unique_ptr<DecodedTexts>* out,
                     const std::vector<std::uint8_t>* wanted = nullptr);

  // The kept text of `doc`, at list position `pos`, into *text: true only
  // when there is one for that document and it reads back whole. May be
  // called from several threads at once.
  bool Get(std::size_t pos, const DOC& doc, std::string* text) const;

  // How many texts there are rows for.
  std::size_t size() const { return count_; }

 private:
  struct Entry {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
    std::uint64_t sum = 0;
    std::uint64_t stored = 0;  // the document's stored size
    std::int64_t id = -1;      // none when below 0
    bool reading = true;       // read as the reader would read it now
  };
  DecodedTexts() = default;
  std::vector<Entry> entries_;  // by list position
  std::size_t count_ = 0;
  UniqueFd fd_;
  std::uint64_t file_size_ = 0;  // of the texts file, when opened
};

}  // namespace orv::index
