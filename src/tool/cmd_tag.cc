// orvtool tag and note: tags and notes kept in the folder's catalogue.
//
//   orvtool tag FOLDER ID... +TAG... -TAG...
//   orvtool note FOLDER ID TEXT...
//
// Each command appends one catalogue document (catalogue.h) holding its
// lines, and prints its ID: "catalogue 12".
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "store/folder.h"
#include "store/read_at.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {
namespace {

constexpr char kTagUsage[] = "tag FOLDER ID... +TAG... -TAG...";
constexpr char kNoteUsage[] = "note FOLDER ID TEXT...";

// The document of `text`, one that the catalogue can name.
Status DocumentOf(const Folder& folder, const catalogue::Catalogue& cat, const std::string& text,
                  const DOC** doc) {
  // ParseNumber must accept the text first: only then is id set within 1 to kMaxDocumentId and
  // looked up. Text that is no number and an ID that no document has end in the same message.
  long id = 0;
  if (!ParseNumber(text, 1, kMaxDocumentId, &id) ||
      !(*doc = FindDocument(folder.docs(), static_cast<std::uint16_t>(id))))
    return Status::NotFound("?No document " + text + " in " + folder.path());
  // By now *doc is already set, so callers must go by the returned status and not by the pointer.
  // Catalogue documents are refused here, which keeps tags and notes off the documents that hold
  // them.
  if (cat.IsCatalogue((*doc)->iUDI))
    return Status::InvalidArgument("?Document " + text + " is the folder's catalogue");
  return Status::Ok();
}

// Shared last step of both commands. WriteCatalogue may hand back several IDs, and each gets its
// own output line. The folder has been changed before anything is printed, so a failed flush gives
// kExitFailed although the catalogue was written.
int WriteLines(Folder& folder, const std::vector<catalogue::Line>& lines) {
  std::vector<std::uint16_t> ids;
  Status s = catalogue::WriteCatalogue(folder, lines, &ids);
  if (!s.ok()) return Fail(s.message());
  for (std::uint16_t id : ids) std::cout << "catalogue " << id << '\n';
  return std::cout.flush() ? kExitDone : kExitFailed;
}

int Tag(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty()) return UsageError(kTagUsage, a.error);
  std::vector<std::string> ids, tags;
  // Starts at 1 because word 0 is the folder. "F 12 15 +tax -old" gives the IDs 12 and 15 and the
  // tags "+tax" and "-old"; the sign stays on the tag, as it tells adding from removing.
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    const std::string& word = a.positional[i];
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
      if (!catalogue::IsTag(word.substr(1)))
        return UsageError(kTagUsage, "?Not a tag: " + word +
                                         " (+ or -, then up to 64 bytes without blanks or ',')");
      tags.push_back(word);
    } else if (tags.empty()) {
      ids.push_back(word);
    } else {
      return UsageError(kTagUsage, "?The IDs come before the tags: " + word);
    }
  }
  // A missing folder is caught here too: with no words at all the loop above runs zero times and
  // both lists stay empty.
  if (a.positional.empty() || ids.empty() || tags.empty()) return UsageError(kTagUsage);
  std::unique_ptr<Folder> folder;
  // Opened without the read-only access that the listing commands ask for, since a document is
  // going to be appended.
  Status s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());
  const ReadAtFn read = ReaderOf(*folder);
  const catalogue::Catalogue cat = catalogue::ReadCatalogue(folder->docs(), read);
  // Every ID is paired with every tag, so two IDs and three tags make six lines. They are all
  // gathered before WriteLines is called: one bad ID returns early and leaves the folder as it
  // was.
  std::vector<catalogue::Line> lines;
  for (const std::string& id : ids) {
    const DOC* doc = nullptr;
    s = DocumentOf(*folder, cat, id, &doc);
    // Testing s.ok() in the condition skips the loop when DocumentOf failed, when doc may be null,
    // and stops it at the first tag that LineFor refuses.
    for (std::size_t t = 0; s.ok() && t < tags.size(); ++t) {
      catalogue::Line line;
      s = catalogue::LineFor(*doc, read, catalogue::Field::kTag, tags[t], &line);
      if (s.ok()) lines.push_back(std::move(line));
    }
    if (!s.ok()) return Fail(s.message());
  }
  return WriteLines(*folder, lines);
}

int Note(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() < 3) return UsageError(kNoteUsage, a.error);
  std::string text;
  // The shell has split the note into words; they are joined again with single spaces, so "F 12
  // call back" stores "call back".
  for (std::size_t i = 2; i < a.positional.size(); ++i)
    text += (i > 2 ? " " : "") + a.positional[i];
  // The emptiness test comes after LineValue because it must judge the text that would be stored,
  // not the arguments as typed.
  text = catalogue::LineValue(text, catalogue::kMaxLine - 100);
  if (text.empty()) return UsageError(kNoteUsage, "?The note is empty");
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());
  const ReadAtFn read = ReaderOf(*folder);
  const catalogue::Catalogue cat = catalogue::ReadCatalogue(folder->docs(), read);
  const DOC* doc = nullptr;
  catalogue::Line line;
  s = DocumentOf(*folder, cat, a.positional[1], &doc);
  // doc is dereferenced only when DocumentOf succeeded; otherwise its error is the one reported
  // below.
  if (s.ok()) s = catalogue::LineFor(*doc, read, catalogue::Field::kNote, text, &line);
  if (!s.ok()) return Fail(s.message());
  return WriteLines(*folder, {line});
}

const OrvtoolCommand kTag({"tag", kTagUsage, Tag});
const OrvtoolCommand kNote({"note", kNoteUsage, Note});

}  // namespace
}  // namespace orv::tool
