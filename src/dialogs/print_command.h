// The Print command: the open folder's listing on the profile's printer.
//
// The printer is chosen by the profile's [windows] "device" entry
// (printer_entry.h): driver PDF writes the PDF file its port names (each
// job replaces that file), any other driver prints on the system printer of
// that name; without the entry, the system's default printer, and without
// one a PDF file that a standard save dialog asks for (the folder's name
// with ".pdf" suggested); Print then says where it went. While the job
// runs, the owner window is disabled and the progress window "PRINT" shows
// the printer and the page; its Cancel ends the job after the page in hand.
// Every way out enables the owner again. Failures are shown in message
// boxes owned by the owner window:
//
//   no folder open                       "?No folder is open."
//   an empty folder to a printer         "?The folder is empty - nothing to print."
//     (to a PDF it is one page of headings: a file costs no sheet; also
//     the PDF file asked for when there is no printer at all)
//   no such printer, no entry and no
//   default printer, incomplete entry    "?Can't Print."
//   a page too short for one row         "?The page is too short for the listing."
//   the job cannot start or end          "Escape STARTDOC failed with - -1."
//                                        "Escape ENDDOC failed with - -1."
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/profile.h"
#include "foundation/settings.h"
#include "print/listing_printout.h"
#include "store/doc.h"

class QWidget;

namespace orv::ui {

struct PrintRequest {
  const DocList* docs = nullptr;            // the open folder's list; null: no folder open
  std::uint16_t settings = settings::kAll;  // wSettings: the listing's columns
  std::string folder_name;                  // as the folder was opened or created
  std::optional<std::string> device_entry;  // [windows] "device"; nullopt without the key
  PrintClock clock;                         // local time when empty
  // The documents as the window shows them, when sorted or filtered: the
  // printout lists `docs` in their order and says so with this line.
  std::string shown;
};

// Prints the listing. `owner` is the main window (the active window when
// null). Returns when the job has ended.
void Print(QWidget* owner, const PrintRequest& request);

// The printer entry of the profile.
inline std::optional<std::string> ProfilePrinterEntry(const ProfileStore& profile) {
  return profile.ReadPrinterDevice();
}

std::string NoFolderOpenText();
std::string EmptyFolderText();
// What Print says after writing the PDF file chosen in its save dialog.
std::string SavedPdfText(const std::string& path);

}  // namespace orv::ui
