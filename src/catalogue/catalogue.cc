/*
 * Keeps facts about a folder's documents (names, tags, notes, fetched mail) as lines of text in
 * documents of the folder itself. Reading goes from CollectLines, which finds and parses the
 * catalogues, to ReadCatalogue, which drops lines whose SHA-256 differs from the named document's
 * stored bytes and applies the rest in order. Writing goes the other way: LineFor, LostLines or
 * LinesOfFacts make lines, CatalogueText puts them under the first line the reader looks for, and
 * WriteCatalogue adds the result as new documents. A change is a later line, not an edit of an
 * earlier catalogue.
 */
#include "catalogue/catalogue.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>

#include "base/ascii.h"
#include "base/paths.h"
#include "base/text_codec.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"

namespace orv::catalogue {
namespace {

struct FieldName {
  Field field;
  std::string_view name;
};
constexpr FieldName kFields[] = {{Field::kName, "name"},      {Field::kTo, "to"},
                                 {Field::kFrom, "from"},      {Field::kSubject, "subject"},
                                 {Field::kTag, "tag"},        {Field::kNote, "note"},
                                 {Field::kFetched, "fetched"}};

std::string_view NameOf(Field field) {
  for (const FieldName& f : kFields)
    if (f.field == field) return f.name;
  return {};
}

bool SameTag(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

// Valid UTF-8 without control characters (C0, DEL, C1). Printable ASCII
// alone (every fetched line's mailbox, most values) is that without the
// general check, which copies the text.
bool IsCleanText(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && c >= 0x20 && c < 0x7F;
  return ascii || (IsValidUtf8(text) && MaskControls(text) == text);
}

bool Fail(std::string* why, const char* text) {
  *why = text;
  return false;
}

std::size_t MaxFor(Field field) {
  switch (field) {
    case Field::kName: return kMaxName;
    // The value is measured before ParseLine takes the sign off, hence one byte more than the tag
    // itself may have.
    case Field::kTag: return kMaxTag + 1;
    case Field::kNote: return kMaxLine;
    case Field::kFetched: return kMaxLine;
    default: return kMaxField;
  }
}

std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%d/%d/%d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return text;
}

// A UIDVALIDITY or UID: 1 to 4294967295 in decimal, no leading zero.
bool ReadUid(std::string_view word, std::uint32_t* n) {
  // Ten digits reach 9999999999 at most, which 64 bits hold, so the range test can wait until
  // after the loop. The leading zero test also refuses 0 itself.
  if (word.empty() || word.size() > 10 || word[0] == '0') return false;
  std::uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *n = static_cast<std::uint32_t>(v);
  return true;
}

// Whether a line is a fetched one ("ID HASH fetched:"), read no further.
bool IsFetchedLine(std::string_view line) {
  // A hash of 64 digits and a blank follow the first blank: in a line with ID 12 that blank is at
  // 2, the hash fills 3 to 66 and the field begins at 68, which is 2 + 66.
  const std::size_t blank = line.find(' ');
  return blank != std::string_view::npos && line.size() > blank + 66 &&
         line.substr(blank + 66).starts_with("fetched:");
}

// A catalogue's line as read, with where it stands.
struct Held {
  Line line;
  std::uint16_t catalogue;
  // Counted from 1 at the catalogue's first line, blank and # lines included, so a note points to
  // the line an editor shows.
  std::size_t number;
};

// The lines of every catalogue of `docs`, parsed but not checked against
// the documents they name; what is not read is a note of *out, and each
// catalogue that counts is marked in it.
void CollectLines(const DocList& docs, const ReadAtFn& read, bool fetched, Catalogue* out,
                  std::vector<Held>* lines) {
  std::uint64_t total = 0;
  for (const DOC& doc : docs) {
    if (!IsCatalogueEntry(doc)) continue;
    const std::string where = "catalogue " + std::to_string(doc.iUDI);
    if (doc.ulByteCount > kMaxCatalogueBytes || total + doc.ulByteCount > kMaxTotalBytes) {
      out->Note(where + " is past the catalogues' bounds; not read");
      continue;
    }
    // The first line decides before the rest is read.
    const std::size_t head = std::min<std::size_t>(doc.ulByteCount, kFirstLine.size() + 2);
    std::string_view first_bytes;
    const std::string start = ReadStoredRange(read, doc, 0, head);
    first_bytes = std::string_view(start).substr(0, start.find('\n'));
    if (!first_bytes.empty() && first_bytes.back() == '\r') first_bytes.remove_suffix(1);
    // A short read is left to the size test below, which notes it as unreadable instead of taking
    // the document for an ordinary one.
    if (start.size() == head && first_bytes != kFirstLine) {
      out->Note("document " + std::to_string(doc.iUDI) +
                " has a catalogue's name but not its first line; an ordinary document");
      continue;
    }
    const std::string text = ReadStoredRange(read, doc, 0, doc.ulByteCount);
    if (start.size() != head || text.size() != doc.ulByteCount) {
      out->Note(where + " could not be read");
      continue;
    }
    std::string_view rest = text;
    std::size_t end = rest.find('\n');
    std::string_view first = rest.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    if (first != kFirstLine) {
      out->Note("document " + std::to_string(doc.iUDI) +
                " has a catalogue's name but not its first line; an ordinary document");
      continue;
    }
    total += doc.ulByteCount;
    out->MarkCatalogue(doc.iUDI);
    std::size_t number = 1;
    // A last line without a newline is still read: end becomes npos, substr takes the rest, and
    // the loop ends after it. After a closing newline the rest is empty and is skipped.
    while (end != std::string_view::npos) {
      rest.remove_prefix(end + 1);
      end = rest.find('\n');
      std::string_view text_line = rest.substr(0, end);
      ++number;
      if (text_line.empty() || text_line == "\r" || text_line[0] == '#') continue;
      if (!fetched && IsFetchedLine(text_line)) continue;
      Held held{{}, doc.iUDI, number};
      std::string why;
      if (!ParseLine(text_line, &held.line, &why)) {
        out->Note(where + " line " + std::to_string(number) + ": " + why + "; ignored");
        continue;
      }
      lines->push_back(std::move(held));
    }
  }
}

}  // namespace

bool IsTag(std::string_view tag) {
  if (tag.empty() || tag.size() > kMaxTag || !IsCleanText(tag)) return false;
  for (char c : tag)
    if (c == ' ' || c == '\t' || c == ',') return false;
  return true;
}

// Refuses "-" because a fetched line writes that for no message ID, and a blank because it would
// split the value into a fifth word.
bool IsLineMessageId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxMessageId && id != "-" &&
         id.find(' ') == std::string_view::npos && IsCleanText(id);
}

