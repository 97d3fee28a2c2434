/*
 * Turns index entries into single-line JSON objects. Member methods append finished text to one
 * string, each going through Key first, and return the object so that calls can be chained; the
 * braces are added only when the line is taken. Both DocumentJson forms start from EntryJson, so
 * their common members stay the same and in the same order.
 */
#include "tool/json_line.h"

#include <cstdio>

#include "retrieval/display_name.h"
#include "retrieval/export_names.h"
#include "store/folder_format.h"
#include "base/text_codec.h"

namespace orv::tool {

namespace {

// Only quotes, backslashes and control characters are escaped. Other bytes pass unchanged, so the
// input must already be valid UTF-8.
void AppendString(std::string_view utf8, std::string& out) {
  out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters where char is signed: the bytes of a non-ASCII letter would be negative,
      // count as below 0x20 and be escaped one by one.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      // A newline, value 10, becomes a backslash and u000a: six characters and the terminator,
      // which fit the eight bytes.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

void JsonLine::Key(std::string_view key) {
  // The comma goes before each key but the first, so nothing has to be trimmed at the end.
  // Repeated keys are not noticed; callers must use each once.
  if (!members_.empty()) members_ += ',';
  AppendString(key, members_);
  members_ += ':';
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view utf8) {
  Key(key);
  AppendString(utf8, members_);
  return *this;
}

JsonLine& JsonLine::Number(std::string_view key, long long value) {
  Key(key);
  members_ += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Bool(std::string_view key, bool value) {
  Key(key);
  members_ += value ? "true" : "false";
  return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
  Key(key);
  members_ += "null";
  return *this;
}

JsonLine& JsonLine::Texts(std::string_view key, const std::vector<std::string>& utf8) {
  Key(key);
  members_ += '[';
  // An empty list still yields a pair of brackets.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (i) members_ += ',';
    AppendString(utf8[i], members_);
  }
  members_ += ']';
  return *this;
}

namespace {

JsonLine EntryJson(const DOC& doc) {
  JsonLine json;
  json.Number("id", doc.iUDI);
  // The key is written either way, so scripts can count on finding it.
  if (auto date = IsoDate(doc))
    json.Text("date", *date);
  else
    json.Null("date");
  json.Text("to", FieldText(doc.zsTo))
      .Text("from", FieldText(doc.zsFrom))
      .Text("subject", FieldText(doc.zsSubject))
      .Text("name", DisplayText(DisplayName(doc.cOldFileName)))
      .Number("size", doc.ulByteCount)
      .Number("status", doc.wDocStatus)
      .Bool("external", doc.wDocStatus & kStatusExternal);
  return json;
}

}  // namespace

std::string DocumentJson(const DOC& doc) { return EntryJson(doc).line(); }

// facts may be null, for a document the catalogue says nothing of; tags and notes are then empty
// arrays and not left out.
std::string DocumentJson(const DOC& doc, const catalogue::Facts* facts) {
  const WholeFields whole = WholeFieldsOf(doc, facts);
  return EntryJson(doc)
      .Text("name_full", whole.name)
      .Text("to_full", whole.to)
      .Text("from_full", whole.from)
      .Text("subject_full", whole.subject)
      .Texts("tags", facts ? facts->tags : std::vector<std::string>{})
      .Texts("notes", facts ? facts->notes : std::vector<std::string>{})
      .line();
}

}  // namespace orv::tool
