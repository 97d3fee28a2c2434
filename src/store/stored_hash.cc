/*
 * Hashes a document's stored bytes as they are read: the wrapped read feeds each block to the hash
 * and moves the expected offset on, and Finish gives a value only when that offset has reached the
 * document's end.
 */
#include "store/stored_hash.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orv {

StoredHash::StoredHash(const DOC& doc)
    : end_(std::uint64_t{doc.lpPointer} + doc.ulByteCount), id_(doc.iUDI), next_(doc.lpPointer) {}

ReadAtFn StoredHash::Reading(const ReadAtFn& read) {
  return [this, &read](std::uint64_t offset, Bytes dst, std::size_t* got) {
    Status s = read(offset, dst, got);
    if (!s.ok()) return s;
    // Once set, this stays set: a pass that fetches the rest after a short read is refused too,
    // though its offsets then join up.
    if (offset != next_ || *got < dst.size()) short_ = true;
    hash_.Update(ConstBytes(dst.data(), *got));
    next_ = offset + *got;
    return s;
  };
}

Status StoredHash::Finish(Sha256Value* value) {
  // With lpPointer 100 and ulByteCount 50, reads that stop at 140 fail here even if none was
  // short. An empty document passes without a read.
  if (short_ || next_ != end_)
    return Status::Corruption("?The stored bytes of document " + std::to_string(id_) +
                              " end before their size");
  *value = hash_.Finish();
  return Status::Ok();
}

Status HashStoredBytes(const ReadAtFn& read, const DOC& doc, Sha256Value* value) {
  constexpr std::uint64_t kBlock = 1 << 20;
  StoredHash hash(doc);
  const ReadAtFn reading = hash.Reading(read);
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, doc.ulByteCount)));
  std::uint64_t at = doc.lpPointer, left = doc.ulByteCount;
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    std::size_t got = 0;
    Status s = reading(at, Bytes(buffer.data(), want), &got);
    if (!s.ok()) return s;
    if (got < want) break;  // Finish says so
    at += got;
    left -= got;
  }
  return hash.Finish(value);
}

}  // namespace orv
