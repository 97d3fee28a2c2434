/*
 * Reads a volume record from the folder file and builds the text of a new one. The reader fetches
 * one bounded block, finds where the text stops, then takes whichever end bytes follow. A
 * malformed record is still Ok and shows in the flags; only a failed read is an error.
 */
#include "store/volume_record.h"

#include <algorithm>
#include <vector>

#include "base/paths.h"
#include "store/folder_format.h"

namespace orv {

Status ReadVolumeRecordAt(const ReadAtFn& read, std::uint64_t at, std::uint64_t file_size,
                          VolumeRecord* record) {
  *record = VolumeRecord{};
  record->end = at;
  if (at >= file_size) return Status::Ok();
  // The text, its NUL and its 0x1A.
  const std::uint64_t want = std::min<std::uint64_t>(file_size - at, kMaxVolumeRecord + 2);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(want));
  std::size_t got = 0;
  Status s = read(at, Bytes(bytes.data(), bytes.size()), &got);
  if (!s.ok()) return s;
  // The text stops at the bound, but the two bytes behind it were read as well, so a text of
  // exactly 4096 bytes can still be complete.
  const std::size_t limit = std::min<std::size_t>(got, kMaxVolumeRecord);
  std::size_t length = 0;
  while (length < limit && bytes[length] != 0 && bytes[length] != kDocumentEnd) ++length;
  record->text.assign(reinterpret_cast<const char*>(bytes.data()), length);
  std::size_t end = length;
  if (end < got && bytes[end] == 0) {
    record->has_nul = true;
    ++end;
  }
  if (end < got && bytes[end] == kDocumentEnd && (record->has_nul || end == length)) {
    // A 0x1A without a NUL counts towards the region but not as complete: "AB" and 0x1A at 500 end
    // at 503.
    record->complete = record->has_nul;
    ++end;
  }
  record->end = at + end;
  return Status::Ok();
}

std::string ExternalRecordText(const VolumeInfo& volume, const std::string& dir) {
  const std::string root = WithoutTrailingSlashes(volume.root);
  const std::string inside = WithoutTrailingSlashes(dir);
  std::string below;
  if (inside != root) {
    // The root "/" already includes its slash; any other root needs one more character skipped, so
    // "/mnt/a/x" below "/mnt/a" gives "x".
    below = inside.substr(root == "/" ? 1 : root.size() + 1);
    std::replace(below.begin(), below.end(), '/', '\\');
  }
  return volume.label + "\\" + below + "\\";
}

}  // namespace orv