bool ParseFetched(std::string_view value, Fetched* fetched) {
  std::string_view words[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t blank = value.find(' ');
    // The first three words must end at a blank and the fourth must not, so exactly four words
    // pass. "INBOX 7 42 -" gives mailbox INBOX, UIDVALIDITY 7, UID 42 and an empty message ID; a
    // mailbox with a blank in it is refused.
    if ((blank == std::string_view::npos) != (i == 3)) return false;
    words[i] = value.substr(0, blank);
    value.remove_prefix(i == 3 ? value.size() : blank + 1);
  }
  Fetched f;
  if (words[0].empty() || words[0].size() > kMaxMailbox || !IsCleanText(words[0]) ||
      !ReadUid(words[1], &f.uidvalidity) || !ReadUid(words[2], &f.uid) ||
      (words[3] != "-" && !IsLineMessageId(words[3])))
    return false;
  f.mailbox.assign(words[0]);
  if (words[3] != "-") f.message_id.assign(words[3]);
  *fetched = std::move(f);
  return true;
}

// A message ID that IsLineMessageId refuses, an empty one among them, is written as "-", which
// ParseFetched reads back as empty.
std::string FetchedValue(const Fetched& fetched) {
  return fetched.mailbox + " " + std::to_string(fetched.uidvalidity) + " " +
         std::to_string(fetched.uid) + " " +
         (IsLineMessageId(fetched.message_id) ? fetched.message_id : std::string("-"));
}

