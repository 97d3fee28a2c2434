// SHA-256 of a document's stored bytes, the one way they are hashed (the
// folder's digest, the index's duplicates): all of them, read in order. A
// read that fails is the failure; one that comes up short of the
// document's byte count is Corruption, never the hash of fewer bytes.
#pragma once

#include <cstdint>

#include "base/sha256.h"
#include "base/status.h"
#include "store/doc.h"
#include "store/read_at.h"

namespace orv {

// The hash of a pass over `doc`'s stored bytes that does other work with
// them as well (the index's text): the pass reads through Reading(), from
// the first stored byte to the last, in order.
class StoredHash {
 public:
  explicit StoredHash(const DOC& doc);

  // `read`, with what it reads fed to the hash; this object and `read`
  // must outlive it.
  ReadAtFn Reading(const ReadAtFn& read);

  // The hash, when the reads came one after the other and covered all of
  // the stored bytes; else the Corruption above.
  Status Finish(Sha256Value* value);

 private:
  std::uint64_t end_;  // one past the last stored byte
  int id_;
  Sha256 hash_;
  std::uint64_t next_;  // where the next read must start
  bool short_ = false;  // a read came up short, or out of order
};

// Reads `doc`'s stored bytes in large blocks and hashes them.
Status HashStoredBytes(const ReadAtFn& read, const DOC& doc, Sha256Value* value);

}  // namespace orv
