// A folder's digest: a short value taken today that proves later that the
// folder's first documents are still exactly the same. A folder only grows
// and its stored bytes never change, so a digest of its first N documents
// stays true for as long as nothing was tampered with.
//
// The value is SHA-256 chained over the documents in the order of the
// index (the order of their IDs). The chain starts as SHA-256 of
// kDigestPrefix; each document then gives
//
//   next = SHA-256(previous (32 bytes)
//                  || the entry's bytes 0-1 (its ID)
//                  || the entry's bytes 6-106 (To, From, Subject, date,
//                     stored name, byte count, status, as stored)
//                  || SHA-256 of its item)
//
// where the item is the document's stored bytes (byte count of them, not
// the 0x1A behind), or for an external document its volume record's text
// before the NUL. The text pointer is left out: it says where the bytes
// are, not what they are. doc/folder_format.md gives the same with an
// example.
#pragma once

#include <cstddef>
#include <string>

#include "base/sha256.h"
#include "store/doc.h"
#include "base/status.h"

namespace orv {

class Folder;

inline constexpr char kDigestPrefix[] = "orvane digest 1";

// The chain, one document at a time.
class DigestChain {
 public:
  DigestChain();

  // Reads the document's entry and item out of `folder` and takes them in.
  Status Add(const Folder& folder, const DOC& doc);

  std::size_t count() const { return count_; }
  const Sha256Value& value() const { return value_; }

 private:
  std::size_t count_ = 0;
  Sha256Value value_;
};

struct FolderDigest {
  std::size_t count = 0;  // documents taken in
  Sha256Value value{};
};

// The digest of the folder's first `count` documents (all of them when it
// holds fewer; FolderDigest::count says how many were taken).
Status DigestFolder(const Folder& folder, std::size_t count, FolderDigest* digest);

// The digest as orvtool prints it and the export manifest ends with it:
// the number of documents, a blank, 64 hexadecimal digits.
std::string DigestText(const FolderDigest& digest);

}  // namespace orv
