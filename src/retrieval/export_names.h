// The readable side of an export: a document's fields decoded for people
// and scripts, the file name it is exported under, and the CSV fields of
// the manifest.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "store/doc.h"

namespace orv {

// A document's name and fields as people read them: what the catalogue
// keeps of them when it keeps anything (catalogue.h), else the entry's,
// decoded. The name is a single path component.
struct WholeFields {
  std::string name, to, from, subject;
};
WholeFields WholeFieldsOf(const DOC& doc, const catalogue::Facts* facts);

// An index text field for reading: decoded (UTF-8 as it is, else
// Windows-1252) and without the blanks that pad it.
std::string FieldText(std::string_view stored);

// The document's date as ISO 8601 ("2026-03-15"), or nullopt when the
// stored bytes are no date of the calendar.
std::optional<std::string> IsoDate(const DOC& doc);

// The longest name an export writes, in bytes: the limit of every common
// file system.
constexpr std::size_t kMaxExportName = 255;

// The name document `doc` is exported under: date, From, " - ", Subject,
// " (ID)" and the extension of its stored name in lower case, such as
// "2026-03-15 Anna Keller - Rent for March (17).txt". Parts that are empty
// are left out. Safe on every file system: no '/' or '\', none of
// : * ? " < > |, no control characters (each becomes '_'), no blank or dot
// at the start or before the " (ID)", at most kMaxExportName bytes, cut at
// a character boundary. The ID keeps the names of one folder apart, also
// where upper and lower case are the same.
std::string ExportFileName(const DOC& doc);
// With the catalogue's facts: a document with a whole name is exported as
// that name with " (ID)" before its extension ("Correspondence 2026-03
// (17).docx"); else the whole From and Subject make the name as above.
std::string ExportFileName(const DOC& doc, const catalogue::Facts* facts);

// One CSV field (RFC 4180): as it is, or in double quotes with each quote
// doubled when it holds a comma, a quote, CR or LF. A text that begins
// with '=', '+', '-', '@', a tab or CR gets a leading "'" first, so that a
// spreadsheet shows it as text and never runs it as a formula.
std::string CsvField(std::string_view text);

}  // namespace orv
