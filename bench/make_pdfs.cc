// make_pdfs DIR COUNT: COUNT PDF letters of five pages each, written with
// Qt's PDF writer into DIR as P00000.PDF, ..., for bench/compare.
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <random>
#include <string>

#include "bench_words.h"

// One generator with a fixed seed supplies first the vocabulary and then each line's words in
// turn, so any extra draw changes all the text after it.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pdfs DIR COUNT\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees only the program name, so DIR and COUNT are never parsed as its options; it keeps a
  // reference, so the variable must outlive app.
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  std::mt19937 rng(7);
  std::vector<std::string> words = orv::bench::LetterWords(rng, 3);
  int count = std::stoi(argv[2]);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/P%05d.PDF", i);
    QPdfWriter writer(QString::fromLocal8Bit(argv[1]) + name);
    writer.setTitle(QStringLiteral("Statement %1").arg(i));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Declared after the writer so that it is destroyed first, which ends the PDF while its device
    // still exists.
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 10));
    for (int page = 0; page < 5; ++page) {
      // Painting begins on a first page already there.
      if (page > 0) writer.newPage();
      for (int line = 0; line < 45; ++line) {
        std::string text;
        while (text.size() < 80) text += words[rng() % words.size()] + " ";
        // Baselines run from 300 to 300 + 44 * 280 = 12620 device units.
        painter.drawText(300, 300 + line * 280, QString::fromStdString(text));
      }
    }
  }
  return 0;
}
