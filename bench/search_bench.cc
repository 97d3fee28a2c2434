// Find over the stored text of a large folder (256 MiB of letters unless
// ORV_SEARCH_BENCH_MIB says otherwise), beside `rg -F -i -c TEXT` over the
// same documents as plain files. The search text occurs nowhere, so both
// read every byte; both read from the page cache. The corpus is made in
// $TMPDIR/orv_search_bench and kept for the next run.
//
//   BM_FindBesideRipgrep   each iteration times Find, then rg, in turns;
//                          counters find_s, rg_s and ratio (find / rg)
//   BM_FindText/T/N        Find alone with T threads (0: as Find picks),
//                          search text N (0: ASCII, 1: with a letter
//                          outside ASCII, which both fold as Unicode does;
//                          2 and 3 the same, of common letters only)
//   BM_Ripgrep/J/N         rg alone with J threads (0: as rg picks)
#include <benchmark/benchmark.h>
#include <sys/stat.h>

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
#include "retrieval/search.h"
#include "store/folder.h"

namespace {

// The third is made of the corpus's own syllables: no block can be passed
// over for want of its rare letter, so every byte is decoded and compared.
constexpr const char* kAbsentTexts[] = {"Quixotic Zebra",
                                        "Quixotic Z\xC3\xA9"
                                        "bra",
                                        "Tionment Alberch", "Tionment Alb\xC3\xA9rch"};
constexpr const char* kAbsentText = kAbsentTexts[0];
constexpr std::size_t kDocumentBytes = 128 * 1024;

struct Setup {
  std::string dir;
  std::string docs;  // the documents as files, for rg
  std::unique_ptr<orv::Folder> folder;
  std::uint64_t bytes = 0;
};

std::uint64_t CorpusBytes() {
  const char* mib = std::getenv("ORV_SEARCH_BENCH_MIB");
  return (mib ? std::strtoull(mib, nullptr, 10) : 256) << 20;
}

// Letter-like text: words of a made-up vocabulary in sentences, CR LF line
// ends, some lines indented by a tab and some with a tab inside.
std::string Letter(std::mt19937& rng, const std::vector<std::string>& words) {
  std::string text;
  while (text.size() < kDocumentBytes) {
    if (rng() % 20 == 0) text += '\t';
    for (unsigned n = 6 + rng() % 9, k = 0; k < n; ++k) {
      std::string word = words[rng() % words.size()];
      if (k == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      text += word;
      text += (k + 1 == n) ? "." : (rng() % 30 == 0 ? ":\t" : " ");
    }
    text += "\r\n";
  }
  return text;
}

Setup& GetSetup() {
  static Setup setup = [] {
    Setup s;
    const char* tmp = std::getenv("TMPDIR");
    s.dir = std::string(tmp ? tmp : "/tmp") + "/orv_search_bench";
    s.docs = s.dir + "/docs";
    // A corpus of the same size from an earlier run is used again.
    const std::string stamp = s.dir + "/corpus-" + std::to_string(CorpusBytes());
    if (std::ifstream(stamp) && orv::Folder::Open(s.dir + "/F.ORV", &s.folder).ok()) {
      for (const orv::DOC& doc : s.folder->docs()) s.bytes += doc.ulByteCount;
      return s;
    }
    QProcess::execute("rm", {"-rf", QString::fromStdString(s.dir)});
    ::mkdir(s.dir.c_str(), 0700);
    ::mkdir(s.docs.c_str(), 0700);
    std::mt19937 rng(1992);
    std::vector<std::string> words = orv::bench::LetterWords(rng, 3);
    if (!orv::Folder::Create(s.dir + "/F.ORV", &s.folder).ok()) std::abort();
    for (int i = 0; s.bytes < CorpusBytes(); ++i) {
      orv::PendingDocument doc;
      doc.path = s.docs + "/L" + std::to_string(i) + ".TXT";
      std::string text = Letter(rng, words);
      std::ofstream(doc.path, std::ios::binary) << text;
      doc.to = "Harold Finch";
      doc.subject = "Letter " + std::to_string(i);
      doc.day = {1, 1, 92};
      if (!s.folder->AddDocument(doc).ok()) std::abort();
      s.bytes += text.size();
    }
    std::ofstream(stamp) << s.bytes << '\n';
    return s;
  }();
  return setup;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double TimeFind(benchmark::State& state, const Setup& s, unsigned threads,
                const char* text = kAbsentText) {
  auto start = std::chrono::steady_clock::now();
  std::size_t hits = 0;
  orv::Status st = orv::Find(*s.folder, {text, orv::settings::kSearchText, threads},
                             [&](std::size_t) { ++hits; });
  double t = Seconds(start);
  if (!st.ok() || hits != 0) state.SkipWithError("Find failed or found the absent text");
  return t;
}

double TimeRipgrep(benchmark::State& state, const Setup& s, int threads,
                   const char* text = kAbsentText) {
  static const QString rg = QStandardPaths::findExecutable("rg");
  if (rg.isEmpty()) {
    state.SkipWithError("rg is not installed (Debian package ripgrep)");
    return 0;
  }
  QStringList args{"-F", "-i", "-c", QString::fromUtf8(text), QString::fromStdString(s.docs)};
  if (threads > 0) args.prepend("-j" + QString::number(threads));
  auto start = std::chrono::steady_clock::now();
  int rc = QProcess::execute(rg, args);
  double t = Seconds(start);
  if (rc != 1) state.SkipWithError("rg failed or found the absent text");  // 1: no match
  return t;
}

void BM_FindBesideRipgrep(benchmark::State& state) {
  Setup& s = GetSetup();
  TimeFind(state, s, 0);  // both start from a warm page cache
  TimeRipgrep(state, s, 0);
  double find_total = 0, rg_total = 0;
  for (auto _ : state) {
    double find = TimeFind(state, s, 0);
    double rg = TimeRipgrep(state, s, 0);
    state.SetIterationTime(find);
    find_total += find;
    rg_total += rg;
  }
  state.counters["find_s"] = find_total / state.iterations();
  state.counters["rg_s"] = rg_total / state.iterations();
  state.counters["ratio"] = find_total / rg_total;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_FindBesideRipgrep)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_FindText(benchmark::State& state) {
  Setup& s = GetSetup();
  for (auto _ : state)
    state.SetIterationTime(
        TimeFind(state, s, static_cast<unsigned>(state.range(0)), kAbsentTexts[state.range(1)]));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_FindText)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Ripgrep(benchmark::State& state) {
  Setup& s = GetSetup();
  for (auto _ : state)
    state.SetIterationTime(
        TimeRipgrep(state, s, static_cast<int>(state.range(0)), kAbsentTexts[state.range(1)]));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_Ripgrep)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
