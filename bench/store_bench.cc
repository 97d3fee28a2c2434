// Loading a folder of 65,535 documents, beside a plain read of the same
// index blocks' bytes (what any loader must at least do).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench_folder.h"
#include "foundation/listing_line.h"
#include "store/folder.h"
#include "base/unique_fd.h"

namespace {

// The static is initialised on the first call, so one run writes the folder once and the
// benchmarks here share it. Each calls this before its timed loop, which keeps the writing out of
// the figures.
const std::string& FolderPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp ? tmp : "/tmp") + "/orv_bench_65535.ORV";
    orv::bench::WriteFolder(p, 65535);
    return p;
  }();
  return path;
}

void BM_OpenFolder65535(benchmark::State& state) {
  const std::string& path = FolderPath();
  for (auto _ : state) {
    // Declared inside the loop, so each iteration opens from nothing and its time also includes
    // destroying the loaded folder.
    std::unique_ptr<orv::Folder> folder;
    orv::Status s = orv::Folder::Open(path, &folder);
    if (!s.ok() || folder->docs().size() != 65535) state.SkipWithError(s.message().c_str());
    benchmark::DoNotOptimize(folder->docs().data());
  }
}
BENCHMARK(BM_OpenFolder65535)->Unit(benchmark::kMillisecond);

void BM_ReadIndexBlocks65535(benchmark::State& state) {
  const std::string& path = FolderPath();
  std::vector<std::uint8_t> block(orv::kBlockSize);
  for (auto _ : state) {
    orv::UniqueFd file(::open(path.c_str(), O_RDONLY));
    const int fd = file.get();
    std::uint32_t pos = orv::kHeaderSize;
    std::size_t total = 0;
    // The index blocks form a chain: the first lies right behind the header, each starts with the
    // file position of the next, and position 0 ends it.
    while (pos != 0) {
      ssize_t n = ::pread(fd, block.data(), block.size(), pos);
      total += static_cast<std::size_t>(n);
      pos = orv::getl(block.data());
    }
    file.reset();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadIndexBlocks65535)->Unit(benchmark::kMillisecond);

// Formatting every listing line of the loaded folder, as orvtool list does.
void BM_FormatListing65535(benchmark::State& state) {
  // Loaded once ahead of the loop, so only the formatting is timed.
  std::unique_ptr<orv::Folder> folder;
  orv::Folder::Open(FolderPath(), &folder);
  std::vector<char> chunk(256 * 1024);
  for (auto _ : state) {
    char* p = chunk.data();
    for (const orv::DOC& doc : folder->docs()) {
      // Starts over at the front once the longest line plus its newline might not fit. Earlier
      // lines are overwritten, since nothing reads them back.
      if (static_cast<std::size_t>(chunk.data() + chunk.size() - p) < orv::kMaxListingLineBytes + 1)
        p = chunk.data();
      p = orv::WriteListingLine(doc, 0xFFFF, p);
      *p++ = '\n';
    }
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_FormatListing65535)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
