/*
 * Parses mails and mboxes with GMime into a ForeignDocument. ReadMail fills the address, subject
 * and date fields from the headers, then lets MailWalk go through the MIME tree, which gathers
 * body and attachments apart; the text is the header lines, the body and the attachments, in that
 * order. An attached message goes back into ReadMail and a part of another known kind to
 * ReadForeign, with a greater depth that MailWalk checks against its limit. ReadMbox runs ReadMail
 * on the messages its splitter finds and joins their texts.
 */
#include "reader/mail_reader.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

#include "base/ascii.h"
#include "reader/charset.h"
#include "reader/html_text.h"
#include "reader/mbox_split.h"
#include "reader/parse_document.h"

namespace orv {

namespace {

// For objects this code owns, such as streams, the parser and the message. Parts, headers and
// content got from a message still belong to it and stay plain pointers, valid while the message
// lives.
template <typename T>
struct Unref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref<T>>;

// Takes off spaces only; TypeOf removes tabs and line ends itself.
std::string Trimmed(std::string s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// The raw (undecoded) value of a header, or empty.
std::string RawHeader(GMimeObject* object, const char* name) {
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  GMimeHeader* header = list ? g_mime_header_list_get_header(list, name) : nullptr;
  const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
  return raw ? std::string(raw) : std::string();
}

std::string DecodedHeader(GMimeObject* object, const char* name, std::string_view declared) {
  return Trimmed(DecodeHeaderText(RawHeader(object, name), declared));
}

// The charset the message declares for its text: that of its first text
// part, the first branch of each multipart taken; empty when none.
std::string DeclaredCharset(GMimeMessage* message) {
  GMimeObject* part = g_mime_message_get_mime_part(message);
  // Stops at the depth limit even if the part is still a multipart; the check after the loop then
  // refuses it. A multipart without children ends the search with no charset.
  for (int level = 0; part && GMIME_IS_MULTIPART(part) && level < kMailMaxDepth; ++level)
    part = g_mime_multipart_get_count(GMIME_MULTIPART(part)) > 0
               ? g_mime_multipart_get_part(GMIME_MULTIPART(part), 0)
               : nullptr;
  if (!part || !GMIME_IS_PART(part)) return {};
  GMimeContentType* type = g_mime_object_get_content_type(part);
  const char* media = type ? g_mime_content_type_get_media_type(type) : nullptr;
  if (!media || g_ascii_strcasecmp(media, "text") != 0) return {};
  const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
  return charset ? charset : "";
}

std::string PartBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  GPtr<GMimeStream> mem(g_mime_stream_mem_new());
  // Writes the content with its transfer encoding (base64, quoted-printable) undone. The byte
  // array belongs to the stream, so it is copied before the stream is released.
  g_mime_data_wrapper_write_to_stream(content, mem.get());
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

// The result is in lower case, so callers compare it with ==.
std::string TypeOf(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (!type) return "text/plain";
  // "Content-Type: text" without a subtype is text/plain (RFC 2045);
  // GMime makes it application/octet-stream.
  std::string raw = RawHeader(object, "Content-Type");
  std::string media = Trimmed(raw.substr(0, raw.find(';')));
  while (!media.empty() && (media.back() == '\t' || media.back() == '\r' || media.back() == '\n'))
    media.pop_back();
  if (g_ascii_strcasecmp(media.c_str(), "text") == 0) return "text/plain";
  char* mime = g_mime_content_type_get_mime_type(type);
  std::string s = mime ? mime : "application/octet-stream";
  // GMime allocates this string for the caller, and g_free accepts null.
  g_free(mime);
  return AsciiLower(s);
}

// Keeps one rule for both texts: paragraphs are parted by an empty line and end in a newline. "a"
// and then "b" give "a\n\nb\n"; an empty text adds nothing, not even the gap.
void AppendParagraph(std::string& to, std::string_view text) {
  if (text.empty()) return;
  if (!to.empty() && to.back() != '\n') to.push_back('\n');
  if (!to.empty()) to.push_back('\n');
  to.append(text);
  if (to.back() != '\n') to.push_back('\n');
}

// Walks a message's MIME tree into its body text and attachment section.
class MailWalk {
 public:
  // The depth is how far this message lies inside others, while the level starts at 0 within it;
  // Walk limits their sum.
  explicit MailWalk(int depth) : depth_(depth) {}

  void Walk(GMimeObject* object, int level) {
    if (++parts_ > kMailMaxParts) {
      // True for exactly one part, so the notice appears once however many follow.
      if (parts_ == kMailMaxParts + 1)
        AppendParagraph(attachments_, "[More parts follow; they are not read.]");
      return;
    }
    if (level + depth_ > kMailMaxDepth) {
      AppendParagraph(attachments_, "[Parts nested deeper are not read.]");
      return;
    }
    if (GMIME_IS_MULTIPART(object)) return WalkMultipart(GMIME_MULTIPART(object), level);
    if (GMIME_IS_MESSAGE_PART(object)) return WalkMessagePart(GMIME_MESSAGE_PART(object), level);
    if (GMIME_IS_PART(object)) WalkLeaf(GMIME_PART(object), level);
  }

  // Kept apart so that the attachments come after the whole body, even when one stands before a
  // text part in the mail.
  std::string body_, attachments_;

 private:
  void WalkMultipart(GMimeMultipart* multipart, int level) {
    int count = g_mime_multipart_get_count(multipart);
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(multipart));
    const char* subtype = type ? g_mime_content_type_get_media_subtype(type) : nullptr;
    if (subtype && g_ascii_strcasecmp(subtype, "alternative") == 0) {
      GMimeObject* best = nullptr;
      // The order of this list decides, not that of the parts: plain text wins even where HTML
      // comes first. Only direct children are looked at, and when neither type is among them all
      // children are walked as in any multipart.
      for (const char* wanted : {"text/plain", "text/html"}) {
        for (int i = 0; i < count && !best; ++i) {
          GMimeObject* child = g_mime_multipart_get_part(multipart, i);
          if (TypeOf(child) == wanted) best = child;
        }
      }
      if (best) return Walk(best, level + 1);
    }
    // Goes on until the count passes the limit, so that the call to Walk that writes the notice
    // still happens.
    for (int i = 0; i < count && parts_ <= kMailMaxParts; ++i)
      Walk(g_mime_multipart_get_part(multipart, i), level + 1);
  }

  void WalkMessagePart(GMimeMessagePart* part, int level) {
    GMimeMessage* inner = g_mime_message_part_get_message(part);
    // Written first, so an attached message that is empty or cannot be read still leaves a trace.
    AppendParagraph(attachments_, "[Attached message]");
    if (!inner) return;
    GPtr<GMimeStream> mem(g_mime_stream_mem_new());
    // ReadMail takes bytes, so the parsed message is written out again. At depth 0 and level 1 it
    // is read at depth 2; the depth grows with each nesting, which ends the recursion.
    g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem.get());
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    ForeignDocument doc;
    std::string_view bytes(reinterpret_cast<const char*>(array->data), array->len);
    if (ReadMail(bytes, depth_ + level + 1, &doc).ok()) AppendParagraph(attachments_, doc.text);
  }

