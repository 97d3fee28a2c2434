// What orvtool list prints, one document at a time: the listing lines
// (the header, then one line per document) or, for --json, one JSON object
// per document. Both go out on standard output in chunks of 128 KiB, so a
// folder of any size lists in little memory. The header waits for the
// first document or for Finish: a folder refused at the start prints
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "catalogue/catalogue.h"
#include "store/doc.h"

namespace orv::tool {

// The listings leave out the folder's catalogue documents unless asked
// (--all): the plain listing knows them by their entry (catalogue.h), the
// JSON one by the catalogue read.

class ListingOutput {
 public:
  explicit ListingOutput(std::uint16_t settings, bool all = false)
      : settings_(settings), all_(all) {}

  void Add(std::span<const DOC> block);
  void Add(const DOC& doc) { Add(std::span<const DOC>(&doc, 1)); }
  // The header (if no document came) and the lines still held; false when
  // a write failed.
  bool Finish();
  // The lines still held, and nothing more: for a folder found damaged.
  void Flush();

 private:
  void Start();
  void WriteHeld();

  static constexpr std::size_t kChunkSize = 128 * 1024;
  const std::uint16_t settings_;
  const bool all_;
  std::unique_ptr<char[]> chunk_{new char[kChunkSize]};  // not zeroed: written before it is read
  char* p_ = chunk_.get();
  bool started_ = false;
};

// --json: one object per document, every field decoded, with what the
// catalogue keeps of it when one is given (which must outlive this).
class JsonOutput {
 public:
  explicit JsonOutput(const catalogue::Catalogue* catalogue = nullptr, bool all = false)
      : catalogue_(catalogue), all_(all) {}
  void Add(std::span<const DOC> block) {
    for (const DOC& doc : block) Add(doc);
  }
  void Add(const DOC& doc);
  bool Finish();
  void Flush();

 private:
  const catalogue::Catalogue* catalogue_;
  const bool all_;
  std::string text_;
};

}  // namespace orv::tool