namespace {

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

// Makes a value that fits on one line: in what DisplayText gives, each control character becomes a
// blank, then the ends are trimmed and CutUtf8 shortens what is longer than max bytes. A newline
// after "Re: tax" thus disappears, and one inside it becomes a blank. Blanks and controls alone
// give an empty string.
std::string LineValue(std::string_view text, std::size_t max) {
  const std::string utf8 = DisplayText(text);
  std::string clean;
  const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = p[at];
    const int n = c < 0x80 ? 1 : Utf8Sequence(p + at, utf8.size() - at, &c);
    if (n <= 0) break;  // DisplayText gives valid UTF-8
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      clean += ' ';
    else
      clean.append(utf8, at, static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
  }
  const std::size_t first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  clean = clean.substr(first, clean.find_last_not_of(' ') - first + 1);
  return clean.size() > max ? CutUtf8(clean, max) : clean;
}

// On a false return *line may be partly filled, since the hash is stored as soon as it is read;
// use it only after true.
bool ParseLine(std::string_view text, Line* line, std::string* why) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.size() > kMaxLine) return Fail(why, "the line is too long");
  std::size_t at = 0;
  long id = 0;
  // Stopping after six digits keeps id from overflowing. In "1234567 " the seventh digit then
  // stands where a blank must be, and the line is refused.
  while (at < text.size() && at < 6 && text[at] >= '0' && text[at] <= '9')
    id = id * 10 + (text[at++] - '0');
  if (at == 0 || text[0] == '0' || id > kMaxDocumentId || at == text.size() || text[at] != ' ')
    return Fail(why, "no document ID");
  ++at;
  if (text.size() < at + 64 || !ParseHexValue(text.substr(at, 64), &line->hash) ||
      text.size() == at + 64 || text[at + 64] != ' ')
    return Fail(why, "no SHA-256");
  for (std::size_t i = at; i < at + 64; ++i)
    if (text[i] >= 'A' && text[i] <= 'F') return Fail(why, "no SHA-256");
  at += 65;
  const std::size_t colon = text.find(':', at);
  if (colon == std::string_view::npos) return Fail(why, "no field");
  const std::string_view name = text.substr(at, colon - at);
  const FieldName* field = nullptr;
  for (const FieldName& f : kFields)
    if (f.name == name) field = &f;
  if (!field) return Fail(why, "an unknown field");
  std::string_view value = text.substr(colon + 1);
  // Just one blank is taken off, so any further blanks belong to the value. "to:" and "to: " both
  // give an empty value.
  if (!value.empty()) {
    if (value[0] != ' ') return Fail(why, "no blank after the field");
    value.remove_prefix(1);
  }
  if (value.size() > MaxFor(field->field)) return Fail(why, "the value is too long");
  if (!IsCleanText(value)) return Fail(why, "the value is not UTF-8 text");
  line->id = static_cast<std::uint16_t>(id);
  line->field = field->field;
  line->remove = false;
  // To, from and subject have no rule of their own and may be empty; an empty one still sets the
  // fact, to an empty text.
  switch (field->field) {
    case Field::kTag:
      if (value.empty() || (value[0] != '+' && value[0] != '-'))
        return Fail(why, "a tag without + or -");
      line->remove = value[0] == '-';
      value.remove_prefix(1);
      if (!IsTag(value)) return Fail(why, "not a tag");
      break;
    case Field::kName:
      if (value.empty() || value.find('/') != std::string_view::npos || value == "." ||
          value == "..")
        return Fail(why, "not a file name");
      break;
    case Field::kNote:
      if (value.empty()) return Fail(why, "an empty note");
      break;
    case Field::kFetched: {
      Fetched fetched;
      if (!ParseFetched(value, &fetched)) return Fail(why, "not a fetched message");
      break;
    }
    default: break;
  }
  line->value.assign(value);
  return true;
}

