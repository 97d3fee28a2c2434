// Folders for the shell's tests, written through the store.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/folder.h"
#include "support/temp_files.h"

namespace orv::test {

// A folder at `path` holding `count` small documents: document i (from 1)
// is LETTER<i>.TXT, to "To <i>", from "Sender", subject "Subject <i>".
inline void MakeFolder(const TempDir& dir, const std::string& path, int count) {
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(path, &folder).ok()) << path;
  for (int i = 1; i <= count; ++i) {
    PendingDocument p;
    p.path = dir.Write("LETTER" + std::to_string(i) + ".TXT", "Letter number " + std::to_string(i));
    p.to = "To " + std::to_string(i);
    p.from = "Sender";
    p.subject = "Subject " + std::to_string(i);
    p.day = {static_cast<std::int16_t>(1 + i % 28), 3, 92};
    ASSERT_TRUE(folder->AddDocument(p).ok());
  }
}

}  // namespace orv::test
