// Queries on a folder of 10,000 letters with its index built: the time to
// answer one (parsing and running it on the index, as orvtool query does
// once the folder's list is read), for a few kinds of query. The folder
// and its index are made in $TMPDIR/orv_index_bench and kept for the next
// run; the index goes to a cache directory there.
//
//   BM_Query/N        query N of kQueries
//   BM_QueryPlain/N   the same as one SQL statement (the plain answer)
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_words.h"
#include "index/folder_index.h"
#include "index/folder_source.h"
#include "index/query.h"
#include "index/query_run.h"
#include "store/folder.h"

namespace {

constexpr int kDocuments = 10000;
const char* const kQueries[] = {
    "invoice",                          // a common word
    "from:anna rent",                   // a field and a word
    "\"the invoice is enclosed\"",      // a phrase
    "kalo* date:2026-03",               // a prefix and a month
    "rent OR lease -draft",             // either, without
    "subject:letter date:..1999-12-31"  // a field before a date
};

struct Setup {
  std::unique_ptr<orv::index::FolderSource> source;
  std::unique_ptr<orv::index::FolderIndex> index;
};

std::string Letter(std::mt19937& rng, const std::vector<std::string>& words) {
  std::string text;
  while (text.size() < 4000) {
    for (unsigned n = 6 + rng() % 9, k = 0; k < n; ++k) text += words[rng() % words.size()] + " ";
    text += rng() % 5 == 0 ? "The invoice is enclosed.\n" : ".\n";
    if (rng() % 40 == 0) text += "About the rent, and the lease.\n";
  }
  return text;
}

Setup& GetSetup() {
  static Setup setup = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp ? tmp : "/tmp") + "/orv_index_bench";
    const std::string path = dir + "/F.ORV";
    ::setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    Setup s;
    if (!orv::index::FolderSource::Open(path, &s.source).ok()) {
      ::mkdir(dir.c_str(), 0700);
      std::mt19937 rng(2026);
      std::vector<std::string> words = orv::bench::LetterWords(rng, 3);
      const char* names[] = {"Anna Berg", "Jo Smith", "Luc Martin", "Ines Moreau"};
      std::vector<orv::PendingDocument> batch;
      for (int i = 0; i < kDocuments; ++i) {
        orv::PendingDocument doc;
        doc.path = dir + "/L" + std::to_string(i) + ".TXT";
        std::ofstream(doc.path, std::ios::binary) << Letter(rng, words);
        doc.to = names[i % 4];
        doc.from = names[(i + 1) % 4];
        doc.subject = "Letter " + std::to_string(i);
        doc.day = {static_cast<std::int16_t>(1 + i % 28), static_cast<std::int16_t>(1 + i % 12),
                   static_cast<std::int16_t>(95 + i % 32)};
        batch.push_back(doc);
      }
      std::unique_ptr<orv::Folder> folder;
      std::vector<orv::Status> results;
      if (!orv::Folder::Create(path, &folder).ok() || !folder->AddDocuments(batch, &results).ok())
        std::abort();
      folder.reset();
      for (const auto& d : batch) std::remove(d.path.c_str());
      if (!orv::index::FolderSource::Open(path, &s.source).ok()) std::abort();
    }
    orv::index::UpdateReport report;
    if (!orv::index::FolderIndex::Open(s.source->key(), &s.index).ok() ||
        !s.index->Update(s.source->docs(), s.source->reader(), {}, &report).ok())
      std::abort();
    return s;
  }();
  return setup;
}

template <auto Run>
void Query(benchmark::State& state) {
  Setup& s = GetSetup();
  const char* text = kQueries[state.range(0)];
  std::size_t hits = 0;
  for (auto _ : state) {
    orv::index::QueryNode query;
    std::vector<std::size_t> positions;
    if (!orv::index::ParseQuery(text, &query).ok() ||
        !Run(*s.index, query, s.source->docs().size(), false, &positions).ok())
      state.SkipWithError("the query failed");
    hits = positions.size();
  }
  state.SetLabel(std::string(text) + " (" + std::to_string(hits) + " hits)");
}
void BM_Query(benchmark::State& state) { Query<orv::index::RunQuery>(state); }
BENCHMARK(BM_Query)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
// The same queries as the one plain statement.
void BM_QueryPlain(benchmark::State& state) { Query<orv::index::RunQueryReference>(state); }
BENCHMARK(BM_QueryPlain)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