// Writes the form ParseLine reads, which LineFor relies on for its check. A tag line is "7 HASH
// tag: +tax", HASH being the 64 digits; an empty value leaves nothing after the colon.
std::string LineText(const Line& line) {
  std::string out = std::to_string(line.id) + " " + HexText(line.hash) + " ";
  out += NameOf(line.field);
  out += ":";
  if (line.field == Field::kTag) {
    out += line.remove ? " -" : " +";
    out += line.value;
  } else if (!line.value.empty()) {
    out += " " + line.value;
  }
  return out;
}

bool Facts::HasTag(std::string_view tag) const {
  for (const std::string& t : tags)
    if (SameTag(t, tag)) return true;
  return false;
}

bool IsCatalogueEntry(const DOC& doc) {
  return doc.cOldFileName == kProgramStoredName && doc.zsFrom == kFrom &&
         (doc.wDocStatus & kStatusExternal) == 0;
}

const Facts* Catalogue::Find(std::uint16_t id) const {
  auto it = facts_.find(id);
  return it == facts_.end() ? nullptr : &it->second;
}

bool Catalogue::IsCatalogue(std::uint16_t id) const {
  return std::find(catalogues_.begin(), catalogues_.end(), id) != catalogues_.end();
}

std::vector<std::string> Catalogue::Tags() const {
  std::set<std::string> all;
  for (const auto& [id, facts] : facts_) all.insert(facts.tags.begin(), facts.tags.end());
  return {all.begin(), all.end()};
}

// Lines must come in the order they were written, since a later name, to, from or subject replaces
// the earlier one. Even a line that only removes a tag makes an entry for its document, so Find
// then returns empty facts rather than null.
void Catalogue::Apply(const Line& line) {
  Facts& facts = facts_[line.id];
  switch (line.field) {
    case Field::kName: facts.name = line.value; break;
    case Field::kTo: facts.to = line.value; break;
    case Field::kFrom: facts.from = line.value; break;
    case Field::kSubject: facts.subject = line.value; break;
    case Field::kNote: facts.notes.push_back(line.value); break;
    case Field::kFetched: {
      Fetched fetched;
      if (ParseFetched(line.value, &fetched) &&
          std::find(facts.fetched.begin(), facts.fetched.end(), fetched) == facts.fetched.end())
        facts.fetched.push_back(std::move(fetched));
      break;
    }
    case Field::kTag: {
      auto same = [&](const std::string& t) { return SameTag(t, line.value); };
      // Erasing first serves both signs: after +Tax, +tax leaves the one tag tax in its latest
      // spelling, and -TAX leaves none.
      std::erase_if(facts.tags, same);
      if (!line.remove) facts.tags.push_back(line.value);
      break;
    }
  }
}

void Catalogue::Note(std::string text) {
  if (notes_.size() < kMaxNotes) {
    notes_.push_back(std::move(text));
    return;
  }
  ++more_notes_;
  std::string more = "and " + std::to_string(more_notes_) + " more lines of catalogues ignored";
  if (more_notes_ == 1)
    notes_.push_back(more);
  else
    notes_.back() = more;
}

