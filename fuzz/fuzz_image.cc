// The image readers (TIFF with its fax codings, PNG, JPEG) on any bytes,
// in this process, with recognition on: whatever the bytes declare, the
// reader returns (read or failed) within its page bounds, with text of at
// most kForeignTextMax bytes of valid UTF-8.
#include <cstdlib>
#include <string_view>

#include "reader/foreign_document.h"
#include "reader/page_recognition.h"
#include "reader/parse_document.h"
#include "base/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  static const bool ready = (SetRecognitionRequest("eng", true), true);
  (void)ready;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ForeignDocument doc;
  if (!ReadForeign(Kind::kImage, bytes, 0, &doc).ok()) return 0;
  if (doc.text.size() > kForeignTextMax || !IsValidUtf8(doc.text)) std::abort();
  if (!doc.recognised) std::abort();
  return 0;
}
