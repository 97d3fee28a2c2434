// Reading a folder's bytes by position, for code that is handed a reader
// rather than a Folder (Find's worker threads, the index, the volume
// record reader, tests with stand-ins).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/coding.h"
#include "store/doc.h"
#include "base/status.h"

namespace orv {

// Reads up to dst.size() bytes at `offset`; *got is fewer only at the end
// of the file (Folder::ReadAt's and FileIo::ReadAt's contract). Callers
// that use several threads call it from each of them.
using ReadAtFn = std::function<Status(std::uint64_t offset, Bytes dst, std::size_t* got)>;

// The ReadAtFn of anything with a ReadAt of that contract (a FileIo, a
// Folder); `io` must outlive it.
template <class Io>
ReadAtFn ReaderOf(Io& io) {
  return [&io](std::uint64_t offset, Bytes dst, std::size_t* got) {
    return io.ReadAt(offset, dst, got);
  };
}

// `length` bytes at `offset` within `doc`'s stored bytes; empty when that
// range is not inside them or the read fails or comes up short.
inline std::string ReadStoredRange(const ReadAtFn& read, const DOC& doc, std::uint64_t offset,
                                   std::size_t length) {
  if (offset > doc.ulByteCount || doc.ulByteCount - offset < length) return {};
  std::string bytes(length, '\0');
  std::size_t got = 0;
  Bytes dst(reinterpret_cast<std::uint8_t*>(bytes.data()), length);
  if (!read(doc.lpPointer + offset, dst, &got).ok() || got != length) return {};
  return bytes;
}

}  // namespace orv
