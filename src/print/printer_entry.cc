#include "print/printer_entry.h"

#include <string_view>

namespace orv {

namespace {

// The next piece of `rest` as strtok gives it: leading delimiters skipped,
// the piece running up to the next delimiter, which is consumed.
std::optional<std::string> NextPiece(std::string_view* rest, std::string_view delimiters) {
  std::size_t start = rest->find_first_not_of(delimiters);
  if (start == std::string_view::npos) {
    *rest = {};
    return std::nullopt;
  }
  std::size_t end = rest->find_first_of(delimiters, start);
  std::string piece(rest->substr(start, end == std::string_view::npos ? end : end - start));
  *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end + 1);
  return piece;
}

}  // namespace

std::optional<PrinterEntry> ParsePrinterEntry(const std::string& entry) {
  std::string_view rest = entry;
  auto device = NextPiece(&rest, ",");
  auto driver = NextPiece(&rest, ", ");
  auto port = NextPiece(&rest, ", ");
  if (!device || !driver || !port) return std::nullopt;
  return PrinterEntry{*device, *driver, *port};
}

bool PrintsOnPaper(const std::optional<std::string>& entry) {
  if (!entry) return true;
  std::optional<PrinterEntry> parsed = ParsePrinterEntry(*entry);
  return parsed && !parsed->is_pdf();
}

}  // namespace orv
