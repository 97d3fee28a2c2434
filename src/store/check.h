// The folder checker: a folder file held against every rule its format
// promises (doc/folder_format.md), as `orvtool check` runs it.
//
// The checker walks the header and the block chain and looks at
//   - the header: whole, version 1, an index size between 1 and
//     kMaxIndexSize;
//   - the chain: every block inside the file and behind the header, never
//     one visited before (so it cannot loop), only the last one with free
//     entries, no entry with an ID behind a block's first free entry (an ID
//     up to the header's last ID there is damage: a document no reader
//     lists; one above it a note: a killed addition's), no entry with
//     fields and ID 0 while the header's last ID is ahead of every entry's
//     (damage: store/chain.h);
//   - every entry: its bytes and end byte (or volume record) inside the
//     file, stored bytes followed by 0x1A, a volume record ended by NUL and 0x1A and not
//     climbing out of its volume with "..", no status bit but the external
//     one;
//   - the IDs: 1, 2, 3 ... along the chain without gaps, the last one the
//     header's last document ID or one beyond it (an addition cut off
//     between its entry and the header); a header ahead is a note;
//   - the regions (regions.h): no two overlap, and every byte of the file
//     belongs to the header, a block or a document, save up to 3 zero
//     bytes that bring a block to a multiple of 4; bytes that no entry
//     references (what a killed addition leaves at the end, say) are a
//     note with their position: the next addition reclaims them.
//
// A finding marked `damage` is one that makes reading the folder go wrong;
// Folder::Open refuses exactly these files, but for documents hidden
// behind a free entry: it lists what a reader sees and refuses to write. The others break a promise of
// the format but leave every document readable.
//
// The file is only read, never locked or changed, and never read whole:
// the checker's memory grows with the number of documents, not with the
// file's size. A chain that loops or pointers that lead anywhere end the
// walk with a finding.
#pragma once

#include <string>
#include <vector>

#include "store/file_io.h"
#include "base/status.h"

namespace orv {

struct CheckFinding {
  bool damage = false;  // reading the folder goes wrong
  std::string text;     // one line, with the position it concerns
};

// Checks the folder file behind `io`. A read that fails ends the walk with
// a damage finding.
std::vector<CheckFinding> CheckFolderFile(FileIo& io);

// Opens `path` read-only and checks it. Fails only when the file cannot be
// opened ("?Open failed for file <path>").
Status CheckFolder(const std::string& path, std::vector<CheckFinding>* findings);

}  // namespace orv
