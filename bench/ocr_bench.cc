// Text recognition measured, not tested: pages rendered from known text (a
// letter in DejaVu Sans 11 pt, English and German) at an office scanner's
// 300 dpi and at both fax resolutions (fine 204 × 196 and standard
// 204 × 98, Group 4), recognised by the sandboxed reader helper; the
// table gives each one's word recall (the share of the letter's words
// found in the text, each as often as it stands there). Then the time for
// 100 pages, read by that many helpers side by side, against the
// `tesseract` command run on the same pages by xargs on the same number of
// processes (same languages, LSTM engine, automatic page layout; its own
// OpenMP threads off like the helper's).
//
// usage: ocr_bench [--pages N] [--jobs N] [--rounds N]   (run it under
// taskset to pin both to the same cores; --jobs defaults to the cores it
// may use; the best of 3 rounds unless given)
#include <leptonica/allheaders.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "reader/kinds.h"
#include "reader/reader_client.h"
#include "reader/recognition.h"

namespace {

using namespace orv;

const char* const kEnglish[] = {
    "Dear Mrs Thompson,",
    "Thank you for your letter of 14 March and for the samples of the oak flooring you sent "
    "to our office in Bristol. We have looked at them closely and we would like to order the "
    "light variety for the ground floor of the new library building.",
    "The architect has measured the rooms again and we now need about four hundred square "
    "metres, which is slightly more than we expected in January. Could you please confirm the "
    "price per square metre and tell us when the first delivery could reach the site?",
    "Our builders will be ready to start laying the floor in the second week of May. If the "
    "boards arrive earlier, they can be stored in the dry warehouse next to the car park.",
    "Please send the invoice to our accounts department and quote the order number on every "
    "page. We look forward to working with you again.",
    "Yours sincerely,",
    "Robert Miller, Project Manager",
};

const char* const kGerman[] = {
    "Sehr geehrte Frau Schäfer,",
    "vielen Dank für Ihr Schreiben vom 14. März und für die Muster des Eichenparketts, die Sie "
    "an unser Büro in Düsseldorf geschickt haben. Wir haben sie sorgfältig geprüft und möchten "
    "die helle Sorte für das Erdgeschoss der neuen Bibliothek bestellen.",
    "Der Architekt hat die Räume noch einmal vermessen, und wir benötigen jetzt ungefähr "
    "vierhundert Quadratmeter, also etwas mehr, als wir im Januar erwartet hatten. Könnten Sie "
    "uns bitte den Preis pro Quadratmeter bestätigen und mitteilen, wann die erste Lieferung "
    "die Baustelle erreichen kann?",
    "Unsere Handwerker beginnen in der zweiten Maiwoche mit dem Verlegen des Bodens. Falls die "
    "Dielen früher eintreffen, können sie in der trockenen Halle neben dem Parkplatz gelagert "
    "werden.",
    "Bitte senden Sie die Rechnung an unsere Buchhaltung und geben Sie auf jeder Seite die "
    "Bestellnummer an. Wir freuen uns auf die weitere Zusammenarbeit.",
    "Mit freundlichen Grüßen",
    "Jürgen Weiß, Projektleiter",
};

// An A4 page at xdpi × ydpi with the paragraphs in DejaVu Sans 11 pt.
QImage Page(const std::vector<QString>& paragraphs, int xdpi, int ydpi) {
  QImage page(static_cast<int>(8.27 * xdpi), static_cast<int>(11.69 * xdpi),
              QImage::Format_Grayscale8);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    QFont font("DejaVu Sans");
    font.setPixelSize(static_cast<int>(11.0 * xdpi / 72.0 + 0.5));
    p.setFont(font);
    QRect area(xdpi, xdpi, page.width() - 2 * xdpi, page.height() - 2 * xdpi);
    for (const QString& paragraph : paragraphs) {
      QRect used = p.boundingRect(area, Qt::TextWordWrap, paragraph);
      p.drawText(area, Qt::TextWordWrap, paragraph);
      area.setTop(used.bottom() + static_cast<int>(11.0 * xdpi / 72.0));
    }
  }
  if (ydpi != xdpi)
    page = page.scaled(page.width(), page.height() * ydpi / xdpi, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
  return page;
}

std::string Png(const QImage& image, int dpi) {
  QImage copy = image;
  copy.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
  copy.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  copy.save(&buffer, "PNG");
  return buffer.data().toStdString();
}

std::string Group4(const QImage& image, int xdpi, int ydpi) {
  Pix* grey = pixCreate(image.width(), image.height(), 8);
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    l_uint32* line = pixGetData(grey) + static_cast<std::size_t>(y) * pixGetWpl(grey);
    for (int x = 0; x < image.width(); ++x) SET_DATA_BYTE(line, x, row[x]);
  }
  Pix* bits = pixThresholdToBinary(grey, 160);
  pixSetResolution(bits, xdpi, ydpi);
  l_uint8* data = nullptr;
  size_t size = 0;
  pixWriteMemTiff(&data, &size, bits, IFF_TIFF_G4);
  std::string out(reinterpret_cast<char*>(data), size);
  lept_free(data);
  pixDestroy(&grey);
  pixDestroy(&bits);
  return out;
}

// The words of a text, lower-cased, without the punctuation around them.
std::map<QString, int> Words(const QString& text) {
  std::map<QString, int> words;
  for (QString w : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
    while (!w.isEmpty() && !w.front().isLetterOrNumber()) w.remove(0, 1);
    while (!w.isEmpty() && !w.back().isLetterOrNumber()) w.chop(1);
    if (!w.isEmpty()) ++words[w.toLower()];
  }
  return words;
}

