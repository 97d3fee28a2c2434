// What the reliability tests hold a folder to after an addition was
// interrupted: it opens, every document whose addition was reported is
// there byte for byte, the interrupted ones are whole or absent, the IDs
// run 1, 2, 3 ..., and the checker finds nothing that spoils reading.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/check.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "support/temp_files.h"

namespace orv::test {

// A document as it was given to the folder.
struct Expected {
  std::string to;
  std::string bytes;  // the stored bytes, or the volume record's text
  bool external = false;
  std::uint32_t count = 0;  // for external documents: the file's size
};

// Document i of a test run: its To names it and its bytes depend on it,
// so a document in the wrong place or with another's bytes is seen.
inline Expected MakeExpected(int i, std::size_t size) {
  Expected e;
  e.to = "doc " + std::to_string(i);
  e.bytes.reserve(size);
  for (std::size_t k = 0; k < size; ++k)
    e.bytes.push_back(static_cast<char>('a' + (k * 7 + i) % 26));
  if (!e.bytes.empty()) e.bytes.back() = static_cast<char>(i & 0xFF);
  e.count = static_cast<std::uint32_t>(size);
  return e;
}

inline PendingDocument Pending(const TempDir& dir, int i, const Expected& e, bool delete_source) {
  PendingDocument p;
  p.path = dir.Write("S" + std::to_string(i) + ".TXT", e.bytes);
  p.to = e.to;
  p.day = {1, 2, 93};
  p.delete_source = delete_source;
  return p;
}

inline ::testing::AssertionResult HasDocument(const Folder& folder, std::size_t i,
                                              const Expected& e) {
  const DOC& d = folder.docs()[i];
  if (d.iUDI != i + 1)
    return ::testing::AssertionFailure() << "document " << i << " has ID " << d.iUDI;
  if (std::string(d.zsTo) != e.to)
    return ::testing::AssertionFailure() << "document " << i << " is " << std::string(d.zsTo);
  std::size_t length = e.external ? e.bytes.size() + 2 : e.bytes.size();
  std::string got(length, '\0');
  std::size_t n = 0;
  Status s =
      folder.ReadAt(d.lpPointer, Bytes(reinterpret_cast<std::uint8_t*>(got.data()), length), &n);
  std::string want = e.external ? e.bytes + std::string("\0\x1A", 2) : e.bytes;
  if (!s.ok() || n != length || got != want || d.ulByteCount != e.count ||
      bool(d.wDocStatus & kStatusExternal) != e.external)
    return ::testing::AssertionFailure() << "document " << i << " (" << e.to << ") is not intact";
  return ::testing::AssertionSuccess();
}

// `reported` were added and reported; `interrupted` were being added when
// the addition stopped, in the order of the batch. *present gets how many
// of the interrupted ones are in the folder.
inline ::testing::AssertionResult FolderHolds(const std::string& path,
                                              const std::vector<Expected>& reported,
                                              const std::vector<Expected>& interrupted,
                                              std::size_t* present = nullptr) {
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(path, &folder);
  if (!s.ok()) return ::testing::AssertionFailure() << "the folder does not open: " << s.message();
  const std::size_t n = folder->docs().size();
  if (n < reported.size() || n > reported.size() + interrupted.size())
    return ::testing::AssertionFailure() << n << " documents, " << reported.size() << " reported";
  for (std::size_t i = 0; i < n; ++i) {
    const Expected& e = i < reported.size() ? reported[i] : interrupted[i - reported.size()];
    if (auto r = HasDocument(*folder, i, e); !r) return r;
  }
  std::vector<CheckFinding> findings;
  CheckFolder(path, &findings);
  for (const CheckFinding& f : findings)
    if (f.damage) return ::testing::AssertionFailure() << "check: " << f.text;
  if (present) *present = n - reported.size();
  return ::testing::AssertionSuccess();
}

// The findings of the checker other than bytes that no entry references,
// which an interrupted addition may leave behind.
inline std::vector<std::string> FindingsBeyondLeftovers(const std::string& path) {
  std::vector<CheckFinding> findings;
  CheckFolder(path, &findings);
  std::vector<std::string> out;
  for (const CheckFinding& f : findings)
    if (f.text.find("referenced by no entry") == std::string::npos) out.push_back(f.text);
  return out;
}

}  // namespace orv::test
