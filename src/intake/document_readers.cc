#include "intake/document_readers.h"

#include <algorithm>
#include <string>

#include "base/ascii.h"
#include "base/text_codec.h"

namespace orv {

namespace {

// Text up to its first NUL byte: the fields and the line buffer hold
// NUL-terminated text, so a NUL in the file ends what is taken.
std::string_view UpToNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

// A length byte; one past the end counts as 0.
std::size_t LengthByte(ByteStream& stream) {
  int n = stream.Get();
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

void SkipString(ByteStream& stream) { stream.Skip(LengthByte(stream)); }

// Reads a length-prefixed string and keeps at most `capacity` of its bytes
// (fewer when a UTF-8 character lies across the cut); the rest is passed
// over so that the next string is read in step.
std::string ReadString(ByteStream& stream, std::size_t capacity) {
  constexpr std::size_t kLookAhead = 3;  // to see a character across the cut
  std::size_t n = LengthByte(stream);
  std::size_t keep = std::min(n, capacity + kLookAhead);
  std::string text;
  for (std::size_t i = 0; i < keep; ++i) {
    int c = stream.Get();
    if (c < 0) break;  // cut off by the end of the data
    text.push_back(static_cast<char>(c));
  }
  stream.Skip(n - keep);
  std::string_view kept = UpToNul(text);
  return std::string(kept.substr(0, CharacterCut(kept, capacity)));
}

// Both versions end alike: title, subject, two skipped strings, author.
void ReadDocStrings(ByteStream& stream, DocumentInfo* info) {
  info->to = ReadString(stream, kToWidth);
  info->subject = ReadString(stream, kSubjectWidth);
  SkipString(stream);
  SkipString(stream);
  info->from = ReadString(stream, kFromWidth);
}

// The value of a line that begins with `keyword`: the text behind it with
// leading blanks passed over, cut to `width` (before a UTF-8 character that
// would not fit whole) and filled with blanks to exactly `width`.
std::string KeywordValue(std::string_view text, std::string_view keyword, std::size_t width) {
  std::string_view value = text.substr(keyword.size());
  std::size_t start = value.find_first_not_of(' ');
  value = start == std::string_view::npos ? std::string_view() : value.substr(start);
  std::string field(value.substr(0, CharacterCut(value, width)));
  field.resize(width, ' ');
  return field;
}

// The same value whole (without the blanks and CR at its end, at most
// kMaxWholeValue bytes) when the field cuts it; empty when it fits.
constexpr std::size_t kMaxWholeValue = 1000;
std::string WholeKeywordValue(std::string_view text, std::string_view keyword, std::size_t width) {
  std::string_view value = text.substr(keyword.size());
  const std::size_t start = value.find_first_not_of(' ');
  const std::size_t end = value.find_last_not_of(" \r");
  if (start == std::string_view::npos || end == std::string_view::npos) return {};
  value = value.substr(start, end + 1 - start);
  if (CharacterCut(value, width) == value.size()) return {};
  return std::string(value.substr(0, CharacterCut(value, kMaxWholeValue)));
}

// "To:", "From:" and "Subject:" are each the first line from the start of
// the data that begins with them: three searches, each rewinding to the
// start. One pass over the lines finds the same three lines and stops once
// it has them all, so a large document is read once at most. (An MHS
// message's "To:" search starts behind its identifier, but the identifier
// bytes 0x03 0x0A form a line of their own that holds no keyword, so
// starting at 0 finds the same line.)
struct TextKeywords {
  struct Keyword {
    std::string_view word;
    std::size_t width;
    std::string* field;
    std::string* whole;  // the line's whole value, when the field cuts it
    bool found = false;
  } keywords[3];
  int missing = 3;

  explicit TextKeywords(DocumentInfo* info)
      : keywords{{"To:", kToWidth, &info->to, &info->whole_to},
                 {"From:", kFromWidth, &info->from, &info->whole_from},
                 {"Subject:", kSubjectWidth, &info->subject, &info->whole_subject}} {}

  // Takes the keywords that `line` (as getline gave it) is the first to carry.
  void Take(const std::string& line) {
    std::string_view text = UpToNul(line);
    for (Keyword& k : keywords) {
      if (k.found || !IdentifyString(text, k.word)) continue;
      *k.field = KeywordValue(text, k.word, k.width);
      *k.whole = WholeKeywordValue(text, k.word, k.width);
      k.found = true;
      --missing;
    }
  }
};

void ReadTextHeadersByLines(ByteStream& stream, DocumentInfo* info) {
  TextKeywords keywords(info);
  stream.Seek(0);
  std::string line;
  while (keywords.missing > 0 && getline(stream, &line)) keywords.Take(line);
}

// The same pass, reading whole only the lines whose first byte begins a
// keyword: getline keeps at least a line's first 124 bytes, and a keyword
// holds no NUL, so a line that begins otherwise can carry none.
void ReadTextHeaders(ByteStream& stream, DocumentInfo* info) {
  TextKeywords keywords(info);
  stream.Seek(0);
  std::string line;
  while (keywords.missing > 0 && SkipToLineBeginningWith(stream, "TFS") &&
         getline(stream, &line))
    keywords.Take(line);
}

}  // namespace

bool IdentifyString(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}

void GetInfoDOCv1(ByteStream& stream, DocumentInfo* info) {
  stream.Seek(kDocV1TablePointer);
  stream.Seek(getl(stream));
  stream.Skip(2);
  SkipString(stream);
  SkipString(stream);
  ReadDocStrings(stream, info);
}

void GetInfoDOCv2(ByteStream& stream, DocumentInfo* info) {
  stream.Seek(kDocV2TablePointer);
  stream.Seek(getl(stream));
  stream.Skip(1);
  SkipString(stream);
  SkipString(stream);
  SkipString(stream);
  ReadDocStrings(stream, info);
}

void GetInfoMHS(ByteStream& stream, DocumentInfo* info) { ReadTextHeaders(stream, info); }

void GetFileInfo(ByteStream& stream, DocumentInfo* info) { ReadTextHeaders(stream, info); }

void GetFileInfoByLines(ByteStream& stream, DocumentInfo* info) {
  ReadTextHeadersByLines(stream, info);
}

}  // namespace orv