Catalogue ReadCatalogue(const DocList& docs, const ReadAtFn& read, const ReadOptions& options) {
  Catalogue out;
  std::vector<Held> lines;
  CollectLines(docs, read, options.fetched, &out, &lines);
  if (lines.empty()) return out;

  std::vector<std::int32_t> place(std::size_t{kMaxDocumentId} + 1, -1);
  for (std::size_t i = 0; i < docs.size(); ++i) place[docs[i].iUDI] = static_cast<std::int32_t>(i);
  // Each named document is hashed once.
  std::unordered_map<std::uint16_t, std::optional<Sha256Value>> hashes;
  // An absent, external or unreadable document keeps an empty optional, so it is tried once and
  // its lines are refused. The reference returned stays good while others are added, as
  // unordered_map does not move its elements.
  auto hash_of = [&](std::uint16_t id) -> const std::optional<Sha256Value>& {
    auto [it, added] = hashes.try_emplace(id);
    if (!added || place[id] < 0) return it->second;
    const DOC& doc = docs[static_cast<std::size_t>(place[id])];
    if (doc.wDocStatus & kStatusExternal) return it->second;
    Sha256Value value{};
    Status s = options.hash ? options.hash(doc, &value) : HashStoredBytes(read, doc, &value);
    if (s.ok()) it->second = value;
    return it->second;
  };
  for (Held& held : lines) {
    const std::uint16_t id = options.id_now ? options.id_now(held.line.id) : held.line.id;
    auto where = [&held] {
      return "catalogue " + std::to_string(held.catalogue) + " line " + std::to_string(held.number);
    };
    // An id_now that returns 0 says the document is gone. The note gives the ID as the line has
    // it, not the new one, so that it can be found in the catalogue.
    if (id == 0 || place[id] < 0) {
      out.Note(where() + ": document " + std::to_string(held.line.id) +
               " is not in the folder; ignored");
      continue;
    }
    const std::optional<Sha256Value>& hash = hash_of(id);
    // The hash ties a line to the bytes, not just to the ID: when an ID has come to name another
    // document, the old line is dropped.
    if (!hash || *hash != held.line.hash) {
      out.Note(where() + ": document " + std::to_string(held.line.id) +
               " has other bytes than the line names; ignored");
      continue;
    }
    held.line.id = id;
    out.Apply(held.line);
  }
  return out;
}

bool LastFetched(const DocList& docs, const ReadAtFn& read, Fetched* fetched) {
  Catalogue scratch;
  std::vector<Held> lines;
  CollectLines(docs, read, true, &scratch, &lines);
  // Backwards from the last line of the last catalogue in docs. Neither the hash nor the presence
  // of the document is checked, so the answer stands even when the message has been deleted.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->line.field == Field::kFetched && ParseFetched(it->line.value, fetched)) return true;
  return false;
}

std::string CatalogueText(std::span<const Line> lines) {
  std::string text(kFirstLine);
  text += "\n# Written by Orvane on " + Today() +
          ". Each line: a document's ID, the SHA-256 of its stored bytes, what it says of it.\n";
  for (const Line& line : lines) text += LineText(line) + "\n";
  return text;
}

Status LineFor(const DOC& doc, const ReadAtFn& read, Field field, std::string value, Line* line) {
  if (doc.wDocStatus & kStatusExternal)
    return Status::InvalidArgument("?Document " + std::to_string(doc.iUDI) +
                                   " is kept on its volume: the catalogue cannot name it");
  Status s = HashStoredBytes(read, doc, &line->hash);
  if (!s.ok()) return s;
  line->id = doc.iUDI;
  line->field = field;
  line->remove = false;
  // "-tax" removes, "+tax" and "tax" add. The sign moves into remove, and LineText writes it back.
  if (field == Field::kTag && !value.empty() && (value[0] == '+' || value[0] == '-')) {
    line->remove = value[0] == '-';
    value.erase(0, 1);
  }
  line->value = std::move(value);
  std::string why;
  // Reading back the text just written puts the value through the same rules as any line read
  // later, so nothing is stored that ReadCatalogue would ignore as malformed.
  if (!ParseLine(LineText(*line), line, &why))
    return Status::InvalidArgument("?Not a " + std::string(NameOf(field)) + " for the catalogue: " +
                                   why);
  return Status::Ok();
}

// Applying these lines in order to empty facts gives the same facts again. Removed tags need no
// line, since tags holds only those still set.
std::vector<Line> LinesOfFacts(std::uint16_t id, const Sha256Value& hash, const Facts& facts) {
  std::vector<Line> out;
  auto add = [&](Field field, const std::string& value, bool remove = false) {
    out.push_back(Line{id, hash, field, remove, value});
  };
  if (facts.name) add(Field::kName, *facts.name);
  if (facts.to) add(Field::kTo, *facts.to);
  if (facts.from) add(Field::kFrom, *facts.from);
  if (facts.subject) add(Field::kSubject, *facts.subject);
  for (const std::string& tag : facts.tags) add(Field::kTag, tag);
  for (const std::string& note : facts.notes) add(Field::kNote, note);
  for (const Fetched& fetched : facts.fetched) add(Field::kFetched, FetchedValue(fetched));
  return out;
}

