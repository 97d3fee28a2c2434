// Painting the main window's listing of 65,535 documents at the first page
// and at the last: the cost must not grow with the scroll offset. Sorting
// that listing by a text column, with the collation keys made afresh and
// with the keys kept from the sort before. The filter's answer to a
// keystroke, with the folded fields kept and made afresh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdlib>

#include "bench_folder.h"
#include "foundation/listing_order.h"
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
  filter.Match(docs, "");
  for (auto _ : state) benchmark::DoNotOptimize(filter.Match(docs, "finch 1995"));
}
void BM_FilterFirstKeystroke(benchmark::State& state) {
  const orv::DocList& docs = State().folder->docs();
  for (auto _ : state) {
    orv::ListingFilter filter;
    benchmark::DoNotOptimize(filter.Match(docs, "f"));
  }
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFirstKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
