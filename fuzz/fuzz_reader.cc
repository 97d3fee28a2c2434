// Every reader of today's kinds on any bytes, in this process: the first
// byte picks the kind, the rest is the document. Whatever it holds, the
// reader returns (read or failed) with fields and text within their bounds
// and valid UTF-8.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "reader/foreign_document.h"
#include "reader/parse_document.h"
#include "base/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  if (size < 1) return 0;
  std::vector<Kind> read;  // the kinds the helper reads, from the table
  for (const KindRow& row : KindTable())
    if (ReadByHelper(row.kind)) read.push_back(row.kind);
  Kind kind = read[data[0] % read.size()];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ForeignDocument doc;
  if (!ReadForeign(kind, bytes, 0, &doc).ok()) return 0;
  for (const std::string* f : {&doc.to, &doc.from, &doc.subject})
    if (f->size() > kForeignFieldMax || !IsValidUtf8(*f) || f->find('\n') != std::string::npos)
      std::abort();
  if (doc.text.size() > kForeignTextMax || !IsValidUtf8(doc.text)) std::abort();
  return 0;
}
