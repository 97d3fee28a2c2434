/*
 * Turns documents into listing lines or JSON text, holds the text in memory and writes it to
 * standard output in large pieces. The adding methods write a piece out when little room is left
 * or enough has gathered. Finish comes last, because it writes what is still held and reports the
 * result of flushing the stream.
 */
#include "tool/listing_output.h"

#include <cstdio>
#include <string>

#include "foundation/listing_line.h"
#include "tool/json_line.h"

namespace orv::tool {

void ListingOutput::Add(std::span<const DOC> block) {
  if (block.empty()) return;
  Start();
  for (const DOC& doc : block) {
    if (!all_ && catalogue::IsCatalogueEntry(doc)) continue;
    // WriteListingLine is given no end of buffer, so room for the longest line and its newline is
    // made before it runs.
    if (static_cast<std::size_t>(chunk_.get() + kChunkSize - p_) < kMaxListingLineBytes + 1)
      WriteHeld();
    p_ = WriteListingLine(doc, settings_, p_);
    *p_++ = '\n';
  }
}

bool ListingOutput::Finish() {
  Start();
  WriteHeld();
  return std::fflush(stdout) == 0;
}

void ListingOutput::Flush() {
  WriteHeld();
  std::fflush(stdout);
}

void ListingOutput::Start() {
  if (started_) return;
  started_ = true;
  std::string header = ListingHeader(settings_) + '\n';
  std::fwrite(header.data(), 1, header.size(), stdout);
}

void ListingOutput::WriteHeld() {
  std::fwrite(chunk_.get(), 1, static_cast<std::size_t>(p_ - chunk_.get()), stdout);
  p_ = chunk_.get();
}

void JsonOutput::Add(const DOC& doc) {
  if (!catalogue_) {
    text_ += DocumentJson(doc);
  } else {
    if (!all_ && catalogue_->IsCatalogue(doc.iUDI)) return;
    text_ += DocumentJson(doc, catalogue_->Find(doc.iUDI));
  }
  if (text_.size() >= (1 << 17)) Flush();
}

void JsonOutput::Flush() {
  std::fwrite(text_.data(), 1, text_.size(), stdout);
  text_.clear();
}

bool JsonOutput::Finish() {
  Flush();
  return std::fflush(stdout) == 0;
}

}  // namespace orv::tool
