// Painting the main window's listing of 65,535 documents at the first page
// and at the last: the cost must not grow with the scroll offset. Sorting
// that listing by a text column, with the collation keys made afresh and
// with the keys kept from the sort before. The filter's answer to a
// keystroke, with the folded fields kept and made afresh (no index), and
// as a query of a 10,000-document folder's index.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdlib>
#include <memory>

#include "bench_folder.h"
#include "foundation/listing_order.h"
#include "index/folder_index.h"
#include "index/folder_source.h"
#include "shell/app_state.h"
#include "shell/listing_filter.h"
#include "shell/listing_view.h"
#include "store/folder.h"

namespace {

orv::AppState& State() {
  static orv::AppState* state = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/orv_listing_bench.ORV";
    orv::bench::WriteFolder(path, 65535);
    auto* s = new orv::AppState(orv::ProfileStore(path + ".ini"));
    orv::Folder::Open(path, &s->folder);
    return s;
  }();
  return *state;
}

void Paint(benchmark::State& state, bool last_page) {
  orv::AppState& app = State();
  orv::ui::ListingView view(&app);
  view.resize(1000, 800);
  view.show();
  app.listing.iLineOffset = 0;
  view.Refresh();
  view.viewport()->grab();  // lays out: iWindowLines is known from here on
  if (last_page) app.listing.iLineOffset = app.iLinesDOC() - app.listing.iWindowLines;
  view.Refresh();
  for (auto _ : state) benchmark::DoNotOptimize(view.viewport()->grab());
}

void BM_PaintFirstPage(benchmark::State& state) { Paint(state, false); }
void BM_PaintLastPage(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_PaintFirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintLastPage)->Unit(benchmark::kMicrosecond);

void BM_SortBySubjectFirstTime(benchmark::State& state) {
  const orv::DocList& docs = State().folder->docs();
  for (auto _ : state) {
    orv::ListingSorter sorter;
    benchmark::DoNotOptimize(sorter.Sorted(docs, {orv::SortColumn::kSubject, false}));
  }
}
void BM_SortBySubjectAgain(benchmark::State& state) {
  const orv::DocList& docs = State().folder->docs();
  orv::ListingSorter sorter;
  sorter.Sorted(docs, {orv::SortColumn::kSubject, false});
  for (auto _ : state)
    benchmark::DoNotOptimize(sorter.Sorted(docs, {orv::SortColumn::kSubject, true}));
}
void BM_SortByDate(benchmark::State& state) {
  const orv::DocList& docs = State().folder->docs();
  orv::ListingSorter sorter;
  for (auto _ : state) benchmark::DoNotOptimize(sorter.Sorted(docs, {orv::SortColumn::kDate}));
}
BENCHMARK(BM_SortBySubjectFirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySubjectAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDate)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State& state) {
  const orv::DocList& docs = State().folder->docs();
  orv::ListingFilter filter;
  filter.Match(docs, "", nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(filter.Match(docs, "finch 1995", nullptr));
}
void BM_FilterFirstKeystroke(benchmark::State& state) {
  const orv::DocList& docs = State().folder->docs();
  for (auto _ : state) {
    orv::ListingFilter filter;
    benchmark::DoNotOptimize(filter.Match(docs, "f", nullptr));
  }
}

// A folder of 10,000 documents and its index, in the cache under TMPDIR.
struct Indexed {
  std::unique_ptr<orv::index::FolderSource> source;
  std::unique_ptr<orv::index::FolderIndex> index;
};
Indexed& TenThousand() {
  static Indexed* indexed = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp ? tmp : "/tmp");
    const std::string path = dir + "/orv_filter_bench.ORV";
    ::setenv("XDG_CACHE_HOME", (dir + "/orv_filter_bench_cache").c_str(), 1);
    orv::bench::WriteFolder(path, 10000);
    auto* s = new Indexed;
    orv::index::UpdateReport report;
    if (!orv::index::FolderSource::Open(path, &s->source).ok() ||
        !orv::index::FolderIndex::Open(s->source->key(), &s->index).ok() ||
        !s->index->Update(s->source->docs(), s->source->reader(), {}, &report).ok())
      std::abort();
    return s;
  }();
  return *indexed;
}

void BM_FilterQueryKeystroke(benchmark::State& state) {
  Indexed& s = TenThousand();
  orv::ListingFilter filter;
  const char* text = state.range(0) == 0 ? "finch" : "from:finch -oduya date:1995..2000";
  for (auto _ : state)
    benchmark::DoNotOptimize(filter.Match(s.source->docs(), text, s.index.get()));
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterQueryKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
