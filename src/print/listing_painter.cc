#include "print/listing_painter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "foundation/cell_text.h"
#include "foundation/listing_line.h"

namespace orv::ui {

namespace {

// The system's fixed-pitch font whose character cell is `height` dots high
// on `device`, at `weight`.
QFont FixedFont(QPaintDevice* device, int height, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setWeight(weight);
  font.setPixelSize(std::max(1, height));
  // A pixel size is the em height; the cell is taller. Scale once so that
  // the cell, as on the old printer fonts, is the line's height.
  int cell = QFontMetrics(font, device).height();
  if (cell > height && height > 0) font.setPixelSize(std::max(1, height * height / cell));
  return font;
}

// The widest line the job can print, in display cells: the header (with
// the widest page number), the column line or a row.
int WidestLineCells(const ListingSource& source) {
  std::tm sample{};
  std::size_t cells = std::max(DisplayCells(PageHeaderLine(source.folder_name, sample, 99999)),
                               DisplayCells(ListingHeader(source.settings)));
  for (const DOC& doc : *source.docs)
    cells = std::max(cells, DisplayCells(ListingLine(doc, source.settings)));
  return static_cast<int>(cells);
}

// The width of a cell: the fonts' advance, the wider of the two.
double CellAdvance(const PrintFonts& fonts, QPaintDevice* device) {
  return std::max(QFontMetricsF(fonts.bold, device).horizontalAdvance(QLatin1Char('M')),
                  QFontMetricsF(fonts.normal, device).horizontalAdvance(QLatin1Char('M')));
}

// The room across the page for a line: kPrintLeft on either side.
double LineRoom(const QPagedPaintDevice* device) { return device->width() - 2.0 * kPrintLeft; }

// Fits the widest line across the page: a portrait page it does not fit
// turns to landscape (as the old printers did for wide listings); where it
// still does not fit, both fonts are made smaller until it does. The line
// height stays, so that the rows per page follow the page's rules.
void FitLineWidth(QPagedPaintDevice* device, const ListingSource& source, PrintFonts* fonts) {
  const int cells = WidestLineCells(source);
  if (device->pageLayout().orientation() == QPageLayout::Portrait &&
      cells * CellAdvance(*fonts, device) > LineRoom(device))
    device->setPageOrientation(QPageLayout::Landscape);
  int size = fonts->normal.pixelSize();
  while (size > 1 && cells * CellAdvance(*fonts, device) > LineRoom(device)) {
    const double scale = LineRoom(device) / (cells * CellAdvance(*fonts, device));
    size = std::max(1, std::min(size - 1, static_cast<int>(size * scale)));
    fonts->bold.setPixelSize(size);
    fonts->normal.setPixelSize(size);
  }
}

// Each line from kPrintLeft, every piece at its cell (cell_text.h), so
// that a wide character from a fallback font leaves the columns after it
// where they belong.
void DrawPage(QPainter* painter, const std::vector<PrintedLine>& lines, const PrintFonts& fonts,
              int ascent, double cell) {
  for (const PrintedLine& line : lines) {
    painter->setFont(line.bold ? fonts.bold : fonts.normal);
    for (const CellPiece& piece : CellPieces(line.text))
      painter->drawText(
          QPointF(kPrintLeft + piece.column * cell, line.y + ascent),
          QString::fromUtf8(piece.text.data(), static_cast<qsizetype>(piece.text.size())));
  }
}

}  // namespace

std::string EscapeFailedText(const char* escape, int result) {
  return std::string("Escape ") + escape + " failed with - " + std::to_string(result) + ".";
}

PrintFonts MakePrintFonts(QPaintDevice* device) {
  QFontMetrics standard(QGuiApplication::font(), device);
  PrintFonts fonts;
  fonts.line_height = standard.height() + std::max(0, standard.leading());
  fonts.bold = FixedFont(device, standard.height(), QFont::Bold);
  fonts.normal = FixedFont(device, standard.height(), QFont::Normal);
  return fonts;
}

Status PaintListing(QPagedPaintDevice* device, const ListingSource& source, const PrintHooks& hooks,
                    PrintOutcome* outcome) {
  *outcome = {};
  PrintFonts fonts = MakePrintFonts(device);
  FitLineWidth(device, source, &fonts);
  std::optional<ListingPrintout> printout;
  Status s = ListingPrintout::Make(*source.docs, source.settings, source.folder_name,
                                   fonts.line_height, device->height(), &printout);
  if (!s.ok()) return s;
  printout->set_shown(source.shown);

  QPainter painter;
  if (!painter.begin(device)) return Status::IOError(EscapeFailedText("STARTDOC", -1));
  const int ascent = QFontMetrics(fonts.bold, device).ascent();
  const double cell = CellAdvance(fonts, device);
  for (int page = 1; page <= printout->page_count(); ++page) {
    if (page > 1 && !device->newPage()) break;  // a failed page ends the job
    if (hooks.page_started) hooks.page_started(page);
    std::tm now = hooks.clock ? hooks.clock() : LocalTimeNow();
    DrawPage(&painter, printout->Page(page, now), fonts, ascent, cell);
    outcome->pages = page;
    if (hooks.abort_proc && !hooks.abort_proc()) {
      outcome->cancelled = true;
      break;
    }
  }
  if (!painter.end()) return Status::IOError(EscapeFailedText("ENDDOC", -1));
  return Status::Ok();
}

}  // namespace orv::ui
