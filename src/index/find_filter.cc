/*
 * Narrows the documents Find must scan and opens their kept texts. HelpFind holds one transaction
 * around three steps: how many documents the index covers, which of those may hold the search
 * text, and the text rows of just those. A mark of 1 means only that a document has to be scanned;
 * 0 rules it out.
 */
#include "index/find_filter.h"

#include <string>

#include "index/trigram_bits.h"
#include "index/word_text.h"
#include "base/text_codec.h"
#include "base/text_compose.h"
#include "base/text_fold.h"

namespace orv::index {

namespace {

// Find's longest search text, in characters.
constexpr std::size_t kMaxCharacters = 119;

}  // namespace

Status SubstringCandidates(FolderIndex& index, std::string_view text, std::size_t covered,
                           std::size_t doc_count, std::vector<std::uint8_t>* may_hold) {
  // Everything starts as a candidate, so each early return leaves Find scanning all documents.
  may_hold->assign(doc_count, 1);
  const std::string composed = ComposedText(DecodedText(text));
  for (char c : composed)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return Status::Ok();  // a dropped character: Find finds nothing anyway
  std::string folded;
  AppendFoldedText(composed, &folded);
  const std::size_t chars = CharacterCount(folded);
  // Fewer than three characters make no trigram to look up.
  if (chars < 3 || chars > kMaxCharacters || covered == 0) return Status::Ok();

  const std::vector<std::uint64_t> hashes = TrigramHashes(folded);
  Stmt q(index.db(), "SELECT pos, bits FROM pieces WHERE pos < ?");
  if (!q.ok()) return q.status();
  q.Bind(1, static_cast<std::int64_t>(covered));
  // Matches gather here, apart from *may_hold, so a query that fails midway rules nothing out.
  std::vector<std::uint8_t> found(doc_count, 0);
  while (q.Step()) {
    auto pos = static_cast<std::size_t>(q.Int(0));
    // A document may have several pieces; one that holds all the trigrams is enough.
    if (pos >= doc_count || found[pos] != 0) continue;
    ConstBytes bits = q.Blob(1);
    if (HasAll(bits.data(), bits.size(), hashes)) found[pos] = 1;
  }
  if (!q.status().ok()) return q.status();
  // With 5 of 7 documents covered, positions 0 to 4 take their result and 5 and 6 stay 1.
  for (std::size_t i = 0; i < covered && i < doc_count; ++i) (*may_hold)[i] = found[i];
  return Status::Ok();
}

namespace {

bool HelpFindCovered(FolderIndex& index, const DocList& docs, std::string_view text,
                     FindHelp* help) {
  std::size_t covered = 0;
  if (!index.Covered(docs, &covered).ok() || covered == 0) return false;
  if (!SubstringCandidates(index, text, covered, docs.size(), &help->may_hold).ok()) return false;
  if (!DecodedTexts::Open(index.db(), index.file(), covered, &help->texts, &help->may_hold).ok())
    help->texts.reset();  // the documents are read as without an index
  return true;
}

}  // namespace

bool HelpFind(FolderIndex& index, const DocList& docs, std::string_view text, FindHelp* help) {
  *help = FindHelp{};
  // The transaction gives all the reads one view of the database, even if another connection
  // commits meanwhile.
  if (!index.db().Exec("BEGIN").ok()) return false;
  const bool helped = HelpFindCovered(index, docs, text, help);
  index.db().Exec("COMMIT");
  // Drops marks that a failed step may have left half filled.
  if (!helped) *help = FindHelp{};
  return helped;
}

}  // namespace orv::index
