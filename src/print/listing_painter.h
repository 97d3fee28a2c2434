// Printing the folder listing on a paged device: a printer or a PDF writer.
//
// The device stands for the printer's device context. Its units are the
// device's dots; the line height is that of the application's default font
// measured on the device (its height plus its leading), the page height the
// device's printable height. Both printing fonts are the system's
// fixed-pitch font at that height, bold (header and column line) and normal
// (rows). Lines are laid out in display cells (cell_text.h), each
// character at its cell. The widest line of the job, counted in cells,
// must fit between margins of kPrintLeft: one wider than a portrait page
// turns the page to landscape before the job starts, and one wider than
// that makes both fonts smaller, so that nothing is cut off the page.
//
// PaintListing is the job: begin (STARTDOC), one page after the other with
// newPage between them (NEWFRAME), end (ENDDOC). After each page it calls
// the abort procedure; when that says stop, the job ends after the page in
// hand and what is printed so far is kept.
#pragma once

#include <QFont>
#include <cstdint>
#include <functional>
#include <string>

#include "print/listing_printout.h"
#include "store/doc.h"
#include "base/status.h"

class QPagedPaintDevice;
class QPaintDevice;

namespace orv::ui {

// What is printed.
struct ListingSource {
  const DocList* docs = nullptr;  // must outlive the call
  std::uint16_t settings = 0;
  std::string folder_name;  // as the folder was opened or created
  std::string shown;        // how the docs were sorted or filtered; empty: the whole list
};

struct PrintHooks {
  PrintClock clock;                            // local time when empty
  std::function<void(int page)> page_started;  // before a page is drawn
  std::function<bool()> abort_proc;            // after each page: false stops the job
};

struct PrintOutcome {
  int pages = 0;           // pages printed
  bool cancelled = false;  // the abort procedure stopped the job
};

// The two printing fonts and the line height (Yincrement) on `device`.
struct PrintFonts {
  QFont bold;
  QFont normal;
  int line_height = 0;
};
PrintFonts MakePrintFonts(QPaintDevice* device);

// Prints the listing on `device`, which must not be painted on yet.
// Failures: the page too short for a row (nothing is printed), "Escape
// STARTDOC failed with - -1.", "Escape ENDDOC failed with - -1.". A page
// that cannot be started ends the job like a cancel, without a message.
Status PaintListing(QPagedPaintDevice* device, const ListingSource& source, const PrintHooks& hooks,
                    PrintOutcome* outcome);

// The texts of the failed escapes.
std::string EscapeFailedText(const char* escape, int result);

}  // namespace orv::ui