  void WalkLeaf(GMimePart* part, int level) {
    std::string type = TypeOf(GMIME_OBJECT(part));
    const char* filename = g_mime_part_get_filename(part);
    bool text = type == "text/plain" || type == "text/html";
    // A text/plain or text/html part stays in the body even with a file name, unless it is marked
    // as an attachment. Another text type goes there only without a name, and what is not text is
    // always an attachment.
    bool attachment = g_mime_part_is_attachment(part) || (filename && !text) ||
                      (!text && type.rfind("text/", 0) != 0);
    std::string bytes = PartBytes(part);
    std::string readable;
    if (type.rfind("text/", 0) == 0) {
      const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
      std::string label = charset ? charset : "";
      // The charset of the Content-Type comes first; an HTML page's own declaration is asked only
      // when that is missing.
      if (label.empty() && type == "text/html") label = MetaCharset(bytes);
      readable = DecodeCharset(bytes, label);
      if (type == "text/html") readable = HtmlToText(readable);
    } else if (auto kind = AttachedKind(type, bytes)) {
      ForeignDocument doc;
      // A failed read leaves the text empty, so the attachment is still named but has nothing
      // under it.
      if (ReadForeign(*kind, bytes, depth_ + level + 1, &doc).ok()) readable = doc.text;
    }
    if (!attachment) return AppendParagraph(body_, readable);
    std::string name = filename ? DecodeHeaderText(filename) : std::string("unnamed");
    AppendParagraph(attachments_, "[Attachment: " + name + " (" + type + ")]");
    // Added without AppendParagraph, so the text follows directly under the line naming it.
    if (!readable.empty()) attachments_ += readable;
  }

  int depth_;
  int parts_ = 0;
};

std::string HeaderBlock(GMimeObject* message, std::string_view declared) {
  std::string block;
  for (const char* name : {"From", "To", "Cc", "Date", "Subject"}) {
    std::string value = DecodedHeader(message, name, declared);
    if (!value.empty()) block += std::string(name) + ": " + value + "\n";
  }
  return block;
}

ForeignDate DateOf(GMimeMessage* message) {
  // No zone is converted: the day is the one in the date's own zone.
  GDateTime* when = g_mime_message_get_date(message);
  if (!when) return {};
  return {g_date_time_get_year(when), g_date_time_get_month(when),
          g_date_time_get_day_of_month(when)};
}

}  // namespace

