// Salvage: the documents of a damaged folder that can still be read,
// copied into a new folder with their index fields.
//
// The index is found by following the block chain from the header as far
// as it holds (a block inside the file, behind the header, not visited
// before), then by looking for further blocks at every multiple of the
// block alignment: a candidate counts when its used entries are all
// readable documents and their IDs go on from the last ID found. An index
// size the header cannot give is taken to be the usual 128. The documents
// the chain hides behind a free entry (damage by the rule of
// store/chain.h) are taken too when their region can be read and overlaps
// no other document's, each placed among the others by its ID.
//
// A document can be read when its region lies inside the file and ends
// with its end byte: stored bytes followed by 0x1A, a volume record ended
// by NUL and 0x1A (it is copied as a record). The damaged file is only
// read; the new one is created exclusively and removed again when writing
// it fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace orv {

struct SalvagedDocument {
  std::uint16_t old_id = 0;
  std::uint16_t new_id = 0;  // 0: lost
  std::string why;           // why it was lost
};

// "saved 3 as 2", "lost 5: its bytes lie past the end of the file".
std::string SalvageLine(const SalvagedDocument& doc);

// Copies what can be read of `damaged` into the new folder `new_path`,
// one SalvagedDocument per entry found, in the order of the index. Fails
// when `damaged` cannot be read at all (no header) or `new_path` cannot be
// made or written; nothing is left at `new_path` then.
Status Salvage(const std::string& damaged, const std::string& new_path,
               std::vector<SalvagedDocument>* documents);

}  // namespace orv
