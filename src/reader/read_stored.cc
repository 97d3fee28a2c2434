/*
 * Settles a stored document's kind from its head, then fetches its bytes and passes them through
 * the caller's ReaderClient, which is created only once a document needs it.
 */
#include "reader/read_stored.h"

#include <algorithm>
#include <string>

namespace orv {

bool ReadStoredForeign(const DOC& doc, std::string_view head, const ReadAtFn& read,
                       std::unique_ptr<ReaderClient>* reader, ForeignDocument* out, Kind* kind) {
  auto read_range = [&](std::uint64_t offset, std::size_t length) {
    return ReadStoredRange(read, doc, offset, length);
  };
  const Kind found = KindOfStored(doc, head, read_range);
  if (kind != nullptr) *kind = found;
  if (!ReadByHelper(found)) return false;
  // A longer document is cut to kForeignInputMax, which Begin accepts as a full-sized input.
  const std::size_t size = std::min<std::size_t>(doc.ulByteCount, kForeignInputMax);
  // A head that already holds the whole document spares a second read of the store.
  const std::string bytes = size == head.size() ? std::string(head) : read_range(0, size);
  if (bytes.size() != size) return false;
  if (!*reader) *reader = std::make_unique<ReaderClient>();
  return (*reader)->Read(found, bytes, out).ok();
}

}  // namespace orv
