#include "index/prepared_document.h"

#include <algorithm>

#include "index/trigram_bits.h"
#include "index/word_text.h"
#include "store/folder_format.h"
#include "store/text_fold.h"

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
// The first bytes of a document that tell its kind.
constexpr std::size_t kHeadBytes = 512;

// The last character boundary at or before `at` in UTF-8 `s`.
std::size_t Boundary(const std::string& s, std::size_t at) {
  while (at > 0 && (static_cast<std::uint8_t>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

Status PrepareDocument(const DOC& doc, const ReadFn& read, PreparedDocument* out) {
  *out = PreparedDocument{};
  const bool external = (doc.wDocStatus & kStatusExternal) != 0;
  std::uint8_t head[kHeadBytes];
  std::size_t head_size = 0;
  if (!external && doc.ulByteCount > 0) {
    std::size_t want = std::min<std::size_t>(kHeadBytes, doc.ulByteCount);
    Status s = read(doc.lpPointer, Bytes(head, want), &head_size);
    if (!s.ok()) return s;
  }
  out->kind = DocumentKind(doc, ConstBytes(head, head_size));
  out->day = (1900 + (doc.iYear & 0xFF)) * 10000 + (doc.iMonth & 0xFF) * 100 + (doc.iDay & 0xFF);
  const std::string_view raw[4] = {doc.zsTo, doc.zsFrom, doc.zsSubject, doc.cOldFileName};
  for (int k = 0; k < 4; ++k) AppendWordText(DecodedText(raw[k]), &out->fields[k]);

  // The text, read once: hashed as it is read, decoded into the word
  // table's text and the substring filter's pieces.
  Sha256 sha;
  ReadFn hashing = [&](std::uint64_t offset, Bytes dst, std::size_t* got) {
    Status s = read(offset, dst, got);
    if (s.ok()) sha.Update(ConstBytes(dst.data(), *got));
    return s;
  };
  std::string folded;
  std::uint64_t filtered = 0;
  bool filtering = true;
  Status s = DocumentText(doc, hashing, [&](std::string_view piece) {
    if (out->body.size() < kMaxWordText)
      AppendWordText(piece, &out->body);
    else
      out->whole = false;
    if (!filtering) return;
    if ((filtered += piece.size()) > kMaxFilteredText) {
      out->pieces.emplace_back();  // empty: anything may stand in the rest
      folded.clear();
      filtering = false;
      return;
    }
    AppendFoldedText(piece, &folded);
    while (folded.size() >= kPieceBytes) {
      std::size_t lf = folded.rfind('\n', kPieceBytes);
      if (lf != std::string::npos && lf > 0) {
        out->pieces.push_back(TrigramBits(std::string_view(folded).substr(0, lf)));
        folded.erase(0, lf + 1);
      } else {  // one long line: cut, and begin the next piece a little before the cut
        std::size_t cut = Boundary(folded, kPieceBytes);
        out->pieces.push_back(TrigramBits(std::string_view(folded).substr(0, cut)));
        folded.erase(0, Boundary(folded, cut - kPieceOverlap));
      }
    }
  });
  if (!s.ok()) return s;
  if (filtering && !folded.empty()) out->pieces.push_back(TrigramBits(folded));
  if (out->body.size() > kMaxWordText) {
    out->body.resize(Boundary(out->body, kMaxWordText));
    out->whole = false;
  }
  if (!external) out->sha256 = sha.Finish();
  return Status::Ok();
}

}  // namespace orv::index
