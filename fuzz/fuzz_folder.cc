// The folder loader and the checker on any file: opening either refuses
// it with a message or loads a list whose every document lies inside the
// file; the checker finds damage exactly when opening refuses.
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "store/check.h"
#include "store/folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  fuzz::MemoryFile file(data, size);
  std::unique_ptr<Folder> folder;
  Status opened = Folder::Open(file.path(), &folder);
  if (opened.ok()) {
    for (const DOC& doc : folder->docs()) {
      std::uint64_t end =
          std::uint64_t{doc.lpPointer} + ((doc.wDocStatus & kStatusExternal) ? 1 : doc.ulByteCount);
      if (doc.lpPointer < kHeaderSize || end > folder->file_size()) std::abort();
    }
    folder.reset();
  } else if (opened.message().empty()) {
    std::abort();
  }
  std::vector<CheckFinding> findings;
  if (!CheckFolder(file.path(), &findings).ok()) std::abort();
  bool damage = false;
  for (const CheckFinding& f : findings) damage = damage || f.damage;
  // A folder in use cannot happen here: the loader's lock went with it.
  if (damage == opened.ok()) std::abort();
  return 0;
}
