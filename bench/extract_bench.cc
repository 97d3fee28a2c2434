// Extracting a large stored document (1 GiB unless ORV_EXTRACT_BENCH_MIB
// says otherwise) beside `cp` + `sync` of the same bytes, in one run: each
// iteration times both, in turns, and reports both times and their ratio.
// Both end with the new file on disk, and both read from the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/extract_copy.h"
#include "store/folder.h"
#include "base/unique_fd.h"

namespace {

struct Setup {
  std::string dir;
  std::string source;  // the document as a plain file
  std::string output;
  std::unique_ptr<orv::Folder> folder;
};

std::uint64_t DocumentBytes() {
  const char* mib = std::getenv("ORV_EXTRACT_BENCH_MIB");
  return (mib ? std::strtoull(mib, nullptr, 10) : 1024) << 20;
}

// A source file of pseudo-random bytes, and a folder holding it.
Setup& GetSetup() {
  static Setup setup = [] {
    Setup s;
    const char* tmp = std::getenv("TMPDIR");
    s.dir = std::string(tmp ? tmp : "/tmp") + "/orv_extract_bench";
    ::mkdir(s.dir.c_str(), 0700);
    s.source = s.dir + "/LARGE.DAT";
    s.output = s.dir + "/OUT.DAT";
    ::unlink(s.source.c_str());
    ::unlink(s.output.c_str());
    ::unlink((s.dir + "/F.ORV").c_str());
    orv::UniqueFd file(::open(s.source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const int fd = file.get();
    std::vector<std::uint64_t> block((1 << 20) / 8);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t done = 0; done < DocumentBytes(); done += 1 << 20) {
      for (auto& w : block) w = (x ^= x << 13, x ^= x >> 7, x ^= x << 17);
      if (::write(fd, block.data(), 1 << 20) != 1 << 20) std::abort();
    }
    ::fsync(fd);  // so that its writeback does not run into the timed copies
    file.reset();
    orv::PendingDocument doc;
    doc.path = s.source;
    if (!orv::Folder::Create(s.dir + "/F.ORV", &s.folder).ok() || !s.folder->AddDocument(doc).ok())
      std::abort();
    return s;
  }();
  return setup;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ExtractBesideCpSync(benchmark::State& state) {
  Setup& s = GetSetup();
  const orv::DOC& doc = s.folder->docs().back();
  double extract_total = 0, cp_total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<orv::OutputFile> out;
    orv::Status st = orv::OutputFile::Create(s.output, &out);
    if (st.ok()) st = orv::WriteStoredDocument(*s.folder, doc, out.get());
    double extract = Seconds(start);
    if (!st.ok()) state.SkipWithError(st.message().c_str());
    out.reset();
    ::unlink(s.output.c_str());

    start = std::chrono::steady_clock::now();
    int rc = QProcess::execute(
        "cp", {QString::fromStdString(s.source), QString::fromStdString(s.output)});
    if (rc == 0) rc = QProcess::execute("sync", {QString::fromStdString(s.output)});
    double cp = Seconds(start);
    if (rc != 0) state.SkipWithError("cp or sync failed");
    ::unlink(s.output.c_str());

    state.SetIterationTime(extract);
    extract_total += extract;
    cp_total += cp;
  }
  state.counters["extract_s"] = extract_total / state.iterations();
  state.counters["cp_sync_s"] = cp_total / state.iterations();
  state.counters["ratio"] = extract_total / cp_total;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.ulByteCount));
}
BENCHMARK(BM_ExtractBesideCpSync)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