// GMime must be initialised before its other functions are used. ReadMail calls this each time,
// and the flag makes later or concurrent calls harmless.
void InitMailReader() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Sorts the characters of an address list into name, address, comment and group until the first
// mailbox ends. "Team: Desk <desk>;" puts "Team" in the group and "Desk" in the name, and gives
// "Desk"; "Team:;" holds no mailbox and gives "Team".
std::string FirstRecipient(std::string_view raw, std::string_view declared) {
  std::string display, address, comment, group;
  bool in_angle = false, had_angle = false;
  int comment_depth = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // Comments may nest, so the depth is counted. A comma or "<" inside one is plain text and ends
    // nothing.
    if (comment_depth > 0) {
      if (c == '\\' && i + 1 < raw.size()) {
        comment.push_back(raw[++i]);
      } else if (c == '(') {
        ++comment_depth;
      } else if (c == ')') {
        --comment_depth;
      } else {
        comment.push_back(c);
      }
      continue;
    }
    if (c == '"' && !in_angle) {
      // Runs to the closing quote, or to the end without one, so a comma in a quoted name does not
      // split it. A backslash is dropped and the character after it kept.
      for (++i; i < raw.size() && raw[i] != '"'; ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        display.push_back(raw[i]);
      }
      continue;
    }
    if (c == '(') {
      comment_depth = 1;
    } else if (c == '<') {
      in_angle = had_angle = true;
    } else if (c == '>') {
      in_angle = false;
    } else if (in_angle) {
      address.push_back(c);
    } else if (c == ':' && !had_angle) {
      group = display;  // a group's name, shown when it holds no mailbox
      display.clear();
    } else if (c == ',' || c == ';') {
      // An empty entry before the first mailbox is passed over: ", Desk <desk>" still gives
      // "Desk".
      if (had_angle || Trimmed(display).size() > 0) break;
      display.clear();
      comment.clear();
    } else {
      display.push_back(c);
    }
  }
  if (!had_angle) {  // a bare address; an old-style comment holds the name
    address = display;
    display = comment;
  }
  // Decoding waits until the list is split, so a comma inside an encoded word cannot part a name.
  // The address stands in for a missing name, and the group's name for both.
  std::string name = Trimmed(DecodeHeaderText(display, declared));
  if (name.empty()) name = Trimmed(DecodeHeaderText(address, declared));
  return name.empty() ? Trimmed(DecodeHeaderText(group, declared)) : name;
}

Status ReadMail(std::string_view bytes, int depth, ForeignDocument* out) {
  InitMailReader();
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return Status::Corruption("it is not a mail message GMime can read");
  GMimeObject* object = GMIME_OBJECT(message.get());
  out->kind = Kind::kMail;
  // Found before the headers are read, because their decoding below takes it.
  std::string declared = DeclaredCharset(message.get());
  std::string to = RawHeader(object, "To");
  // Cc stands in when there is no To, and to_header below makes the same choice, so the two fields
  // come from one header.
  out->to = FirstRecipient(to.empty() ? RawHeader(object, "Cc") : to, declared);
  out->from = FirstRecipient(RawHeader(object, "From"), declared);
  out->subject = DecodedHeader(object, "Subject", declared);
  out->from_header = DecodedHeader(object, "From", declared);
  out->to_header = DecodedHeader(object, to.empty() ? "Cc" : "To", declared);
  out->date = DateOf(message.get());
  MailWalk walk(depth);
  if (GMimeObject* body = g_mime_message_get_mime_part(message.get())) walk.Walk(body, 0);
  out->text = HeaderBlock(object, declared) + "\n";
  // The offset just past the empty line after the header lines, where the body starts; it must be
  // taken before the body is added.
  out->header_end = out->text.size();
  out->text += walk.body_;
  AppendParagraph(out->text, walk.attachments_);
  return Status::Ok();
}

Status ReadMbox(std::string_view bytes, int /*depth*/, ForeignDocument* out) {
  int count = 0;
  Status first_failure;
  MboxSplitter splitter([&](std::string_view message) {
    ForeignDocument doc;
    Status s = ReadMail(message, 0, &doc);
    // A message that fails is passed over; its failure matters only when no message could be read.
    if (!s.ok()) {
      if (count == 0) first_failure = s;
      return true;
    }
    // The first readable message gives the fields. Its text also comes first in the joined text,
    // so its header_end holds there too.
    if (count++ == 0) {
      out->to = doc.to;
      out->from = doc.from;
      out->subject = doc.subject;
      out->date = doc.date;
      out->from_header = doc.from_header;
      out->to_header = doc.to_header;
      out->header_end = doc.header_end;
    } else {
      out->text += "\n";
    }
    out->text += doc.text;
    // Checked after the text is added, so the result may pass the limit by part of the last
    // message.
    return out->text.size() <= kForeignTextMax;
  });
  splitter.Feed(bytes);
  splitter.Finish();
  out->kind = Kind::kMbox;
  if (count == 0)
    return first_failure.ok() ? Status::Corruption("it holds no mail message") : first_failure;
  return Status::Ok();
}

}  // namespace orv
