#include "retrieval/folder_digest.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "retrieval/extract_volume.h"
#include "store/folder.h"
#include "store/folder_format.h"

namespace orv {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// SHA-256 of the document's stored bytes, read in large chunks.
Status HashStoredBytes(const Folder& folder, const DOC& doc, Sha256Value* value) {
  Sha256 hash;
  std::vector<std::uint8_t> buffer(std::min<std::size_t>(kChunk, doc.ulByteCount));
  std::uint64_t at = doc.lpPointer, left = doc.ulByteCount;
  while (left > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    std::size_t got = 0;
    Status s = folder.ReadAt(at, Bytes(buffer.data(), want), &got);
    if (!s.ok()) return s;
    if (got == 0)
      return Status::Corruption("Document " + std::to_string(doc.iUDI) +
                                "'s bytes end before its byte count");
    hash.Update(ConstBytes(buffer.data(), got));
    at += got;
    left -= got;
  }
  *value = hash.Finish();
  return Status::Ok();
}

Status HashItem(const Folder& folder, const DOC& doc, Sha256Value* value) {
  if (!(doc.wDocStatus & kStatusExternal)) return HashStoredBytes(folder, doc, value);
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
  hash.Update(std::string_view(kDigestPrefix));
  value_ = hash.Finish();
}

Status DigestChain::Add(const Folder& folder, const DOC& doc) {
  std::uint8_t entry[kEntrySize];
  std::size_t got = 0;
  Status s = folder.ReadAt(doc.lpUDI, Bytes(entry, kEntrySize), &got);
  if (s.ok() && got != kEntrySize)
    s = Status::Corruption("Document " + std::to_string(doc.iUDI) + "'s entry is cut short");
  Sha256Value item{};
  if (s.ok()) s = HashItem(folder, doc, &item);
  if (!s.ok()) return s;
  Sha256 hash;
  hash.Update(ConstBytes(value_.data(), value_.size()));
  hash.Update(ConstBytes(entry + kIdOffset, 2));
  hash.Update(ConstBytes(entry + kToOffset, kEntryFieldsSize - kToOffset));
  hash.Update(ConstBytes(item.data(), item.size()));
  value_ = hash.Finish();
  ++count_;
  return Status::Ok();
}

Status DigestFolder(const Folder& folder, std::size_t count, FolderDigest* digest) {
  DigestChain chain;
  for (const DOC& doc : folder.docs()) {
    if (chain.count() == count) break;
    Status s = chain.Add(folder, doc);
    if (!s.ok()) return s;
  }
  digest->count = chain.count();
  digest->value = chain.value();
  return Status::Ok();
}

std::string DigestText(const FolderDigest& digest) {
  return std::to_string(digest.count) + " " + HexText(digest.value);
}

}  // namespace orv
