// One document's index entry in memory, and the date record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/fixed_text.h"

namespace orv {

// A document's date as the details form gives it: day of the month,
// month 1-12, years since 1900. Only the low 8 bits of each are stored.
struct date {
  std::int16_t d = 0;
  std::int16_t m = 0;
  std::int16_t y = 0;
};

// A loaded or appended index entry. The document list is a
// std::vector<DOC> in file order (the order of addition); a document is
// named by its position in that list.
//
// The text fields are FixedText: they read like strings (string_view and
// std::string conversions, ==, size()) and cut a longer value to their
// width. A record loaded from the file holds blanks of the field's width where the
// file's field was empty, and the stored date bytes (0-255); a record just
// appended holds the texts and date values as they were given.
struct DOC {
  DOC()
      : iUDI(0), lpUDI(0), lpPointer(0), iYear(0), iMonth(0), iDay(0), ulByteCount(0),
        wDocStatus(0) {}
  // For the loader, which sets every field of thousands of records: nothing
  // is written first (no field has a default of its own, so that none is).
  explicit DOC(Unset) : zsTo(Unset{}), zsFrom(Unset{}), zsSubject(Unset{}), cOldFileName(Unset{}) {}
  std::uint16_t iUDI;       // document ID, 1, 2, 3 ...
  std::uint32_t lpUDI;      // position of the index entry in the file
  std::uint32_t lpPointer;  // stored bytes, or the external volume record
  FixedText<20> zsTo;
  FixedText<20> zsFrom;
  FixedText<40> zsSubject;
  std::int16_t iYear;          // years since 1900
  std::int16_t iMonth;         // 1-12
  std::int16_t iDay;           // 1-31
  FixedText<12> cOldFileName;  // stored name, 12 characters in 8 + 3 form
  std::uint32_t ulByteCount;   // the document's size
  std::uint16_t wDocStatus;    // kStatusExternal when kept on a volume
};

using DocList = std::vector<DOC>;

// The document with ID `id`, or nullptr. IDs are unique within a folder.
inline const DOC* FindDocument(const DocList& docs, std::uint16_t id) {
  for (const DOC& d : docs)
    if (d.iUDI == id) return &d;
  return nullptr;
}

}  // namespace orv
