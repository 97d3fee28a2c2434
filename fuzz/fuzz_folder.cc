// The folder loader and the checker on any file: opening either refuses
// it with a message or loads a list whose every document lies inside the
// file; the checker finds damage exactly when opening refuses or the
// folder hides documents behind a free entry. A folder
// that opens also gives its digest, and names to export every document
// under: each a single safe path component, no two alike for two IDs. Each
// loaded record is the plain reading of its entry's bytes.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "fuzz/fuzz_file.h"
#include "retrieval/export_names.h"
#include "retrieval/folder_digest.h"
#include "store/check.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "base/text_codec.h"

namespace {
template <std::size_t N>
bool SameText(const orv::FixedText<N>& a, const orv::FixedText<N>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), N + 1) == 0;
}
bool SameRecord(const orv::DOC& a, const orv::DOC& b) {
  return a.iUDI == b.iUDI && a.lpUDI == b.lpUDI && a.lpPointer == b.lpPointer &&
         SameText(a.zsTo, b.zsTo) && SameText(a.zsFrom, b.zsFrom) &&
         SameText(a.zsSubject, b.zsSubject) && a.iYear == b.iYear && a.iMonth == b.iMonth &&
         a.iDay == b.iDay && SameText(a.cOldFileName, b.cOldFileName) &&
         a.ulByteCount == b.ulByteCount && a.wDocStatus == b.wDocStatus;
}
}  // namespace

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
      // The fast reading of the entry gives what the plain one gives.
      if (std::uint64_t{doc.lpUDI} + kEntrySize > size) std::abort();
      DOC plain(Unset{});
      ReferenceDecodeEntry(data + doc.lpUDI, &plain);
      plain.lpUDI = doc.lpUDI;
      if (!SameRecord(doc, plain)) std::abort();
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
