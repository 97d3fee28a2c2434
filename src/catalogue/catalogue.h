// The folder's own catalogue: what the fixed fields of an entry cannot
// hold (the whole file name, the whole To, From and Subject), tags and
// notes, kept inside the folder as ordinary documents.
//
// A catalogue document is a document like any other (a reader that knows
// only the folder file lists it as the text document _CATALOG.TXT). It
// counts as a catalogue when its entry has the stored name
// kProgramStoredName (which Add never gives a file) and From "Orvane", and
// its text begins with the line kFirstLine. Its other lines each say one
// thing of one document, named by its ID and by the SHA-256 of its stored
// bytes:
//
//   17 3fa2...c1 name: Correspondence 2026-03.docx
//   17 3fa2...c1 to: Bestellannahme der Firma Müller & Söhne
//   17 3fa2...c1 tag: +tax
//   17 3fa2...c1 tag: -draft
//   17 3fa2...c1 note: paid on 3 April
//   17 3fa2...c1 fetched: imaps://jo@mail.example/INBOX 1798191204 17 <a1@mail.example>
//
// The fields are name, to, from, subject (the last such line wins), tag
// (+ adds the tag, - removes it), note (each line adds one) and fetched.
// A fetched line says the document holds a message that `orvtool fetch`
// took from a mailbox: its value is four words separated by one blank,
// the mailbox as the fetch names it (MailAccount::RecordKey, no blank, at
// most kMaxMailbox bytes), its UIDVALIDITY and the message's UID (decimal,
// 1 to 4294967295, no leading zero) and the message's Message-ID without
// blanks (at most kMaxMessageId bytes), "-" when it has none. Each such
// line adds one (mailbox, UIDVALIDITY, UID) to the document, once; a
// message found already in the folder gets a line naming the document
// that holds it. Empty lines and lines beginning with '#' say nothing.
// The catalogues of a folder are read in the order of addition, each line
// in turn; a line whose ID and hash match no document of the folder (a
// salvage renumbered it, the catalogue was carried into another folder),
// or that is malformed or too long, is ignored with a note for `orvtool
// check`.
//
// Fetched lines name every fetched message, and checking a line hashes
// its document: they are read only when ReadOptions::fetched asks (the
// fetch, salvage, check); other readers pass them over unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/sha256.h"
#include "base/status.h"
#include "store/doc.h"
#include "store/read_at.h"

namespace orv {
class Folder;
struct PendingDocument;
}

namespace orv::catalogue {

inline constexpr std::string_view kFirstLine = "Orvane catalogue 1";
inline constexpr std::string_view kFrom = "Orvane";
inline constexpr std::string_view kSubject = "Catalogue: names, tags, notes";
// Bounds: a line (without its end), a name, a field's text, a tag; one
// catalogue document, and all of a folder's together.
inline constexpr std::size_t kMaxLine = 4096;
inline constexpr std::size_t kMaxName = 255;
inline constexpr std::size_t kMaxField = 1000;
inline constexpr std::size_t kMaxTag = 64;
// A fetched line's mailbox and Message-ID.
inline constexpr std::size_t kMaxMailbox = 2048;
inline constexpr std::size_t kMaxMessageId = 998;
inline constexpr std::uint64_t kMaxCatalogueBytes = 16u << 20;
inline constexpr std::uint64_t kMaxTotalBytes = 64u << 20;
// The notes kept for check; the rest are counted.
inline constexpr std::size_t kMaxNotes = 100;

enum class Field { kName, kTo, kFrom, kSubject, kTag, kNote, kFetched };

struct Line {
  std::uint16_t id = 0;
  Sha256Value hash{};
  Field field = Field::kName;
  bool remove = false;  // a tag line's '-'
  std::string value;    // a tag without its sign
};

// What a fetched line says of its document.
struct Fetched {
  std::string mailbox;
  std::uint32_t uidvalidity = 0;
  std::uint32_t uid = 0;
  std::string message_id;  // empty for none
  bool operator==(const Fetched&) const = default;
};

// One line of a catalogue (without its '\n'; a '\r' before it is allowed).
// False when it is malformed, with the reason in *why.
bool ParseLine(std::string_view text, Line* line, std::string* why);
// The line as a catalogue holds it, without its '\n'.
std::string LineText(const Line& line);

// A tag as lines carry it: 1 to kMaxTag bytes of UTF-8 with no blank,
// control character or ','.
bool IsTag(std::string_view tag);
// `text` made fit for a line's value: controls and line ends become
// blanks, blanks at the ends go, and it is cut (at a character) to `max`
// bytes. Bytes that are not UTF-8 are read as Windows-1252.
std::string LineValue(std::string_view text, std::size_t max);

// A fetched line's value read (false when it is not of that form), and
// written: a Message-ID that is not one a line may carry is written as
// none.
bool ParseFetched(std::string_view value, Fetched* fetched);
std::string FetchedValue(const Fetched& fetched);
// Whether a Message-ID may stand in a fetched line: 1 to kMaxMessageId
// bytes of UTF-8 with no blank or control character, and not "-".
bool IsLineMessageId(std::string_view id);

// What the catalogues say of one document.
struct Facts {
  std::optional<std::string> name, to, from, subject;
  std::vector<std::string> tags;  // in the order they were added
  std::vector<std::string> notes;
  std::vector<Fetched> fetched;             // each once, in the order recorded
  bool HasTag(std::string_view tag) const;  // ASCII letters in either case
};

// Whether the entry is one the program wrote for itself (its stored name
// and From); its text decides whether it counts.
bool IsCatalogueEntry(const DOC& doc);

// A document's hash, for a line that names it: HashStoredBytes unless a
// cache stands in. A document kept on its volume has no stored bytes to
// hash, and no line matches it.
using HashFn = std::function<Status(const DOC& doc, Sha256Value* value)>;

struct ReadOptions {
  HashFn hash;  // empty: HashStoredBytes through the reader
  // Salvage: the ID a line's ID has become (0: the document was lost).
  std::function<std::uint16_t(std::uint16_t)> id_now;
  // Whether fetched lines are read; without, they are passed over unread.
  bool fetched = false;
};

// The catalogues of a folder, applied.
class Catalogue {
 public:
  // The facts of document `id`, or nullptr.
  const Facts* Find(std::uint16_t id) const;
  // Whether document `id` is a catalogue that counted.
  bool IsCatalogue(std::uint16_t id) const;
  std::size_t catalogue_count() const { return catalogues_.size(); }
  // Every tag some document has, sorted, each once.
  std::vector<std::string> Tags() const;
  // Every document with facts, by ID.
  const std::unordered_map<std::uint16_t, Facts>& all() const { return facts_; }
  // What was ignored, one line each, for check.
  const std::vector<std::string>& notes() const { return notes_; }