Status PendingCatalogues(std::span<const Line> lines, const std::string& dir,
                         std::vector<PendingDocument>* batch) {
  // Lines of about a quarter of the bound per document keep each far
  // inside it.
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t bytes = 0, n = 0;
    // bytes starts at 0, so at least one line is taken and the outer loop moves on. The 1 is the
    // newline that CatalogueText adds.
    while (at + n < lines.size() && bytes < kMaxCatalogueBytes / 4)
      bytes += LineText(lines[at + n++]).size() + 1;
    texts.push_back(CatalogueText(lines.subspan(at, n)));
    at += n;
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    PendingDocument doc;
    doc.path = dir + "/catalogue" + std::to_string(i) + ".txt";
    std::ofstream file(doc.path, std::ios::binary | std::ios::trunc);
    file.write(texts[i].data(), static_cast<std::streamsize>(texts[i].size()));
    if (!file.flush()) return Status::IOError("?The catalogue could not be written - " + doc.path);
    doc.from = std::string(kFrom);
    doc.subject = std::string(kSubject);
    // tm_mon counts from 0, so March's 2 becomes 3; the year stays as years since 1900, as tm has
    // it.
    doc.day = {static_cast<std::int16_t>(tm.tm_mday), static_cast<std::int16_t>(tm.tm_mon + 1),
               static_cast<std::int16_t>(tm.tm_year)};
    doc.stored_name = std::string(kProgramStoredName);
    batch->push_back(std::move(doc));
  }
  return Status::Ok();
}

Status WriteCatalogue(Folder& folder, std::span<const Line> lines,
                      std::vector<std::uint16_t>* ids) {
  if (ids) ids->clear();
  if (lines.empty()) return Status::Ok();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv-catalogue.XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr)
    return Status::IOError("?The catalogue could not be written in " + DirectoryOf(dir));
  std::vector<PendingDocument> batch;
  Status s = PendingCatalogues(lines, dir, &batch);
  // The new IDs are read from the entries past this count, so it must be taken before
  // AddDocuments, which is relied on to append. They are given even if it fails, for those that
  // got in.
  const std::size_t before = folder.docs().size();
  std::vector<Status> results;
  if (s.ok()) s = folder.AddDocuments(batch, &results);
  if (ids)
    for (std::size_t i = before; i < folder.docs().size(); ++i)
      ids->push_back(folder.docs()[i].iUDI);
  for (const PendingDocument& doc : batch) ::unlink(doc.path.c_str());
  ::rmdir(dir.c_str());
  return s;
}

bool NameKept(std::string_view file_name) {
  const std::size_t dot = std::min(file_name.find('.'), file_name.size());
  if (dot < 1 || dot > 8) return false;
  // report.txt has its dot at 6 and 10 - 7 = 3 letters after it. A name without a dot gives 0 and
  // is allowed by the next test, while "a." also gives 0 but has a dot and is refused.
  const std::size_t ext = file_name.size() - std::min(dot + 1, file_name.size());
  return (dot == file_name.size() || (ext >= 1 && ext <= 3)) &&
         file_name.find('.', dot + 1) == std::string_view::npos &&
         file_name.find_first_of(" \t") == std::string_view::npos &&
         StoredName(file_name) != std::string(kProgramStoredName).replace(0, 1, "-");
}

