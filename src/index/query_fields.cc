/*
 * Answers a parsed query for one document in memory, without SQL. FieldsOf turns a DOC into word
 * lists, a day number and a kind; Matches then walks the query tree recursively against them.
 * Document text and query text both pass through WordsOf, so the same folding applies to each side
 * and plain string comparison is enough. FieldsOf leaves notes and tags empty, so they count only
 * once the caller has filled them in.
 */
#include "index/query_fields.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/text_codec.h"
#include "base/text_fold.h"
#include "foundation/dates.h"
#include "index/sqlite_db.h"
#include "index/word_text.h"

namespace orv::index {

namespace {

// The kind a stored name's extension tells: the word of the kind whose
// files are named so, plain text for any other.
std::string KindOfName(std::string_view stored) {
  std::string name = AsciiLower(std::string(stored));
  // Without a dot, the extension is whatever follows the first 8 bytes: "LETTER01PDF" gives "pdf".
  // A dotless name of 8 bytes or fewer has none and counts as text.
  const std::size_t dot = name.find('.');
  std::string ext = dot == std::string::npos
                        ? (name.size() > 8 ? name.substr(8) : std::string())
                        : name.substr(dot + 1);
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  for (const char* mail : {"eml", "mbo", "mbox", "msg"})
    if (ext == mail) return "mail";
  for (const char* kind : {"pdf", "docx", "odt", "doc", "mhs"})
    if (ext == kind) return kind;
  return "text";
}

// The stored name as shown: a base of all 8 bytes parted from the extension.
std::string ShownName(std::string_view stored) {
  const std::size_t end = std::min(stored.find(' '), stored.size());
  if (end <= 8) return std::string(stored);
  const std::size_t base = CharacterCut(stored.substr(0, end), 8);
  return std::string(stored.substr(0, base)) + "." + std::string(stored.substr(base));
}

bool HasPhrase(const std::vector<std::string>& words, const std::vector<std::string>& phrase,
               bool prefix) {
  // A phrase that yields no words matches nothing, so its negation holds for every document.
  if (phrase.empty() || words.size() < phrase.size()) return false;
  for (std::size_t at = 0; at + phrase.size() <= words.size(); ++at) {
    bool all = true;
    for (std::size_t k = 0; k < phrase.size() && all; ++k) {
      const std::string& w = words[at + k];
      // Only the last word may be a prefix: {"rent", "mar"} with `prefix` is found in {"the",
      // "rent", "march"} at 1.
      all = (prefix && k + 1 == phrase.size()) ? w.starts_with(phrase[k]) : w == phrase[k];
    }
    if (all) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> WordsOf(std::string_view text) {
  std::string prepared;
  AppendWordText(text, &prepared);
  return TokenizedWords(prepared);
}

DocumentFields FieldsOf(const DOC& doc) {
  DocumentFields f;
  const std::string_view texts[3] = {doc.zsTo.view(), doc.zsFrom.view(), doc.zsSubject.view()};
  for (int k = 0; k < 3; ++k) f.words[k] = WordsOf(DecodedText(texts[k]));
  f.words[3] = WordsOf(DecodedText(ShownName(doc.cOldFileName.view())));
  f.words[4] = WordsOf(ShownDate(doc.iMonth, doc.iDay, doc.iYear));
  // The year is a byte counted from 1900: 126, month 3, day 31 give 20260331, which orders as the
  // dates do.
  if (!IsNoDate(doc.iMonth, doc.iDay, doc.iYear))
    f.day = (1900 + (doc.iYear & 0xFF)) * 10000 + (doc.iMonth & 0xFF) * 100 + (doc.iDay & 0xFF);
  f.kind = KindOfName(doc.cOldFileName.view());
  return f;
}

bool Matches(const QueryNode& n, const DocumentFields& f) {
  using K = QueryNode::Kind;
  switch (n.kind) {
    case K::kAnd:
      for (const QueryNode& c : n.children)
        if (!Matches(c, f)) return false;
      return true;
    case K::kOr:
      for (const QueryNode& c : n.children)
        if (Matches(c, f)) return true;
      return false;
    case K::kNot:
      return !Matches(n.children[0], f);
    case K::kKind:
      return f.kind == n.text;
    case K::kDate:
      // Without the test for 0, an undated document would fall into a range whose `from` is 0.
      return f.day != 0 && f.day >= n.from && f.day <= n.to;
    case K::kText: {
      if (n.field == "tag") {
        // A tag is compared whole, not split into words, and only ASCII case is ignored.
        const std::string want = AsciiLower(n.text);
        return std::any_of(f.tags.begin(), f.tags.end(), [&](const std::string& t) {
          const std::string have = AsciiLower(t);
          return n.prefix ? have.rfind(want, 0) == 0 : have == want;
        });
      }
      const std::vector<std::string> phrase = WordsOf(n.text);
      if (n.field.empty() && HasPhrase(f.notes, phrase, n.prefix)) return true;
      static constexpr const char* kFields[] = {"to", "from", "subject", "name"};
      // The order of kFields must follow that of f.words. Slot 4, the date, has no field name, so
      // only a term without a field reaches it, and k < 4 keeps kFields in bounds.
      for (int k = 0; k < 5; ++k)
        if ((n.field.empty() || (k < 4 && n.field == kFields[k])) &&
            HasPhrase(f.words[k], phrase, n.prefix))
          return true;
      return false;
    }
  }
  return false;
}

}  // namespace orv::index
