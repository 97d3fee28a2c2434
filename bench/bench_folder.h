// Builds large folders for benchmarks straight from the format, without
// the syncs of real additions: deterministic entries and small documents.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/coding.h"
#include "store/chain.h"
#include "store/folder_format.h"

namespace orv::bench {

// Writes a folder of `count` documents (each `doc_bytes` long, text made
// from its number) to `path`. Returns the positions of its index blocks.
inline std::vector<std::uint32_t> WriteFolder(const std::string& path, int count,
                                              int doc_bytes = 200) {
  std::vector<std::uint8_t> file(kNewFolderSize, 0);
  std::tm created{};
  created.tm_year = 126;
  EncodeNewHeader(created, file.data());
  std::vector<std::uint32_t> blocks{kHeaderSize};
  std::uint32_t used = 0;
  static const char* kNames[] = {"Harold Finch", "Margaret Oduya", "Tomas Lind",     "Clara Berg",
                                 "J. Okafor",    "Accounts Dept",  "Planning Office"};
  for (int i = 1; i <= count; ++i) {
    if (used == kDefaultIndexSize) {
      std::uint32_t block = static_cast<std::uint32_t>(file.size());
      file.resize(file.size() + kBlockSize, 0);
      putl(block, file.data() + blocks.back());
      blocks.push_back(block);
      used = 0;
    }
    DOC doc;
    doc.iUDI = static_cast<std::uint16_t>(i);
    doc.lpPointer = static_cast<std::uint32_t>(file.size());
    doc.zsTo = kNames[i % 7];
    doc.zsFrom = kNames[(i * 3) % 7];
    doc.zsSubject = "Letter number " + std::to_string(i) + " about the accounts";
    doc.iYear = 92 + i % 30;
    doc.iMonth = 1 + i % 12;
    doc.iDay = 1 + i % 28;
    doc.cOldFileName = StoredName("L" + std::to_string(i) + ".TXT");
    doc.ulByteCount = static_cast<std::uint32_t>(doc_bytes);
    std::string text;
    while (text.size() < static_cast<std::size_t>(doc_bytes))
      text += "Dear " + doc.zsTo + ", this is letter " + std::to_string(i) + ".\n";
    text.resize(static_cast<std::size_t>(doc_bytes));
    file.insert(file.end(), text.begin(), text.end());
    file.push_back(kDocumentEnd);
    EncodeEntry(doc, EntryAt(file.data() + blocks.back(), used));
    ++used;
  }
  putw(static_cast<std::uint16_t>(count), file.data() + kLastIdOffset);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return blocks;
}

}  // namespace orv::bench
