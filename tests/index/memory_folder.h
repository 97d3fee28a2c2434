// The in-memory folder of the tests (support/memory_folder.h), with an
// index cache directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "index/document_text.h"
#include "index/index_location.h"
#include "store/doc.h"
#include "store/folder_format.h"
#include "support/memory_folder.h"
#include "support/temp_files.h"

namespace orv::test {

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
