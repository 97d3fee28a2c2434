/*
 * Hashes a folder's documents into one running SHA-256 value. DigestFolder feeds the folder's list
 * to a DigestChain, whose Add rereads the raw index entry, gets the item's hash from HashItem and
 * folds both into the previous value. Since each step hashes the one before, documents must be
 * added in list order.
 */
#include "retrieval/folder_digest.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "retrieval/extract_volume.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"

namespace orv {

namespace {

Status HashItem(const Folder& folder, const DOC& doc, Sha256Value* value) {
  if (!(doc.wDocStatus & kStatusExternal)) return HashStoredBytes(ReaderOf(folder), doc, value);
  std::string record;
  Status s = ReadVolumeRecord(folder, doc, &record);
  // The digest's item is the record's text, at most its first 254 bytes
  // (doc/folder_format.md), whatever the one reader's bound.
  constexpr std::size_t kDigestRecordText = 254;
  if (record.size() > kDigestRecordText) record.resize(kDigestRecordText);
  if (s.ok()) {
    Sha256 hash;
    hash.Update(record);
    *value = hash.Finish();
  }
  return s;
}

}  // namespace

DigestChain::DigestChain() {
  Sha256 hash;
  // The string_view ends before the terminating NUL, so 15 bytes are hashed.
  hash.Update(std::string_view(kDigestPrefix));
  value_ = hash.Finish();
}

Status DigestChain::Add(const Folder& folder, const DOC& doc) {
  std::uint8_t entry[kEntrySize];
  std::size_t got = 0;
  Status s = folder.ReadAt(doc.lpUDI, Bytes(entry, kEntrySize), &got);
  // A short read can come back with an ok status, so the size is checked too.
  if (s.ok() && got != kEntrySize)
    s = Status::Corruption("Document " + std::to_string(doc.iUDI) + "'s entry is cut short");
  Sha256Value item{};
  if (s.ok()) s = HashItem(folder, doc, &item);
  if (!s.ok()) return s;
  Sha256 hash;
  hash.Update(ConstBytes(value_.data(), value_.size()));
  hash.Update(ConstBytes(entry + kIdOffset, 2));
  // Starting at byte 6 skips the text pointer in bytes 2-5; 101 bytes follow.
  hash.Update(ConstBytes(entry + kToOffset, kEntryFieldsSize - kToOffset));
  hash.Update(ConstBytes(item.data(), item.size()));
  // Reached only when both reads succeeded: a failed Add leaves value and count as they were.
  value_ = hash.Finish();
  ++count_;
  return Status::Ok();
}

Status DigestFolder(const Folder& folder, std::size_t count, FolderDigest* digest) {
  DigestChain chain;
  for (const DOC& doc : folder.docs()) {
    // Tested before Add, so a count of 0 reads nothing and yields the prefix's hash.
    if (chain.count() == count) break;
    Status s = chain.Add(folder, doc);
    if (!s.ok()) return s;
  }
  // Set only on success; after a failure *digest is unchanged.
  digest->count = chain.count();
  digest->value = chain.value();
  return Status::Ok();
}

std::string DigestText(const FolderDigest& digest) {
  return std::to_string(digest.count) + " " + HexText(digest.value);
}

}  // namespace orv
