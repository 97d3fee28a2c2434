// Breaking a 10 MiB letter into the viewer's lines, beside `fold -s -w 56`
// on the same text as a plain file. Both read from the page cache.
//
//   BM_ViewBesideFold      each iteration reads the document from the folder
//                          and breaks it with the list box font's measure,
//                          then runs fold, in turns; counters view_s,
//                          fold_s and ratio (view / fold)
//   BM_ViewFontMeasure     the viewer's side alone; BM_Fold fold's side alone
//   BM_ViewCountMeasure    the same breaking with one unit per character
//                          (orvtool view)
//   BM_OpenViewer          the whole VIEWBOX dialog opening on the document:
//                          reading, breaking and filling the list box
//
// The widgets run on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise; the font is the application's default, as in the viewer.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_words.h"
#include "foundation/settings.h"
#include "dialogs/view_dialog.h"
#include "retrieval/view_document.h"
#include "dialogs/view_measure.h"
#include "store/folder.h"

namespace {

constexpr std::size_t kTextBytes = 10u << 20;
constexpr int kLineCharacters = 56;

struct Setup {
  std::string dir;
  std::string text_path;  // the text as a plain file, for fold
  std::unique_ptr<orv::Folder> folder;
};

// Letter-like text: typed lines of up to about 70 characters ending in
// CR LF, blank lines between paragraphs, and word-processor paragraphs of
// several hundred characters ending in a CR only.
std::string Letter(std::mt19937& rng, const std::vector<std::string>& words) {
  std::string text;
  text.reserve(kTextBytes + 1024);
  while (text.size() < kTextBytes) {
    const bool long_paragraph = rng() % 4 == 0;
    const std::size_t line_length = long_paragraph ? 400 + rng() % 800 : 40 + rng() % 30;
    for (unsigned lines = long_paragraph ? 1 : 2 + rng() % 6; lines > 0; --lines) {
      std::size_t start = text.size();
      while (text.size() - start < line_length) {
        text += words[rng() % words.size()];
        text += rng() % 12 == 0 ? ", " : " ";
      }
      text.back() = '.';
      text += long_paragraph ? "\r" : "\r\n";
    }
    if (!long_paragraph) text += "\r\n";
  }
  return text;
}

Setup& GetSetup() {
  static Setup setup = [] {
    Setup s;
    const char* tmp = std::getenv("TMPDIR");
    s.dir = std::string(tmp ? tmp : "/tmp") + "/orv_view_bench";
    QProcess::execute("rm", {"-rf", QString::fromStdString(s.dir)});
    ::mkdir(s.dir.c_str(), 0700);
    std::mt19937 rng(1992);
    std::vector<std::string> words = orv::bench::LetterWords(rng, 4);
    s.text_path = s.dir + "/LETTER.TXT";
    std::ofstream(s.text_path, std::ios::binary) << Letter(rng, words);
    if (!orv::Folder::Create(s.dir + "/F.ORV", &s.folder).ok()) std::abort();
    orv::PendingDocument doc;
    doc.path = s.text_path;
    doc.day = {1, 1, 92};
    if (!s.folder->AddDocument(doc).ok()) std::abort();
    return s;
  }();
  return setup;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads and breaks the document with `measure` at the viewer's 56
// characters, in pixels of the list box font when `font` is set.
double TimeView(benchmark::State& state, const Setup& s, bool font) {
  auto start = std::chrono::steady_clock::now();
  orv::ui::FontLineMeasure metrics(orv::ui::ViewListFont(QApplication::font()));
  orv::LineMeasure measure = orv::CountCharacters;
  orv::ViewLimits limits{kLineCharacters, kLineCharacters};
  if (font) {
    measure = [&metrics](std::u32string_view line) { return metrics.Width(line); };
    limits.width = kLineCharacters * metrics.average_char_width();
  }
  orv::ViewLines lines;
  orv::Status st = orv::ViewDocumentLines(*s.folder, s.folder->docs()[0], limits, measure, &lines);
  double t = Seconds(start);
  if (!st.ok() || lines.size() < 100000)
    state.SkipWithError("the document did not break into lines");
  benchmark::DoNotOptimize(lines[lines.size() - 1].data());
  return t;
}

double TimeFold(benchmark::State& state, const Setup& s) {
  static const QString fold = QStandardPaths::findExecutable("fold");
  if (fold.isEmpty()) {
    state.SkipWithError("fold is not installed (Debian package coreutils)");
    return 0;
  }
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  auto start = std::chrono::steady_clock::now();
  p.start(fold,
          {"-s", "-w", QString::number(kLineCharacters), QString::fromStdString(s.text_path)});
  p.waitForFinished(-1);
  double t = Seconds(start);
  if (p.exitCode() != 0) state.SkipWithError("fold failed");
  return t;
}

void BM_ViewBesideFold(benchmark::State& state) {
  Setup& s = GetSetup();
  TimeView(state, s, true);  // both start from a warm page cache
  TimeFold(state, s);
  double view_total = 0, fold_total = 0;
  for (auto _ : state) {
    double view = TimeView(state, s, true);
    double fold = TimeFold(state, s);
    state.SetIterationTime(view);
    view_total += view;
    fold_total += fold;
  }
  state.counters["view_s"] = view_total / state.iterations();
  state.counters["fold_s"] = fold_total / state.iterations();
  state.counters["ratio"] = view_total / fold_total;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_ViewBesideFold)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The two sides of BM_ViewBesideFold alone, for bench/compare.
void BM_ViewFontMeasure(benchmark::State& state) {
  Setup& s = GetSetup();
  for (auto _ : state) TimeView(state, s, true);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_ViewFontMeasure);  // in ns, as bench/compare reads them

void BM_Fold(benchmark::State& state) {
  Setup& s = GetSetup();
  // fold's work is in a child process: only the real time counts here.
  for (auto _ : state) TimeFold(state, s);
}
BENCHMARK(BM_Fold);

void BM_ViewCountMeasure(benchmark::State& state) {
  Setup& s = GetSetup();
  for (auto _ : state) state.SetIterationTime(TimeView(state, s, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_ViewCountMeasure)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenViewer(benchmark::State& state) {
  Setup& s = GetSetup();
  for (auto _ : state) {
    orv::ui::View view(*s.folder, {0}, orv::settings::kAll);
    benchmark::DoNotOptimize(view.item());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_OpenViewer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
