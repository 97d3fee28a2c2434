// Helpers for the fuzz targets: the input as a file that the store can
// open by path (an in-memory file, no disk), and a folder made around
// given document bytes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/coding.h"
#include "store/chain.h"
#include "base/unique_fd.h"
#include "store/doc.h"
#include "store/folder_format.h"

namespace orv::fuzz {

// An anonymous in-memory file holding `bytes`, reachable by path().
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size)
      : fd_(::memfd_create("fuzz", MFD_CLOEXEC)) {
    std::size_t done = 0;
    while (fd_ && done < size) {
      ssize_t n = ::write(fd_.get(), data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes)
      : MemoryFile(bytes.data(), bytes.size()) {}

  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

 private:
  UniqueFd fd_;
};

// A sound folder whose documents are `items` (each its stored bytes, or
// an external record's text when `external`), named `name`.
inline std::vector<std::uint8_t> MakeFolderBytes(const std::vector<std::string>& items,
                                                 bool external, const std::string& name) {
  std::vector<std::uint8_t> f(kNewFolderSize, 0);
  std::tm created{};
  EncodeNewHeader(created, f.data());
  for (std::size_t i = 0; i < items.size() && i < kDefaultIndexSize; ++i) {
    DOC doc;
    doc.iUDI = static_cast<std::uint16_t>(i + 1);
    doc.lpPointer = static_cast<std::uint32_t>(f.size());
    doc.zsTo = "to";
    doc.cOldFileName = StoredName(name);
    doc.ulByteCount = static_cast<std::uint32_t>(items[i].size());
    doc.wDocStatus = external ? kStatusExternal : 0;
    EncodeEntry(doc, EntryAt(f.data() + kHeaderSize, static_cast<std::uint32_t>(i)));
    f.insert(f.end(), items[i].begin(), items[i].end());
    if (external) f.push_back(0);
    f.push_back(kDocumentEnd);
  }
  putw(static_cast<std::uint16_t>(std::min<std::size_t>(items.size(), kDefaultIndexSize)),
       f.data() + kLastIdOffset);
  return f;
}

}  // namespace orv::fuzz
