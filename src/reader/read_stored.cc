#include "reader/read_stored.h"

#include <algorithm>
#include <optional>
#include <string>

#include "reader/recognise.h"

namespace orv {

bool ReadStoredForeign(const DOC& doc, std::string_view head, const ReadAtFn& read,
                       std::unique_ptr<ReaderClient>* reader, ForeignDocument* out) {
  auto read_range = [&](std::uint64_t offset, std::size_t length) {
    return ReadStoredRange(read, doc, offset, length);
  };
  std::optional<ForeignKind> kind = ForeignKindOf(head, doc.ulByteCount, read_range);
  if (!kind) return false;
  const std::size_t size = std::min<std::size_t>(doc.ulByteCount, kForeignInputMax);
  const std::string bytes = size == head.size() ? std::string(head) : read_range(0, size);
  if (bytes.size() != size) return false;
  if (!*reader) *reader = std::make_unique<ReaderClient>();
  return (*reader)->Read(*kind, bytes, out).ok();
}

}  // namespace orv