Status LostLines(const DOC& added, const PendingDocument& pending, std::string_view to,
                 std::string_view from, std::string_view subject, const ReadAtFn& read,
                 std::vector<Line>* out) {
  if (added.wDocStatus & kStatusExternal) return Status::Ok();
  const std::string file_name = BaseName(pending.path);
  std::vector<std::pair<Field, std::string>> lost;
  if (!NameKept(file_name)) {
    std::string name = LineValue(file_name, kMaxName);
    if (!name.empty() && name.find('/') == std::string::npos) lost.emplace_back(Field::kName, name);
  }
  const std::pair<Field, std::pair<std::string_view, std::string_view>> fields[] = {
      {Field::kTo, {to, pending.to}},
      {Field::kFrom, {from, pending.from}},
      {Field::kSubject, {subject, pending.subject}}};
  for (const auto& [field, texts] : fields) {
    // Kept whole but for the blanks that pad a field (which LineValue drops
    // too): nothing was lost, and the common case costs no conversion.
    if (WithoutTrailingBlanks(texts.first) == WithoutTrailingBlanks(texts.second)) continue;
    const std::string whole = LineValue(texts.first, kMaxField);
    // Compared as line values, so a difference in control characters against blanks writes no
    // line. A to of "Accounts Department" kept as "Accounts Dep" does, and the line carries the
    // longer text.
    if (whole != LineValue(texts.second, kMaxField)) lost.emplace_back(field, whole);
  }
  if (lost.empty()) return Status::Ok();
  Line line;
  Status s = HashStoredBytes(read, added, &line.hash);
  if (!s.ok()) return s;
  line.id = added.iUDI;
  for (auto& [field, value] : lost) {
    line.field = field;
    line.value = std::move(value);
    out->push_back(line);
  }
  return Status::Ok();
}

// Gives renumbered documents their facts back: the copied catalogues still name them by their old
// IDs, so the lines are read through id_now and written anew under the new IDs in a further
// catalogue. Without a catalogue or a changed ID nothing is done.
Status CatalogueAfterSalvage(Folder& saved, const std::function<std::uint16_t(std::uint16_t)>& id_now,
                             std::size_t* written) {
  if (written) *written = 0;
  bool moved = false;
  for (const DOC& doc : saved.docs()) moved = moved || IsCatalogueEntry(doc);
  if (!moved) return Status::Ok();
  // The new IDs of the documents that got another one; the copied lines
  // still name the others as they stand.
  std::vector<bool> renumbered(std::size_t{kMaxDocumentId} + 1, false);
  moved = false;
  for (std::uint32_t id = 1; id <= kMaxDocumentId; ++id) {
    const std::uint16_t now = id_now(static_cast<std::uint16_t>(id));
    if (now == 0 || now == id) continue;
    // Marked by the new ID: if 5 became 9, entry 9 is set, because the loop below goes over the
    // saved documents.
    renumbered[now] = true;
    moved = true;
  }
  if (!moved) return Status::Ok();
  const ReadAtFn read = ReaderOf(saved);
  ReadOptions options;
  options.id_now = id_now;
  // Fetched lines have to be carried over too, or the renumbered messages would lose theirs.
  options.fetched = true;
  // A document with facts was hashed to check its lines: once only.
  std::unordered_map<std::uint16_t, Sha256Value> hashed;
  options.hash = [&](const DOC& doc, Sha256Value* value) {
    Status s = HashStoredBytes(read, doc, value);
    if (s.ok()) hashed[doc.iUDI] = *value;
    return s;
  };
  const Catalogue cat = ReadCatalogue(saved.docs(), read, options);
  std::vector<Line> lines;
  for (const DOC& doc : saved.docs()) {
    if (!renumbered[doc.iUDI]) continue;
    const Facts* facts = cat.Find(doc.iUDI);
    auto hash = hashed.find(doc.iUDI);
    // A document without facts has nothing to rewrite; one with facts passed the hash test, so its
    // hash is in hashed.
    if (!facts || hash == hashed.end()) continue;
    for (Line& line : LinesOfFacts(doc.iUDI, hash->second, *facts))
      lines.push_back(std::move(line));
  }
  if (written) *written = lines.size();
  return WriteCatalogue(saved, lines);
}

}  // namespace orv::catalogue
