// Which printer a printout goes to: the profile's [windows] "device" entry.
//
// The entry reads "name,driver,port". The name runs up to the first ","; the
// driver and the port are the next two pieces, each ended by a "," or a
// blank, so "HP LaserJet III,HPPCL5A,LPT1:" and "HP LaserJet III, HPPCL5A,
// LPT1:" name the same printer. The driver "PDF" prints to the file that the
// port names (a path without blanks or commas); any other driver prints on
// the system printer called by the name.
#pragma once

#include <optional>
#include <string>

namespace orv {

struct PrinterEntry {
  std::string device;  // pPrintType
  std::string driver;  // pPrintDriver
  std::string port;    // pPrintPort

  bool is_pdf() const { return driver == "PDF"; }
  bool operator==(const PrinterEntry&) const = default;
};

// The three pieces of the entry, or nullopt when one is missing.
std::optional<PrinterEntry> ParsePrinterEntry(const std::string& entry);

// Whether a job goes to paper: with no entry (the default printer) or a
// complete one whose driver is not PDF. False for an incomplete entry,
// which names no printer at all.
bool PrintsOnPaper(const std::optional<std::string>& entry);

}  // namespace orv