double Recall(const QString& truth, const std::string& recognised) {
  std::map<QString, int> want = Words(truth), got = Words(QString::fromStdString(recognised));
  int total = 0, found = 0;
  for (auto& [word, n] : want) {
    total += n;
    auto it = got.find(word);
    found += std::min(n, it == got.end() ? 0 : it->second);
  }
  return total ? 100.0 * found / total : 0;
}

int Cores() {
  cpu_set_t set;
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// `text` padded with blanks to `width` characters (not bytes).
std::string Pad(const char* text, int width) {
  std::string out = text;
  out.append(static_cast<std::size_t>(std::max(0, width - static_cast<int>(QString::fromUtf8(text).size()))), ' ');
  return out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 100, jobs = Cores(), rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--pages") pages = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--jobs") jobs = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  QGuiApplication app(argc, argv);
  // A cache of its own, emptied: every page is recognised here and now.
  namespace fs = std::filesystem;
  const fs::path work = fs::temp_directory_path() / ("ocr_bench." + std::to_string(::getpid()));
  fs::create_directories(work);
  ::setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);

  struct Letter {
    const char* name;
    const char* languages;
    std::vector<QString> paragraphs;
  } letters[] = {{"English", "eng", {}}, {"German", "deu+eng", {}}};
  for (const char* p : kEnglish) letters[0].paragraphs.push_back(QString::fromUtf8(p));
  for (const char* p : kGerman) letters[1].paragraphs.push_back(QString::fromUtf8(p));

  std::printf("Word recall (%%), letter in DejaVu Sans 11 pt\n\n");
  std::printf("| page                       | English | German |\n");
  std::printf("|----------------------------|---------|--------|\n");
  struct Form {
    const char* name;
    int xdpi, ydpi;
    bool fax;
  } forms[] = {{"300 dpi grey (PNG)", 300, 300, false},
               {"fax fine 204×196 (G4)", 204, 196, true},
               {"fax standard 204×98 (G4)", 204, 98, true}};
  ReaderClient reader;
  for (const Form& f : forms) {
    double recall[2];
    for (int l = 0; l < 2; ++l) {
      SetRecognitionLanguages(letters[l].languages);
      QImage page = Page(letters[l].paragraphs, f.xdpi, f.ydpi);
      std::string bytes = f.fax ? Group4(page, f.xdpi, f.ydpi) : Png(page, f.xdpi);
      ForeignDocument doc;
      Status s = reader.Read(Kind::kImage, bytes, &doc);
      if (!s.ok()) std::fprintf(stderr, "%s: %s\n", f.name, s.message().c_str());
      recall[l] = Recall(QStringList(letters[l].paragraphs.begin(), letters[l].paragraphs.end()).join("\n"), doc.text);
    }
    std::printf("| %s | %7.1f | %6.1f |\n", Pad(f.name, 26).c_str(), recall[0], recall[1]);
  }

  // Speed: `pages` distinct pages of the English letter at 300 dpi.
  SetRecognitionLanguages("eng");
  std::vector<std::string> bytes;
  std::vector<fs::path> files;
  for (int i = 0; i < pages; ++i) {
    std::vector<QString> paragraphs = letters[0].paragraphs;
    paragraphs.insert(paragraphs.begin(), QString("Page %1 of the order").arg(i + 1));
    bytes.push_back(Png(Page(paragraphs, 300, 300), 300));
    files.push_back(work / ("page" + std::to_string(i) + ".png"));
    std::ofstream(files.back(), std::ios::binary) << bytes.back();
  }
  std::vector<ReadRequest> requests;
  for (const std::string& b : bytes) requests.push_back({Kind::kImage, b});
  const std::string list = (work / "pages.txt").string();
  {
    std::ofstream out(list);
    for (const fs::path& f : files) out << f.string() << '\n';
  }
  const std::string command = "cd " + work.string() + " && OMP_THREAD_LIMIT=1 xargs -P " +
                              std::to_string(jobs) + " -I{} tesseract {} {}.out --oem 1 --psm 3 -l eng " +
                              "< " + list + " > /dev/null 2>&1";
  // The two take turns, `rounds` times, and the fastest round of each
  // counts: the machine's other work weighs on both alike.
  double ours = 1e9, theirs = 1e9;
  int failed = 0, rc = 0;
  for (int round = 0; round < rounds; ++round) {
    fs::remove_all(work / "cache");
    auto start = std::chrono::steady_clock::now();
    ReaderPool pool(jobs);
    std::vector<ReadResult> results = pool.ReadAll(requests);
    ours = std::min(ours, Seconds(start));
    for (const ReadResult& r : results) failed += !r.status.ok();
    start = std::chrono::steady_clock::now();
    rc |= std::system(command.c_str());
    theirs = std::min(theirs, Seconds(start));
  }

  std::printf("\nSpeed: %d pages, 300 dpi, English, %d at once on %d cores, best of %d rounds\n\n",
              pages, jobs, Cores(), rounds);
  std::printf("| program                          | seconds | pages/s | ratio |\n");
  std::printf("|----------------------------------|---------|---------|-------|\n");
  const std::string helpers = "orv-reader (" + std::to_string(jobs) + " helpers)";
  const std::string command_name = "tesseract command (xargs -P " + std::to_string(jobs) + ")";
  std::printf("| %s | %7.2f | %7.2f | %5.2f |\n", Pad(helpers.c_str(), 32).c_str(), ours,
              pages / ours, ours / theirs);
  std::printf("| %s | %7.2f | %7.2f | %5.2f |\n", Pad(command_name.c_str(), 32).c_str(), theirs,
              pages / theirs, 1.0);
  if (failed || rc != 0) std::printf("\n(%d pages failed here, the command's status %d)\n", failed, rc);
  fs::remove_all(work);
  return 0;
}
