#include "index/prepared_document.h"

#include <algorithm>

#include "foundation/dates.h"
#include "index/decoded_texts.h"
#include "index/trigram_bits.h"
#include "index/word_text.h"
#include "reader/foreign_document.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"
#include "base/text_codec.h"
#include "base/text_compose.h"
#include "base/text_fold.h"

namespace orv::index {

namespace {

// Pieces of the substring filter end at a line feed after this many bytes;
// a longer line is cut with an overlap of this many bytes, above 118
// characters of 4 bytes (Find's longest search text, less one).
constexpr std::size_t kPieceBytes = 1u << 20;
constexpr std::size_t kPieceOverlap = 512;
// Past this much text a document's filter stops with an empty piece, which
// rules nothing out: Find scans the rest of such a document. It keeps the
// filter of a document of any size within a few megabytes.
constexpr std::size_t kMaxFilteredText = 64u << 20;

// The substring filter of one text, fed in pieces: a bit set per piece
// of about kPieceBytes, cut at line feeds.
class Filter {
 public:
  explicit Filter(std::vector<std::vector<std::uint8_t>>* pieces) : pieces_(pieces) {}

  void Add(std::string_view text) {
    if (!filtering_) return;
    if ((filtered_ += text.size()) > kMaxFilteredText) {
      pieces_->emplace_back();  // empty: anything may stand in the rest
      folded_.clear();
      filtering_ = false;
      return;
    }
    composed_.clear();
    composing_.Add(text, &composed_);
    AppendFoldedText(composed_, &folded_);
    while (folded_.size() >= kPieceBytes) {
      std::size_t lf = folded_.rfind('\n', kPieceBytes);
      if (lf != std::string::npos && lf > 0) {
        pieces_->push_back(TrigramBits(std::string_view(folded_).substr(0, lf)));
        folded_.erase(0, lf + 1);
      } else {  // one long line: cut, and begin the next piece a little before the cut
        std::size_t cut = Utf8BoundaryAtOrBefore(folded_, kPieceBytes);
        pieces_->push_back(TrigramBits(std::string_view(folded_).substr(0, cut)));
        folded_.erase(0, Utf8BoundaryAtOrBefore(folded_, cut - kPieceOverlap));
      }
    }
  }
  void Finish() {
    if (filtering_) {
      composed_.clear();
      composing_.Finish(&composed_);
      AppendFoldedText(composed_, &folded_);
    }
    if (filtering_ && !folded_.empty()) pieces_->push_back(TrigramBits(folded_));
    folded_.clear();
  }

 private:
  std::vector<std::vector<std::uint8_t>>* pieces_;
  ComposingStream composing_;  // Find composes before folding
  std::string composed_;
  std::string folded_;
  std::uint64_t filtered_ = 0;
  bool filtering_ = true;
};

void AppendBody(std::string_view text, PreparedDocument* out) {
  if (out->body.size() < kMaxWordText)
    AppendWordText(text, &out->body);
  else
    out->whole = false;
}

// The stored name (base blank-padded to 8, then the extension) as it is
// shown: a base of all 8 bytes runs into the extension, so the two are
// parted, "LETTER01TXT" being LETTER01.TXT.
std::string ShownName(std::string_view stored) {
  const std::size_t end = std::min(stored.find(' '), stored.size());
  if (end <= 8) return std::string(stored);
  const std::size_t base = CharacterCut(stored.substr(0, end), 8);
  return std::string(stored.substr(0, base)) + "." + std::string(stored.substr(base));
}

}  // namespace

Status PrepareDocument(const DOC& doc, const ReadFn& read, std::unique_ptr<ReaderClient>* reader,
                       PreparedDocument* out) {
  *out = PreparedDocument{};
  const bool external = (doc.wDocStatus & kStatusExternal) != 0;
  if (!IsNoDate(doc.iMonth, doc.iDay, doc.iYear))  // none found by date:, as the listing shows it
    out->day = (1900 + (doc.iYear & 0xFF)) * 10000 + (doc.iMonth & 0xFF) * 100 + (doc.iDay & 0xFF);
  // A mail's whole To, From and Subject, as its reader decodes them, To and
  // From with the addresses; the index entry's (cut to their widths)
  // otherwise.
  ForeignDocument foreign;
  Kind kind;
  const bool decoded = ReadForeign(doc, read, reader, &kind, &foreign);
  out->kind = KindWord(kind);
  const std::string_view entry[4] = {doc.zsTo, doc.zsFrom, doc.zsSubject, doc.cOldFileName};
  const std::string_view read_fields[3] = {
      foreign.to_header.empty() ? foreign.to : foreign.to_header,
      foreign.from_header.empty() ? foreign.from : foreign.from_header, foreign.subject};
  for (int k = 0; k < 3; ++k) {
    const bool from_reader = decoded && !read_fields[k].empty();
    AppendWordText(from_reader ? read_fields[k] : DecodedText(entry[k]), &out->fields[k]);
  }
  AppendWordText(DecodedText(ShownName(doc.cOldFileName)), &out->fields[3]);

  // The stored bytes, read once: hashed as they are read, decoded into the
  // substring filter and, unless the reader gave the text, the word
  // table's text.
  StoredHash hash(doc);
  Filter stored(&out->pieces);
  ComposingStream body;
  std::string composed;
  Status s = DocumentText(doc, hash.Reading(read), [&](std::string_view piece) {
    if (!decoded) {
      composed.clear();
      body.Add(piece, &composed);
      AppendBody(composed, out);
    }
    stored.Add(piece);
  });
  if (!s.ok()) return s;
  if (!decoded) {
    composed.clear();
    body.Finish(&composed);
    AppendBody(composed, out);
  }
  stored.Finish();
  if (decoded) {
    // A mail's header block is in its fields: the body's words are the rest
    // (Find and the filter take the whole text, as the viewer shows it).
    AppendBody(std::string_view(foreign.text).substr(std::min(foreign.header_end, foreign.text.size())), out);
    Filter text(&out->pieces);
    text.Add(foreign.text);
    text.Finish();    out->decoded = std::move(foreign.text);
    out->decoded_reading = DecodedTextReading(kind);
  }
  if (out->body.size() > kMaxWordText) {
    out->body.resize(Utf8BoundaryAtOrBefore(out->body, kMaxWordText));
    out->whole = false;
  }
  if (!external) {
    Sha256Value value{};
    s = hash.Finish(&value);
    if (!s.ok()) return s;
    out->sha256 = value;
  }
  return Status::Ok();
}

}  // namespace orv::index
