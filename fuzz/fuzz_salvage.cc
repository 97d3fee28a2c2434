// Salvage on any bytes: it never fails on the damaged file's account once
// the header is there, and the folder it writes opens, sound, with one
// document for each one reported saved, in order.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "store/check.h"
#include "store/folder.h"
#include "store/salvage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  static const std::string dir = [] {
    // In memory where the system has it: the new folder is synced.
    char shm[] = "/dev/shm/orv-salvage-XXXXXX", tmp[] = "/tmp/orv-salvage-XXXXXX";
    if (::mkdtemp(shm)) return std::string(shm);
    return std::string(::mkdtemp(tmp) ? tmp : "/tmp");
  }();
  const std::string saved = dir + "/SAVED.ORV";
  ::unlink(saved.c_str());
  fuzz::MemoryFile file(data, size);
  std::vector<SalvagedDocument> documents;
  Status s = Salvage(file.path(), saved, &documents);
  if (!s.ok()) {
    if (size >= kHeaderSize || s.message().empty()) std::abort();
    return 0;
  }
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(saved, &folder).ok()) std::abort();
  std::size_t n = 0;
  for (const SalvagedDocument& d : documents) {
    if (d.new_id == 0) continue;
    if (n >= folder->docs().size() || folder->docs()[n].iUDI != d.new_id) std::abort();
    ++n;
  }
  if (n != folder->docs().size()) std::abort();
  folder.reset();
  std::vector<CheckFinding> findings;
  CheckFolder(saved, &findings);
  for (const CheckFinding& f : findings)
    if (f.damage) std::abort();
  ::unlink(saved.c_str());
  return 0;
}
