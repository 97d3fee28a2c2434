/*
 * Builds the texts an export shows: file names, dates and manifest fields. ExportFileName first
 * tries a name kept by the catalogue and falls through to date, From and Subject when that yields
 * no stem. Both routes replace awkward characters first, then trim, then cut the stem so that the
 * suffix with the ID still fits.
 */
#include "retrieval/export_names.h"

#include <cstdio>
#include <string>

#include "base/ascii.h"
#include "retrieval/display_name.h"
#include "base/text_codec.h"

namespace orv {

namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1 to 12, as it indexes the table with m - 1; IsoDate tests the month before it calls
// this.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Decoded text with every character a file system or its users would trip
// over replaced by '_'.
std::string SafeText(std::string_view utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    bool control = c < 0x20 || c == 0x7F;
    bool reserved = std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string::npos;
    // Bytes from 0x80 up pass unchanged, which keeps multi-byte UTF-8 characters whole.
    out += control || reserved ? '_' : static_cast<char>(c);
  }
  // C1 control characters (U+0080 to U+009F: C2 80 to C2 9F in UTF-8).
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (static_cast<unsigned char>(out[i]) == 0xC2 &&
        static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(out[i + 1]) <= 0x9F)
      out.replace(i, 2, "_");
  }
  return out;
}

// Without blanks and dots at either end: Windows drops them at the end,
// and a leading dot hides a file.
std::string TrimName(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" .");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" .");
  return text.substr(begin, end - begin + 1);
}

std::string LowerExtension(const DOC& doc) {
  std::string name = DisplayName(doc.cOldFileName);
  std::size_t dot = name.rfind('.');
  std::string ext =
      dot == std::string::npos ? "" : TrimName(SafeText(DisplayText(name.substr(dot + 1))));
  return ext.empty() ? "" : "." + AsciiLower(ext);
}

}  // namespace

std::string FieldText(std::string_view stored) {
  // A field of blanks only, or an empty one, gives npos and so an empty text.
  std::size_t end = stored.find_last_not_of(' ');
  return DisplayText(stored.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::optional<std::string> IsoDate(const DOC& doc) {
  // The stored year counts from 1900: 126 gives 2026.
  int y = 1900 + doc.iYear, m = doc.iMonth, d = doc.iDay;
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return std::string(text);
}

WholeFields WholeFieldsOf(const DOC& doc, const catalogue::Facts* facts) {
  WholeFields out;
  // Each field falls back on its own, so a kept Subject can stand beside a From taken from the
  // entry.
  out.name = facts && facts->name ? *facts->name : DisplayText(DisplayName(doc.cOldFileName));
  out.to = facts && facts->to ? *facts->to : FieldText(doc.zsTo);
  out.from = facts && facts->from ? *facts->from : FieldText(doc.zsFrom);
  out.subject = facts && facts->subject ? *facts->subject : FieldText(doc.zsSubject);
  return out;
}

std::string ExportFileName(const DOC& doc) { return ExportFileName(doc, nullptr); }

std::string ExportFileName(const DOC& doc, const catalogue::Facts* facts) {
  if (facts && facts->name) {
    const std::string name = SafeText(*facts->name);
    const std::size_t dot = name.rfind('.');
    // A dot in first place starts no extension: ".txt" with ID 17 becomes "txt (17)".
    std::string stem = TrimName(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
    std::string ext = dot == std::string::npos || dot == 0 ? "" : TrimName(name.substr(dot + 1));
    if (!ext.empty()) ext = "." + ext;
    // An extension over 32 bytes, its dot included, is dropped, so the suffix stays short and the
    // subtraction below cannot wrap.
    if (ext.size() > 32) ext.clear();
    const std::string suffix = " (" + std::to_string(doc.iUDI) + ")" + ext;
    // Trimmed again because the cut may end on a blank or dot. The suffix " (17).docx" takes 10
    // bytes and leaves 245 for the stem.
    stem = TrimName(CutUtf8(stem, kMaxExportName - suffix.size()));
    // A name such as "..." leaves no stem and goes on to the fields below.
    if (!stem.empty()) return stem + suffix;
  }
  const WholeFields whole = WholeFieldsOf(doc, facts);
  std::string stem = IsoDate(doc).value_or("");
  std::string from = TrimName(SafeText(whole.from));
  std::string subject = TrimName(SafeText(whole.subject));
  // The separator is added only behind something, so a document without a date starts with From.
  if (!from.empty()) stem += (stem.empty() ? "" : " ") + from;
  if (!subject.empty()) stem += (stem.empty() ? "" : " - ") + subject;
  const std::string suffix = " (" + std::to_string(doc.iUDI) + ")" + LowerExtension(doc);
  stem = TrimName(CutUtf8(stem, kMaxExportName - suffix.size()));
  if (stem.empty()) stem = "Document";
  return stem + suffix;
}

std::string CsvField(std::string_view raw) {
  std::string text(raw);
  // A spreadsheet reads a cell that begins so as a formula.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    text.insert(0, 1, '\'');
  // Tested after the apostrophe went in, so =1,2 comes out as "'=1,2" with the quotes around both.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace orv
