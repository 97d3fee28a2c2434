// One document made ready for the index: everything its rows hold,
// computed from the folder's bytes alone, so that several documents can be
// prepared at once while another thread writes the rows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/document_text.h"
#include "store/doc.h"
#include "base/sha256.h"
#include "base/status.h"

namespace orv::index {

// A document's text beyond this many bytes is not in the word table.
constexpr std::size_t kMaxWordText = 8u << 20;

struct PreparedDocument {
  std::string kind;
  std::optional<Sha256Value> sha256;  // of the stored bytes; none when kept elsewhere
  int day = 0;                        // yyyymmdd; 0 without a date
  bool whole = true;                  // false when the word table's text was cut
  std::string fields[4];  // To, From, Subject, stored name, as the word table takes them
  std::string body;       // the text, as the word table takes it
  // The substring filter of each piece of the text (trigram_bits.h): the
  // pieces end at line feeds after about 1 MiB, and a longer line is cut
  // with an overlap that any search text fits in. An empty one (past the
  // first 64 MiB of a document's text) rules nothing out.
  std::vector<std::vector<std::uint8_t>> pieces;
  // The text the reader decoded, as Find scans it (decoded_texts.h); none
  // when the reader did not read the document.
  std::optional<std::string> decoded;
  // What else that text depends on: for a kind whose reading may recognise
  // text (a scan, a PDF), the engine and languages (DecodedTextReading).
  std::string decoded_reading;
};

// Reads `doc`'s stored bytes through `read` (which must allow calls from
// several threads when documents are prepared at once), and a document of
// today's kinds through the reader helper `reader` (started when first
// needed; one per thread).
Status PrepareDocument(const DOC& doc, const ReadFn& read, std::unique_ptr<ReaderClient>* reader,
                       PreparedDocument* out);

}  // namespace orv::index
