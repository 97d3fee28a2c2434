// What the calling process itself reads of foreign bytes: the kind test
// (header block, zip directory), the mbox split in pieces of every size,
// and the helper's answers. None may read outside the data; a split in
// pieces gives what a split in one piece gives; an answer that decodes
// holds only what the framing allows.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reader/mbox_split.h"
#include "reader/reader_protocol.h"
#include "reader/kinds.h"
#include "base/text_codec.h"

namespace {

std::vector<std::string> Split(std::string_view bytes, std::size_t piece) {
  std::vector<std::string> messages;
  orv::MboxSplitter splitter([&](std::string_view m) {
    messages.emplace_back(m);
    return true;
  });
  for (std::size_t at = 0; at < bytes.size(); at += piece) splitter.Feed(bytes.substr(at, piece));
  splitter.Finish();
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)KindOfBytes(bytes, "doc");
  if (size > 0 && Split(bytes, 1 + data[0] % 7) != Split(bytes, bytes.size())) std::abort();
  ForeignDocument doc;
  if (DecodeAnswer(bytes, &doc).ok()) {
    for (const std::string* f : {&doc.to, &doc.from, &doc.subject, &doc.text})
      if (!IsValidUtf8(*f)) std::abort();
    if (doc.date.known() && (doc.date.month < 1 || doc.date.month > 12)) std::abort();
  }
  return 0;
}
