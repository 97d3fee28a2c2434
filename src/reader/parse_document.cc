#include "reader/parse_document.h"

#include "reader/mail_reader.h"
#include "reader/mbox_split.h"
#include "reader/office_reader.h"
#include "reader/pdf_reader.h"
#include "reader/recognise.h"
#include "base/text_codec.h"

namespace orv {

namespace {

std::string OneLine(std::string_view field) {
  std::string line;
  for (char c : field) {
    if (c == '\0') continue;
    line.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
  }
  std::size_t b = line.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  line = line.substr(b, line.find_last_not_of(' ') - b + 1);
  return CutUtf8(DisplayText(line), kForeignFieldMax);
}

void Tidy(ForeignDocument* doc) {
  for (std::string* f : {&doc->to, &doc->from, &doc->subject}) *f = OneLine(*f);
  if (!IsValidUtf8(doc->text)) doc->text = DisplayText(doc->text);
  if (doc->text.size() > kForeignTextMax) {
    doc->text = CutUtf8(doc->text, kForeignTextMax - sizeof kTextCutNote);
    doc->text += kTextCutNote;
  }
}

// Every message of an mbox: the first one's fields, all their texts.
Status ReadMbox(std::string_view bytes, ForeignDocument* out) {
  int count = 0;
  Status first_failure;
  MboxSplitter splitter([&](std::string_view message) {
    ForeignDocument doc;
    Status s = ReadMail(message, 0, &doc);
    if (!s.ok()) {
      if (count == 0) first_failure = s;
      return true;
    }
    if (count++ == 0) {
      out->to = doc.to;
      out->from = doc.from;
      out->subject = doc.subject;
      out->date = doc.date;
    } else {
      out->text += "\n";
    }
    out->text += doc.text;
    return out->text.size() <= kForeignTextMax;
  });
  splitter.Feed(bytes);
  splitter.Finish();
  out->kind = ForeignKind::kMbox;
  if (count == 0)
    return first_failure.ok() ? Status::Corruption("it holds no mail message") : first_failure;
  return Status::Ok();
}

}  // namespace

std::optional<ForeignKind> AttachedKind(std::string_view content_type, std::string_view bytes) {
  if (content_type == "message/rfc822") return ForeignKind::kMail;
  std::optional<ForeignKind> kind = ForeignKindOfBytes(bytes);
  if (kind == ForeignKind::kMbox) return std::nullopt;
  return kind;
}

Status ReadForeign(ForeignKind kind, std::string_view bytes, int depth, ForeignDocument* out) {
  *out = ForeignDocument{};
  out->kind = kind;
  Status s;
  switch (kind) {
    case ForeignKind::kMail:
      s = ReadMail(bytes, depth, out);
      break;
    case ForeignKind::kMbox:
      s = ReadMbox(bytes, out);
      break;
    case ForeignKind::kPdf:
      s = ReadPdf(bytes, out);
      break;
    case ForeignKind::kDocx:
      s = ReadDocx(bytes, out);
      break;
    case ForeignKind::kOdt:
      s = ReadOdt(bytes, out);
      break;
    default:
      return Status::InvalidArgument("its kind is unknown");
  }
  if (!s.ok()) return s;
  out->kind = kind;
  Tidy(out);
  return Status::Ok();
}

}  // namespace orv
