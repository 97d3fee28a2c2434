#include "index/document_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/document_ids.h"
#include "reader/kinds.h"
#include "reader/read_stored.h"
#include "store/folder_format.h"
#include "base/ascii.h"
#include "base/text_codec.h"
#include "base/text_fold.h"

namespace orv::index {

namespace {

// Stored bytes are read in blocks of this size.
constexpr std::size_t kReadBlock = 1 << 20;

// Find reads a document's first block of this size and tells its kind
// from it: the same head gives the same answer here.
constexpr std::size_t kFindHeadBytes = 256 * 1024;

}  // namespace

bool ReadForeign(const DOC& doc, const ReadFn& read, std::unique_ptr<ReaderClient>* reader,
                 Kind* kind, ForeignDocument* out) {
  *kind = Kind::kText;
  if ((doc.wDocStatus & kStatusExternal) || doc.ulByteCount == 0) return false;
  const std::string head =
      ReadStoredRange(read, doc, 0, std::min<std::size_t>(doc.ulByteCount, kFindHeadBytes));
  if (head.empty()) return false;
  return ReadStoredForeign(doc, head, read, reader, out, kind);
}

Status DocumentText(const DOC& doc, const ReadFn& read,
                    const std::function<void(std::string_view piece)>& sink) {
  if ((doc.wDocStatus & kStatusExternal) || doc.ulByteCount == 0) return Status::Ok();
  std::vector<std::uint8_t> buffer(std::min<std::size_t>(kReadBlock, doc.ulByteCount) + 4);
  std::string decoded;
  std::size_t pending = 0;  // bytes of a character cut by the last block, at buffer's start
  std::uint64_t at = doc.lpPointer;
  std::uint64_t left = doc.ulByteCount;
  while (left > 0 || pending > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBlock));
    std::size_t got = 0;
    if (want > 0) {
      Status s = read(at, Bytes(buffer.data() + pending, want), &got);
      if (!s.ok()) return s;
      if (got < want)
        return Status::Corruption("?Index: the stored text of document " +
                                  std::to_string(doc.iUDI) + " ends before its size");
    }
    at += got;
    left -= got;
    const std::size_t n = pending + got;
    const bool at_end = left == 0;
    decoded.clear();
    std::size_t i = 0;
    while (i < n) {
      if (buffer[i] < 0x80) {
        std::size_t run = i + 1;
        while (run < n && buffer[run] < 0x80) ++run;
        decoded.append(reinterpret_cast<const char*>(buffer.data() + i), run - i);
        i = run;
        continue;
      }
      char32_t c;
      std::size_t len = DecodeChar(buffer.data() + i, n - i, at_end, &c);
      if (len == 0) break;  // cut by the block: completed from the next one
      AppendUtf8(c, decoded);
      i += len;
    }
    pending = n - i;
    std::memmove(buffer.data(), buffer.data() + i, pending);
    if (!decoded.empty()) sink(decoded);
  }
  return Status::Ok();
}

}  // namespace orv::index
