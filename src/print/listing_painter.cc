#include "print/listing_painter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <optional>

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

// Turns a portrait page to landscape when the widest fixed line (the
// column line, or a header) does not fit across it from kPrintLeft.
void FitLineWidth(QPagedPaintDevice* device, const ListingSource& source, const QFont& bold) {
  if (device->pageLayout().orientation() != QPageLayout::Portrait) return;
  QFontMetrics fm(bold, device);
  std::tm sample{};
  QString header = QString::fromStdString(PageHeaderLine(source.folder_name, sample, 99999));
  QString columns = QString::fromStdString(ListingHeader(source.settings));
  int width = std::max(fm.horizontalAdvance(header), fm.horizontalAdvance(columns));
  if (kPrintLeft + width > device->width()) device->setPageOrientation(QPageLayout::Landscape);
}

void DrawPage(QPainter* painter, const std::vector<PrintedLine>& lines, const PrintFonts& fonts,
              int ascent) {
  for (const PrintedLine& line : lines) {
    painter->setFont(line.bold ? fonts.bold : fonts.normal);
    painter->drawText(QPoint(kPrintLeft, line.y + ascent), QString::fromStdString(line.text));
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
  FitLineWidth(device, source, fonts.bold);
  std::optional<ListingPrintout> printout;
  Status s = ListingPrintout::Make(*source.docs, source.settings, source.folder_name,
                                   fonts.line_height, device->height(), &printout);
  if (!s.ok()) return s;
  printout->set_shown(source.shown);

  QPainter painter;
  if (!painter.begin(device)) return Status::IOError(EscapeFailedText("STARTDOC", -1));
  int ascent = QFontMetrics(fonts.bold, device).ascent();
  for (int page = 1; page <= printout->page_count(); ++page) {
    if (page > 1 && !device->newPage()) break;  // a failed page ends the job
    if (hooks.page_started) hooks.page_started(page);
    std::tm now = hooks.clock ? hooks.clock() : LocalTimeNow();
    DrawPage(&painter, printout->Page(page, now), fonts, ascent);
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
