// orvtool's --json output: one JSON object per line, for scripts. Texts
// are decoded to UTF-8 (as the window shows them), numbers are numbers and
// dates ISO 8601.
#pragma once

#include <string>
#include <string_view>

#include <vector>

#include "catalogue/catalogue.h"
#include "store/doc.h"

namespace orv::tool {

// A JSON object built member by member; line() is it and a newline.
class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view utf8);
  JsonLine& Number(std::string_view key, long long value);
  JsonLine& Bool(std::string_view key, bool value);
  JsonLine& Null(std::string_view key);
  JsonLine& Texts(std::string_view key, const std::vector<std::string>& utf8);
  std::string line() const { return "{" + members_ + "}\n"; }

 private:
  void Key(std::string_view key);
  std::string members_;
};

// A document's index entry: id, date (or null when the stored bytes are no
// date), to, from, subject, name (the stored name as a file name), size,
// status and external.
std::string DocumentJson(const DOC& doc);
// The same with name_full, to_full, from_full, subject_full (the whole
// name and fields: the catalogue's, else the entry's), tags and notes.
std::string DocumentJson(const DOC& doc, const catalogue::Facts* facts);

}  // namespace orv::tool
