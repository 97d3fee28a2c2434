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

#include "store/doc.h"

namespace orv::tool {

class ListingOutput {
 public:
  explicit ListingOutput(std::uint16_t settings) : settings_(settings) {}

  void Add(std::span<const DOC> block) {
    for (const DOC& doc : block) Add(doc);
  }
  void Add(const DOC& doc);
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
  std::unique_ptr<char[]> chunk_{new char[kChunkSize]};  // not zeroed: written before it is read
  char* p_ = chunk_.get();
  bool started_ = false;
};

// --json: one object per document, every field decoded.
class JsonOutput {
 public:
  void Add(std::span<const DOC> block) {
    for (const DOC& doc : block) Add(doc);
  }
  void Add(const DOC& doc);
  bool Finish();
  void Flush();

 private:
  std::string text_;
};

}  // namespace orv::tool
