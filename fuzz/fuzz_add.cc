// An addition to any folder file: when the folder opens and takes the
// document, every byte range that a listed document or a slot with an ID
// up to the header's last ID described before is unchanged after it, and
// the file is not shorter than their end (tests/support/kept_ranges.h).
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "store/folder.h"
#include "tests/support/kept_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  fuzz::MemoryFile file(data, size);
  static const std::uint8_t kLetter[] = "a letter of twenty-six bytes";
  fuzz::MemoryFile source(kLetter, sizeof kLetter - 1);
  const std::vector<test::KeptRange> kept = test::KeptRanges(file.path());
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(file.path(), &folder).ok()) return 0;
  const bool hides = folder->hides_documents();
  const bool added = folder->AddDocument({.path = source.path()}).ok();
  if (hides && added) std::abort();
  folder.reset();
  if (added && test::ChangedRange(file.path(), kept) != -1) std::abort();
  return 0;
}
