// The folder loader and the checker on any file: opening either refuses
// it with a message or loads a list whose every document lies inside the
// file; the checker finds damage exactly when opening refuses or the
// folder hides documents behind a free entry. A folder
// that opens also gives its digest, and names to export every document
// under: each a single safe path component, no two alike for two IDs.
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/fuzz_file.h"
#include "retrieval/export_names.h"
#include "retrieval/folder_digest.h"
#include "store/check.h"
#include "store/folder.h"
#include "base/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  fuzz::MemoryFile file(data, size);
  std::unique_ptr<Folder> folder;
  Status opened = Folder::Open(file.path(), &folder);
  bool hides = false;  // damage that Open lists around, and refuses to write to
  if (opened.ok()) {
    hides = folder->hides_documents();
    for (const DOC& doc : folder->docs()) {
      std::uint64_t end =
          std::uint64_t{doc.lpPointer} + ((doc.wDocStatus & kStatusExternal) ? 1 : doc.ulByteCount);
      if (doc.lpPointer < kHeaderSize || end > folder->file_size()) std::abort();
    }
    FolderDigest digest;
    if (!DigestFolder(*folder, folder->docs().size(), &digest).ok()) std::abort();
    if (digest.count != folder->docs().size()) std::abort();
    std::set<std::string> names;
    std::set<std::uint16_t> ids;
    for (const DOC& doc : folder->docs()) {
      std::string name = ExportFileName(doc);
      if (name.empty() || name.size() > kMaxExportName || name[0] == '.' || !IsValidUtf8(name))
        std::abort();
      for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\') std::abort();
      // Documents of one ID (only a damaged folder has them) are told apart by the export.
      if (ids.insert(doc.iUDI).second && !names.insert(name).second) std::abort();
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
  if (damage != (!opened.ok() || hides)) std::abort();
  return 0;
}
