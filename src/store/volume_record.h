// The volume record of a document kept outside the folder, read from the
// folder file: the one reader for the viewer, extraction, the checker,
// the loader and salvage, with one length bound.
//
// A record is its text (the volume's label and the document's directory),
// a NUL and 0x1A. Read from an untrusted file it may lack either end byte
// or run on: its text ends at the first NUL or 0x1A, at the end of the
// file, or after kMaxVolumeRecord bytes, whichever comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/coding.h"
#include "store/read_at.h"
#include "base/status.h"

namespace orv {

// A labelled volume that holds a document kept outside the folder.
struct VolumeInfo {
  std::string label;  // the file system's label; never empty
  std::string root;   // the directory the volume is mounted on
};

// Finds the labelled volume holding `dir` (an existing directory), or
// nullopt when the file system there has no label. The store asks it and
// never probes the system itself (volumes/volume.h has the system's).
using VolumeResolver = std::function<std::optional<VolumeInfo>(const std::string& dir)>;

// The external volume record text for a document in `dir` on `volume`:
// the label, a backslash, the directory below the volume's root with
// backslashes between its parts, and a closing backslash. A document in
// LETTERS on ARCHIVE1 gives "ARCHIVE1\LETTERS\", one at the root
// "ARCHIVE1\\". Both paths are absolute and `dir` lies inside volume.root.
std::string ExternalRecordText(const VolumeInfo& volume, const std::string& dir);

// A label and a directory path are never longer than this.
constexpr std::size_t kMaxVolumeRecord = 4096;

struct VolumeRecord {
  std::string text;       // the bytes before the end, as they are
  bool has_nul = false;   // the text is followed by a NUL
  bool complete = false;  // ... and then by 0x1A: the record as written
  // Where the record's region of the file ends: behind its 0x1A (or behind
  // the end bytes it has), else behind its text.
  std::uint64_t end = 0;
};

// The record at `at` of a file of `file_size` bytes.
Status ReadVolumeRecordAt(const ReadAtFn& read, std::uint64_t at, std::uint64_t file_size,
                          VolumeRecord* record);

}  // namespace orv
