// The names documents are exported under: readable, and safe on every file
// system whatever bytes a folder's fields hold.
#include "retrieval/export_names.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// The year counts from 1900, so 126 is 2026. The stored name is twelve characters: eight for the
// base, three for the extension and one more.
DOC Doc(std::uint16_t id, int y, int m, int d, std::string from, std::string subject,
        std::string stored) {
  DOC doc;
  doc.iUDI = id;
  doc.iYear = static_cast<std::int16_t>(y);
  doc.iMonth = static_cast<std::int16_t>(m);
  doc.iDay = static_cast<std::int16_t>(d);
  doc.zsFrom = from;
  doc.zsSubject = subject;
  doc.cOldFileName = stored;
  return doc;
}

// A date is used only when it exists: 30 February, month 13 and month 0 drop out, while 29
// February 2000 stays. The document's number in brackets is there even when sender and subject are
// empty. Bytes that are not UTF-8 are read as Windows-1252, so 0x80 becomes the euro sign, and
// text already in UTF-8 is kept.
TEST(ExportFileNameTest, ReadableAndSafe) {
  struct Case {
    DOC doc;
    std::string name;
  } cases[] = {
      {Doc(17, 126, 3, 15, "Anna Keller", "Rent for March", "RENT    TXT "),
       "2026-03-15 Anna Keller - Rent for March (17).txt"},
      {Doc(5, 92, 2, 30, "", "", "README      "), "Document (5)"},  // no such day, no extension
      {Doc(6, 92, 13, 1, "Bob", "", "A       DOC "), "Bob (6).doc"},
      {Doc(7, 92, 1, 2, "", "Notes", "N       PDF "), "1992-01-02 - Notes (7).pdf"},
      {Doc(8, 100, 2, 29, "a\tb", "x/y\\z:*?\"<>|", "X       TXT "),
       "2000-02-29 a_b - x_y_z_______ (8).txt"},
      {Doc(9, 255, 0, 0, "..Dots.  ", " .hidden.", "H       TXT "), "Dots - hidden (9).txt"},
      {Doc(10, 1, 1, 1, "M\xFCller \x80", "\xC3\xA9t\xC3\xA9", "E       T/T "),
       "1901-01-01 M\xC3\xBCller \xE2\x82\xAC - \xC3\xA9t\xC3\xA9 (10).t_t"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportFileName(c.doc), c.name) << c.name;
}

}  // namespace
// A first character of = + - @, tab or CR gets an apostrophe in front. Quoting is decided
// separately: the tab case stays unquoted, the CR case does not.
TEST(CsvFieldTest, QuotedAsNeededAndNeverAFormula) {
  const struct {
    std::string text, field;
  } cases[] = {
      {"Anna", "Anna"},
      {"Rent, March", "\"Rent, March\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1 555", "'+1 555"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rCR", "\"'\rCR\""},
      {"a=b", "a=b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

}  // namespace orv
