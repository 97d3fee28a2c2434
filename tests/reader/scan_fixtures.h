// Scans and faxes made by the tests: lines of text drawn with QPainter in
// DejaVu Sans 11 pt onto a white page at a given resolution, kept as a
// PNG, a fax TIFF (Group 3 or 4, through Leptonica's libtiff), or inside
// a PDF whose page is only that image; and hand-made TIFF headers for the
// hostile cases (a page far too large, ten thousand pages).
#pragma once

#include <leptonica/allheaders.h>

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

inline void NeedGui() {
  static int argc = 1;
  static char name[] = "scan_test";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

// A grey page of `width_inches` × `height_inches` at xdpi × ydpi with the
// lines drawn from the top left, 11 pt type.
inline QImage DrawPage(const std::vector<std::string>& lines, int xdpi, int ydpi,
                       double width_inches = 8.27, double height_inches = 4) {
  NeedGui();
  // Drawn at xdpi in both directions, then pressed to ydpi: a fax's pixels
  // are taller than wide.
  QImage page(static_cast<int>(width_inches * xdpi), static_cast<int>(height_inches * xdpi),
              QImage::Format_Grayscale8);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    QFont font("DejaVu Sans");
    font.setPixelSize(static_cast<int>(11.0 * xdpi / 72.0 + 0.5));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int margin = xdpi, step = static_cast<int>(11.0 * 1.5 * xdpi / 72.0);
    int y = margin / 2 + step;
    for (const std::string& line : lines) {
      painter.drawText(margin, y, QString::fromStdString(line));
      y += step;
    }
  }
  if (ydpi != xdpi)
    page = page.scaled(page.width(), page.height() * ydpi / xdpi, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
  page.setDotsPerMeterX(static_cast<int>(xdpi / 0.0254 + 0.5));
  page.setDotsPerMeterY(static_cast<int>(ydpi / 0.0254 + 0.5));
  return page;
}

// The page as a PNG, or with `format` "JPG" a photographed letter's JPEG.
inline std::string PngOf(const QImage& image, const char* format = "PNG") {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return buffer.data().toStdString();
}

// The page as Leptonica's image of one bit a pixel, with its resolution.
inline Pix* BitonalPix(const QImage& image, int xdpi, int ydpi) {
  Pix* grey = pixCreate(image.width(), image.height(), 8);
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    l_uint32* line = pixGetData(grey) + static_cast<std::size_t>(y) * pixGetWpl(grey);
    for (int x = 0; x < image.width(); ++x) SET_DATA_BYTE(line, x, row[x]);
  }
  Pix* bits = pixThresholdToBinary(grey, 160);
  pixDestroy(&grey);
  pixSetResolution(bits, xdpi, ydpi);
  return bits;
}

inline std::string Bytes(l_uint8* data, std::size_t size) {
  std::string out(reinterpret_cast<const char*>(data), size);
  lept_free(data);
  return out;
}

// A fax: the pages at xdpi × ydpi, one bit a pixel, CCITT Group 4 (or
// Group 3 with `group3`).
inline std::string FaxTiff(const std::vector<std::vector<std::string>>& pages, int xdpi, int ydpi,
                           bool group3 = false) {
  Pixa* pixa = pixaCreate(0);
  for (const auto& lines : pages)
    pixaAddPix(pixa, BitonalPix(DrawPage(lines, xdpi, ydpi), xdpi, ydpi), L_INSERT);
  l_uint8* data = nullptr;
  size_t size = 0;
  if (group3 && pages.size() == 1) {
    Pix* page = pixaGetPix(pixa, 0, L_CLONE);
    pixWriteMemTiff(&data, &size, page, IFF_TIFF_G3);
    pixDestroy(&page);
  } else {
    pixaWriteMemMultipageTiff(&data, &size, pixa);
  }
  pixaDestroy(&pixa);
  return Bytes(data, size);
}

// A PDF of one A4 page that holds only the image: no text of its own.
inline std::string ImageOnlyPdf(const QImage& image) {
  NeedGui();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  QPainter painter(&writer);
  painter.drawImage(QRect(0, 0, image.width() * 300 / (image.dotsPerMeterX() * 254 / 10000),
                          image.height() * 300 / (image.dotsPerMeterY() * 254 / 10000)),
                    image);
  painter.end();
  return buffer.data().toStdString();
}

// A little-endian TIFF of `pages` directories, each declaring a page of
// width × height pixels, one bit a pixel, uncompressed, all sharing one
// strip of `strip` bytes (which may be far less than they declare).
inline std::string HandMadeTiff(std::uint32_t width, std::uint32_t height, int pages,
                                std::size_t strip = 16) {
  auto put16 = [](std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
  };
  auto put32 = [&](std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint16_t>(v >> 16));
  };
  std::string tiff("II*\0", 4);
  put32(tiff, 8 + static_cast<std::uint32_t>(strip));  // the first directory
  tiff.append(strip, '\0');                              // white: 0 is white below
  const std::uint16_t kEntries = 8;
  const std::uint32_t directory_size = 2 + kEntries * 12 + 4;
  for (int p = 0; p < pages; ++p) {
    std::uint32_t here = static_cast<std::uint32_t>(tiff.size());
    put16(tiff, kEntries);
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
      put16(tiff, tag);
      put16(tiff, type);
      put32(tiff, 1);
      if (type == 3) {
        put16(tiff, static_cast<std::uint16_t>(value));
        put16(tiff, 0);
      } else {
        put32(tiff, value);
      }
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 1);   // bits per sample
    entry(259, 3, 1);   // no compression
    entry(262, 3, 0);   // 0 is white
    entry(273, 4, 8);   // the strip's offset
    entry(278, 4, height);
    entry(279, 4, static_cast<std::uint32_t>(strip));
    put32(tiff, p + 1 < pages ? here + directory_size : 0);
  }
  return tiff;
}

}  // namespace orv::test
