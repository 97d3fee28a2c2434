/*
 * Keeps what the catalogues say about the open folder's documents, and lays the user's unwritten
 * edits over it. Load or Begin and Take bring in what was read, Keep adds edits that show at once,
 * and Write puts them into the folder. Line, Header and Width turn the result into listing text.
 * The free functions at the end make catalogue lines from added documents and typed tags.
 */
#include "shell/catalogue_state.h"

#include <algorithm>
#include <sstream>

#include "foundation/cell_text.h"
#include "foundation/listing_line.h"
#include "intake/add_rules.h"
#include "retrieval/export_names.h"
#include "shell/listing_rows.h"
#include "store/read_at.h"

namespace orv {
namespace {

constexpr int kTagsWidth = 30;

std::string TagsText(const catalogue::Facts* facts) {
  std::string text;
  if (facts)
    for (const std::string& tag : facts->tags) text += (text.empty() ? "" : " ") + tag;
  return text;
}

}  // namespace

void CatalogueState::Load(const Folder* folder) {
  Take(folder ? catalogue::ReadCatalogue(folder->docs(), ReaderOf(*folder))
              : catalogue::Catalogue{});
}

void CatalogueState::Begin(const Folder* folder) {
  if (!folder) Take({});
  read_ = false;  // what was read stays shown until the new read comes
}

// The pending edits are applied again on top, because a read replaces the whole catalogue and may
// know nothing of edits made while it ran.
void CatalogueState::Take(catalogue::Catalogue read) {
  catalogue_ = std::move(read);
  read_ = true;
  for (const catalogue::Line& line : pending_) catalogue_.Apply(line);
  tags_ = !catalogue_.Tags().empty();
  // No settings word is -1, so the next Width measures anew.
  width_settings_ = -1;
}

void CatalogueState::Clear() {
  catalogue_ = {};
  read_ = false;
  pending_.clear();
  tags_ = false;
  width_settings_ = -1;
}

// Until the catalogues are read, the entry alone decides what is hidden; afterwards a document
// that looks like a catalogue by its entry must also have proved to be one. The result holds
// positions in `docs`, in rising order.
std::vector<std::size_t> CatalogueState::Hidden(const DocList& docs) const {
  std::vector<std::size_t> out;
  if (show_ || (read_ && catalogue_.catalogue_count() == 0)) return out;
  for (std::size_t i = 0; i < docs.size(); ++i)
    if (catalogue::IsCatalogueEntry(docs[i]) && (!read_ || catalogue_.IsCatalogue(docs[i].iUDI)))
      out.push_back(i);
  return out;
}

std::string CatalogueState::Header(std::uint16_t settings, const SortOrder& order) const {
  std::string header = MarkedHeader(settings, order);
  if (tags_) header += " Tags";
  return header;
}

std::string CatalogueState::Line(const DOC& doc, std::uint16_t settings) const {
  const catalogue::Facts* facts = catalogue_.Find(doc.iUDI);
  if (!facts) return ListingLine(doc, settings);
  ListingTexts texts;
  if (facts->name) texts.name = *facts->name;
  if (facts->to) texts.to = *facts->to;
  if (facts->from) texts.from = *facts->from;
  if (facts->subject) texts.subject = *facts->subject;
  std::string line = ListingLine(doc, settings, texts);
  if (!facts->tags.empty()) {
    const int cells = static_cast<int>(DisplayCells(line));
    const int width = ListingWidth(settings);
    // Pads up to the listing's width so that tags line up under their header. If the width is 100
    // cells and the line takes 92, 8 blanks are added, then one more before the tags. A longer
    // line is not cut; its tags start further right.
    if (cells < width) line.append(static_cast<std::size_t>(width - cells), ' ');
    line += " " + TagsText(facts);
  }
  return line;
}

// The result is kept for one settings word and document count, since measuring every line is slow
// in a large folder. Changes that alter neither, such as an edited tag, must reset
// width_settings_. Only documents with facts are measured; the rest are taken to fit the listing's
// width.
int CatalogueState::Width(const DocList& docs, std::uint16_t settings) const {
  if (width_settings_ == settings && width_docs_ == docs.size()) return width_;
  int width = ListingWidth(settings) + (tags_ ? 1 + kTagsWidth : 0);
  if (!catalogue_.all().empty())
    for (const DOC& doc : docs)
      if (catalogue_.Find(doc.iUDI))
        width = std::max(width, static_cast<int>(DisplayCells(Line(doc, settings))));
  width_settings_ = settings;
  width_docs_ = docs.size();
  width_ = width;
  return width;
}

void CatalogueState::Keep(const std::vector<catalogue::Line>& lines) {
  for (const catalogue::Line& line : lines) {
    pending_.push_back(line);
    catalogue_.Apply(line);
  }
  tags_ = !catalogue_.Tags().empty();
  width_settings_ = -1;
}

// Pending edits go ahead of `more`. After a failure they stay pending for another try, but `more`
// is not added to them, so the caller still has to keep it.
Status CatalogueState::Write(Folder& folder, const std::vector<catalogue::Line>& more) {
  std::vector<catalogue::Line> lines = pending_;
  lines.insert(lines.end(), more.begin(), more.end());
  if (lines.empty() || folder.read_only()) return Status::Ok();
  Status s = catalogue::WriteCatalogue(folder, lines);
  if (s.ok()) pending_.clear();
  return s;
}

Status AdditionLines(const Folder& folder, const DOC& added, const PendingDocument& pending,
                     const DocumentInfo& read, std::vector<catalogue::Line>* out) {
  // A field the user left as it was read keeps what the reader read whole;
  // one the user typed kept what was typed.
  auto whole = [](const std::string& read_field, const std::string& read_whole,
                  const std::string& kept, std::size_t width) {
    // FormField gives the text as the form showed it. If the kept text equals that, the user did
    // not touch the field and the whole text is used; otherwise the typed text stands.
    return FormField(read_field, width) == kept ? read_whole : kept;
  };
  return catalogue::LostLines(
      added, pending, whole(read.to, read.WholeTo(), pending.to, kToWidth),
      whole(read.from, read.WholeFrom(), pending.from, kFromWidth),
      whole(read.subject, read.WholeSubject(), pending.subject, kSubjectWidth), ReaderOf(folder),
      out);
}

// Words without a sign count as additions: "invoice -old" makes the lines "+invoice" and "-old". A
// bad word stops the work, and lines for the words before it are already in *out.
Status TagEditLines(const Folder& folder, const DOC& doc, const std::string& words,
                    std::vector<catalogue::Line>* out) {
  std::istringstream in(words);
  std::string word;
  while (in >> word) {
    if (word[0] != '+' && word[0] != '-') word.insert(0, 1, '+');
    if (!catalogue::IsTag(word.substr(1)))
      return Status::InvalidArgument("?Not a tag: " + word.substr(1) +
                                     " (up to 64 bytes without blanks or ',')");
    catalogue::Line line;
    Status s = catalogue::LineFor(doc, ReaderOf(folder), catalogue::Field::kTag, word, &line);
    if (!s.ok()) return s;
    out->push_back(std::move(line));
  }
  return Status::Ok();
}

// Tags keep the order of the first document: "a b c" and "c a" give "a c". A position past the end
// counts as a document without tags and so empties the result.
std::string CommonTags(const CatalogueState& state, const DocList& docs,
                       const std::vector<std::size_t>& positions) {
  std::vector<std::string> common;
  bool first = true;
  for (std::size_t p : positions) {
    const catalogue::Facts* facts = p < docs.size() ? state.Find(docs[p].iUDI) : nullptr;
    std::vector<std::string> tags = facts ? facts->tags : std::vector<std::string>{};
    // The flag tells "nothing looked at yet" from "nothing in common"; testing for an empty list
    // would let a later document fill it again.
    if (first) {
      common = tags;
      first = false;
    } else {
      std::erase_if(common, [&](const std::string& t) {
        return std::find(tags.begin(), tags.end(), t) == tags.end();
      });
    }
  }
  std::string text;
  for (const std::string& t : common) text += (text.empty() ? "" : " ") + t;
  return text;
}

}  // namespace orv
