#include "shell/listing_filter.h"

#include <QString>
#include <algorithm>
#include <string>

#include "base/ascii.h"
#include "index/folder_index.h"
#include "index/query.h"
#include "index/query_run.h"
#include "base/text_codec.h"

namespace orv {

namespace {

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends the field folded, as UTF-8, without the blanks around it. Plain
// ASCII (most fields) needs only lower case; anything else goes through
// FoldForFilter.
void AppendFolded(std::string_view bytes, std::string* out) {
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.remove_suffix(1);
  while (!bytes.empty() && bytes.front() == ' ') bytes.remove_prefix(1);
  if (IsAscii(bytes)) {
    *out += AsciiLower(bytes);
    return;
  }
  std::string utf8 = DisplayText(bytes);
  *out += FoldForFilter(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
              .toUtf8()
              .toStdString();
}

// Everything a word may be found in, folded, one blank between fields.
std::string Haystack(const DOC& d) {
  std::string hay = std::to_string(d.iUDI);
  for (std::string_view field :
       {d.cOldFileName.view(), d.zsTo.view(), d.zsFrom.view(), d.zsSubject.view()}) {
    hay += ' ';
    AppendFolded(field, &hay);
  }
  hay += ' ' + std::to_string(d.iMonth) + '/' + std::to_string(d.iDay) + '/' +
         std::to_string(1900 + d.iYear);
  return hay;
}

// The text's words, folded.
std::vector<std::string> Words(std::string_view text) {
  std::string folded;
  AppendFolded(text, &folded);
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < folded.size()) {
    std::size_t end = folded.find(' ', at);
    if (end == std::string::npos) end = folded.size();
    if (end > at) words.push_back(folded.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Whether the query holds tag: terms and nothing else.
bool OnlyTags(const index::QueryNode& n) {
  using K = index::QueryNode::Kind;
  if (n.kind == K::kText) return n.field == "tag";
  if (n.kind != K::kAnd && n.kind != K::kOr && n.kind != K::kNot) return false;
  return std::all_of(n.children.begin(), n.children.end(), OnlyTags);
}

bool HasTagLike(const catalogue::Facts* facts, const std::string& tag, bool prefix) {
  if (!facts) return false;
  if (!prefix) return facts->HasTag(tag);
  const std::string want = AsciiLower(tag);
  for (const std::string& t : facts->tags)
    if (AsciiLower(t).rfind(want, 0) == 0) return true;
  return false;
}

bool MatchesTags(const index::QueryNode& n, const catalogue::Facts* facts) {
  using K = index::QueryNode::Kind;
  switch (n.kind) {
    case K::kText: return HasTagLike(facts, n.text, n.prefix);
    case K::kNot: return !MatchesTags(n.children[0], facts);
    case K::kOr:
      return std::any_of(n.children.begin(), n.children.end(),
                         [&](const index::QueryNode& c) { return MatchesTags(c, facts); });
    default:
      return std::all_of(n.children.begin(), n.children.end(),
                         [&](const index::QueryNode& c) { return MatchesTags(c, facts); });
  }
}

// The catalogue's whole texts and notes of a document, folded.
std::string FactsHaystack(const catalogue::Facts& f) {
  std::string hay;
  for (const std::optional<std::string>* text : {&f.name, &f.to, &f.from, &f.subject})
    if (*text) {
      hay += ' ';
      AppendFolded(**text, &hay);
    }
  for (const std::string& note : f.notes) {
    hay += ' ';
    AppendFolded(note, &hay);
  }
  return hay;
}

}  // namespace

QString FoldForFilter(const QString& text) {
  QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out.toCaseFolded();
}

struct ListingFilter::Kept {
  std::vector<std::string> hay;   // one per document seen
  std::uint32_t first_entry = 0;  // to tell another list from this one grown
  std::uint32_t last_entry = 0;
};

ListingFilter::ListingFilter() : kept_(std::make_unique<Kept>()) {}
ListingFilter::~ListingFilter() = default;

void ListingFilter::Clear() { kept_->hay.clear(); }

FilterAnswer ListingFilter::Match(const DocList& docs, std::string_view text,
                                  index::FolderIndex* index) {
  if (index == nullptr) return MatchPlainWords(docs, text);
  FilterAnswer answer;
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    for (std::size_t i = 0; i < docs.size(); ++i) answer.docs.push_back(i);
    return answer;
  }
  index::QueryNode query;
  std::size_t covered = 0;
  Status s = index::ParseQuery(text, &query);
  if (s.ok() && catalogue_ && OnlyTags(query)) {
    for (std::size_t i = 0; i < docs.size(); ++i)
      if (!catalogue_->IsCatalogue(docs[i].iUDI) &&
          MatchesTags(query, catalogue_->Find(docs[i].iUDI)))
        answer.docs.push_back(i);
    return answer;
  }
  if (s.ok()) s = index->Covered(docs, &covered);
  if (s.ok()) s = index::RunQuery(*index, query, covered, /*rank=*/false, &answer.docs);
  if (!s.ok()) {
    answer.docs.clear();
    answer.error = s.message();
    return answer;
  }
  answer.partial = covered < docs.size();
  return answer;
}

FilterAnswer ListingFilter::MatchPlainWords(const DocList& docs, std::string_view text) {
  Kept& k = *kept_;
  std::size_t n = k.hay.size();
  if (n > docs.size() ||
      (n > 0 && (docs.front().lpUDI != k.first_entry || docs[n - 1].lpUDI != k.last_entry)))
    k.hay.clear();
  for (std::size_t i = k.hay.size(); i < docs.size(); ++i) k.hay.push_back(Haystack(docs[i]));
  if (!docs.empty()) {
    k.first_entry = docs.front().lpUDI;
    k.last_entry = docs.back().lpUDI;
  }

  const std::vector<std::string> words = Words(text);
  FilterAnswer answer;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const catalogue::Facts* facts = catalogue_ ? catalogue_->Find(docs[i].iUDI) : nullptr;
    const std::string more = facts ? FactsHaystack(*facts) : std::string();
    const std::string& hay = k.hay[i];
    auto found = [&](const std::string& w) {
      if (w.rfind("tag:", 0) == 0 && w.size() > 4) {
        const bool prefix = w.back() == '*';
        return HasTagLike(facts, w.substr(4, w.size() - 4 - prefix), prefix);
      }
      return hay.find(w) != std::string::npos || more.find(w) != std::string::npos;
    };
    if (std::all_of(words.begin(), words.end(), found)) answer.docs.push_back(i);
  }
  return answer;
}

}  // namespace orv
