// Any bytes as a folder file, and everything a user does with one: open it,
// view and extract each document, add one. Opening refuses the file or
// loads it; the viewer and extraction read only inside the file; an
// addition leaves every document that was there byte for byte as it was,
// and the folder opens afterwards with one more document and no damage.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "retrieval/extract_copy.h"
#include "retrieval/extract_volume.h"
#include "retrieval/view_document.h"
#include "store/check.h"
#include "store/folder.h"
#include "store/regions.h"

namespace {

using namespace orv;

// A directory of this process's own for extracted files.
const std::string& ScratchDir() {
  static const std::string dir = [] {
    char shm[] = "/dev/shm/orv-fuzz-XXXXXX", tmp[] = "/tmp/orv-fuzz-XXXXXX";
    if (::mkdtemp(shm)) return std::string(shm);
    return std::string(::mkdtemp(tmp) ? tmp : "/tmp");
  }();
  return dir;
}

// The bytes of every document's region, to hold them against the file
// after an addition.
std::vector<std::string> Regions(const Folder& folder) {
  std::vector<std::string> out;
  for (const DOC& doc : folder.docs()) {
    std::uint64_t end = StoredEnd(doc);
    if (doc.wDocStatus & kStatusExternal) {
      VolumeRecord record;
      if (!folder.ReadVolumeRecord(doc, &record).ok()) std::abort();
      end = record.end;
    }
    std::string bytes(end - doc.lpPointer, '\0');
    std::size_t got = 0;
    if (!folder
             .ReadAt(doc.lpPointer,
                     Bytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()), &got)
             .ok() ||
        got != bytes.size())
      std::abort();  // opening promised the region lies inside the file
    out.push_back(std::move(bytes));
  }
  return out;
}

void ViewAndExtract(const Folder& folder) {
  std::size_t n = 0;
  for (const DOC& doc : folder.docs()) {
    if (++n > 16) break;
    ViewLines lines;
    ViewDocumentLines(folder, doc, {20, 20}, CountCharacters, &lines);
    if (doc.wDocStatus & kStatusExternal) {
      std::string record, path;
      if (!ReadVolumeRecord(folder, doc, &record).ok()) std::abort();
      ExternalSourcePath("/nonexistent-volume", record, doc, &path);
      continue;
    }
    std::unique_ptr<OutputFile> out;
    if (OutputFile::Create(ScratchDir() + "/out", &out).ok())
      WriteStoredDocument(folder, doc, out.get());  // not committed: removed again
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(data, size);
  static const std::uint8_t kLetter[] = "To: A\r\nSubject: B\r\n\r\nbody";
  fuzz::MemoryFile source(kLetter, sizeof kLetter - 1);
  FolderOptions options;
  options.volumes = [](const std::string&) -> std::optional<VolumeInfo> {
    return VolumeInfo{"FUZZ", "/"};
  };
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(file.path(), &folder, options).ok()) return 0;
  ViewAndExtract(*folder);

  const std::vector<std::string> before = Regions(*folder);
  const std::size_t count = folder->docs().size();
  Status added = folder->AddDocument({.path = source.path(), .external = size % 2 == 1});
  folder.reset();
  if (!added.ok()) {
    if (added.message().empty()) std::abort();
    return 0;
  }
  if (!Folder::Open(file.path(), &folder, options).ok()) std::abort();
  if (folder->docs().size() != count + 1) std::abort();
  std::vector<std::string> after = Regions(*folder);
  after.pop_back();
  if (after != before) std::abort();  // an earlier document was written over
  folder.reset();
  std::vector<CheckFinding> findings;
  CheckFolder(file.path(), &findings);
  for (const CheckFinding& f : findings)
    if (f.damage) std::abort();
  return 0;
}
