/*
 * Picks the reader for a document's kind and brings what it returns into a common form.
 * ReadForeign resets the result, calls the reader that the ORV_KINDS table names and, on success,
 * passes the fields and text through Tidy. AttachedKind decides which parts of a mail are read at
 * all.
 */
#include "reader/parse_document.h"

#include "base/text_codec.h"

namespace orv {

// The readers the table of kinds names.
#define ORV_KIND_READER(kind, number, name, word, named, test, reader) \
  Status reader(std::string_view bytes, int depth, ForeignDocument* out);
ORV_KINDS(ORV_KIND_READER)
#undef ORV_KIND_READER

namespace {

std::string OneLine(std::string_view field) {
  std::string line;
  for (char c : field) {
    if (c == '\0') continue;
    line.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
  }
  // Trimming comes after the line breaks became spaces, so breaks at either end go too. A field of
  // spaces alone becomes empty.
  std::size_t b = line.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  line = line.substr(b, line.find_last_not_of(' ') - b + 1);
  return CutUtf8(DisplayText(line), kForeignFieldMax);
}

void Tidy(ForeignDocument* doc) {
  for (std::string* f : {&doc->to, &doc->from, &doc->subject, &doc->from_header, &doc->to_header})
    *f = OneLine(*f);
  // Replacing invalid bytes can change the length, so the offset in header_end would no longer fit
  // the text.
  if (!IsValidUtf8(doc->text)) {
    doc->text = DisplayText(doc->text);
    doc->header_end = 0;  // no longer known
  }
  if (doc->header_end > doc->text.size()) doc->header_end = 0;
  if (doc->text.size() > kForeignTextMax) {
    // Cut below the limit because the note is still to be appended.
    doc->text = CutUtf8(doc->text, kForeignTextMax - sizeof kTextCutNote);
    doc->text += kTextCutNote;
  }
}

}  // namespace

Status ReadNothing(std::string_view, int, ForeignDocument*) {
  return Status::InvalidArgument("its kind is unknown");
}

std::optional<Kind> AttachedKind(std::string_view content_type, std::string_view bytes) {
  if (content_type == "message/rfc822") return Kind::kMail;
  Kind kind = KindOfBytes(bytes);
  // A scan attached to a mail is shown by name: recognising it is left to
  // the document of its own it becomes when it is added.
  if (!ReadByHelper(kind) || kind == Kind::kMbox || kind == Kind::kImage) return std::nullopt;
  return kind;
}

Status ReadForeign(Kind kind, std::string_view bytes, int depth, ForeignDocument* out) {
  *out = ForeignDocument{};
  out->kind = kind;
  Status s;
  switch (kind) {
#define ORV_KIND_CASE(kind, number, name, word, named, test, reader) \
  case Kind::kind:                                                  \
    s = reader(bytes, depth, out);                                  \
    break;
    ORV_KINDS(ORV_KIND_CASE)
#undef ORV_KIND_CASE
    default:
      return Status::InvalidArgument("its kind is unknown");
  }
  if (!s.ok()) return s;
  // Set again because a reader may write the kind itself, as ReadPdf does.
  out->kind = kind;
  Tidy(out);
  return Status::Ok();
}

}  // namespace orv
