// A document list whose stored bytes live in memory, with an index cache
// directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "index/document_text.h"
#include "index/index_location.h"
#include "store/doc.h"
#include "store/folder_format.h"
#include "support/temp_files.h"

namespace orv::test {

struct MemoryFolder {
  DocList docs;
  std::string file = std::string(kHeaderSize, '\0');

  DOC& Add(const std::string& name, const std::string& bytes, const std::string& to = "",
           const std::string& from = "", const std::string& subject = "", date day = {1, 1, 126}) {
    DOC doc;
    doc.iUDI = static_cast<std::uint16_t>(docs.size() + 1);
    doc.lpPointer = static_cast<std::uint32_t>(file.size());
    doc.cOldFileName = StoredName(name);
    doc.zsTo = to;
    doc.zsFrom = from;
    doc.zsSubject = subject;
    doc.iDay = day.d;
    doc.iMonth = day.m;
    doc.iYear = day.y;
    doc.ulByteCount = static_cast<std::uint32_t>(bytes.size());
    file += bytes;
    file += '\x1A';
    docs.push_back(doc);
    return docs.back();
  }

  index::ReadFn Reader() const {
    return [this](std::uint64_t offset, Bytes dst, std::size_t* got) {
      std::size_t n = offset >= file.size() ? 0 : std::min(dst.size(), file.size() - offset);
      std::memcpy(dst.data(), file.data() + offset, n);
      *got = n;
      return Status::Ok();
    };
  }
};

// Points XDG_CACHE_HOME at a temporary directory while it lives.
class CacheHome {
 public:
  CacheHome() { ::setenv("XDG_CACHE_HOME", dir_.path().c_str(), 1); }
  ~CacheHome() { ::unsetenv("XDG_CACHE_HOME"); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

inline index::FolderKey MemoryKey() { return {"/in/memory/F.ORV", 1, 2}; }

}  // namespace orv::test