  // A line known to name its document (a pending edit, a line read).
  void Apply(const Line& line);
  void Note(std::string text);
  void MarkCatalogue(std::uint16_t id) { catalogues_.push_back(id); }

 private:
  std::unordered_map<std::uint16_t, Facts> facts_;
  std::vector<std::uint16_t> catalogues_;
  std::vector<std::string> notes_;
  std::size_t more_notes_ = 0;
};

// Reads every catalogue of `docs` through `read` and applies its lines.
// Never fails: what cannot be read is a note.
Catalogue ReadCatalogue(const DocList& docs, const ReadAtFn& read, const ReadOptions& options = {});

// What the last fetched line of the catalogues says, its document not
// checked (for a form to start from, without hashing every message);
// false when there is none.
bool LastFetched(const DocList& docs, const ReadAtFn& read, Fetched* fetched);

// The catalogue documents that hold `lines` (more than one when they
// exceed kMaxCatalogueBytes), for an addition of the caller's: each
// document's text is written to a file in `dir` (catalogueN.txt, N from
// 0), and appended to *batch as a pending document with the catalogue's
// stored name, From and Subject, dated today. Nothing for no lines. The
// caller adds them (Folder::AddDocuments) and removes the files.
Status PendingCatalogues(std::span<const Line> lines, const std::string& dir,
                         std::vector<PendingDocument>* batch);

// The text of a catalogue document holding `lines`.
std::string CatalogueText(std::span<const Line> lines);

// A line of `field` for `doc`: its ID and the hash of its stored bytes.
Status LineFor(const DOC& doc, const ReadAtFn& read, Field field, std::string value, Line* line);

// Appends a catalogue of `lines` to the open folder in one addition of its
// own (PendingCatalogues). Nothing is written for no lines. *ids (when given) gets the IDs
// of the catalogues added.
Status WriteCatalogue(Folder& folder, std::span<const Line> lines,
                      std::vector<std::uint16_t>* ids = nullptr);

// Lines for every fact of `facts` about `doc`, for a catalogue that
// carries them to a folder where the document has another ID (salvage).
std::vector<Line> LinesOfFacts(std::uint16_t id, const Sha256Value& hash, const Facts& facts);

// Whether the stored name keeps the whole file name: NAME.EXT or NAME with
// a name of 1 to 8 bytes and an extension of 1 to 3, no blank, at most
// one dot.
bool NameKept(std::string_view file_name);

// The lines that keep what adding `pending` as `added` lost: the whole
// file name when the stored name does not keep it, and each of the whole
// To, From and Subject (as the file or the user gave them) that the
// pending field, as it was stored, cut. Appended to *out.
Status LostLines(const DOC& added, const PendingDocument& pending, std::string_view to,
                 std::string_view from, std::string_view subject, const ReadAtFn& read,
                 std::vector<Line>* out);

// After a salvage into the open folder `saved`: the facts its copied
// catalogues give its documents under their old IDs (id_now maps an old ID
// to the new one, 0 for a lost document) written again in a new catalogue
// under the new IDs, for each document that got another ID (the copied
// lines still name the others). Nothing is written when no ID changed or
// no such document has facts; *written (when given) is the number of lines
// written.
Status CatalogueAfterSalvage(Folder& saved, const std::function<std::uint16_t(std::uint16_t)>& id_now,
                             std::size_t* written = nullptr);

}  // namespace orv::catalogue
