#include "index/find_filter.h"

#include <set>
#include <string>

#include "index/word_text.h"
#include "store/text_codec.h"
#include "store/text_fold.h"

namespace orv::index {

namespace {

// Find's longest search text, in characters.
constexpr std::size_t kMaxCharacters = 119;

// The byte offsets of the characters of valid UTF-8 `s`, and its end.
std::vector<std::size_t> CharacterStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<std::uint8_t>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

}  // namespace

Status SubstringCandidates(FolderIndex& index, std::string_view text, std::size_t covered,
                           std::size_t doc_count, std::vector<std::uint8_t>* may_hold) {
  may_hold->assign(doc_count, 1);
  std::string folded;
  AppendFoldedText(DecodedText(text), &folded);
  if (folded.size() != ComparableText(text, false).size())
    return Status::Ok();  // a dropped character: Find finds nothing anyway
  const std::vector<std::size_t> starts = CharacterStarts(folded);
  const std::size_t chars = starts.size() - 1;
  if (chars < 3 || chars > kMaxCharacters || covered == 0) return Status::Ok();

  std::set<std::string> grams;
  for (std::size_t k = 0; k + 3 <= chars; ++k)
    grams.insert(folded.substr(starts[k], starts[k + 3] - starts[k]));
  std::string expr;
  for (const std::string& g : grams) {
    if (!expr.empty()) expr += " AND ";
    expr += '"';
    for (char c : g) {
      if (c == '"') expr += '"';
      expr += c;
    }
    expr += '"';
  }
  Stmt q(index.db(),
         "SELECT DISTINCT pos FROM pieces WHERE id IN "
         "(SELECT rowid FROM grams WHERE grams MATCH ?)");
  if (!q.ok()) return q.status();
  q.Bind(1, expr);
  std::vector<std::uint8_t> found(doc_count, 0);
  while (q.Step()) {
    auto pos = static_cast<std::size_t>(q.Int(0));
    if (pos < doc_count) found[pos] = 1;
  }
  if (!q.status().ok()) return q.status();
  for (std::size_t i = 0; i < covered && i < doc_count; ++i) (*may_hold)[i] = found[i];
  return Status::Ok();
}

}  // namespace orv::index
