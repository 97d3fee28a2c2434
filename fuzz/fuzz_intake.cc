// The document readers on any bytes, as a DOC file of either version, an
// MHS message or plain text: every field stays within its width and holds
// no NUL.
#include <cstdlib>

#include "intake/byte_stream.h"
#include "intake/document_info.h"
#include "intake/document_readers.h"
#include "store/folder_format.h"

namespace {

void CheckFields(const orv::DocumentInfo& info) {
  if (info.to.size() > orv::kToWidth || info.from.size() > orv::kFromWidth ||
      info.subject.size() > orv::kSubjectWidth)
    std::abort();
  for (const std::string* f : {&info.to, &info.from, &info.subject})
    if (f->find('\0') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* path : {"/letters/LETTER.DOC", "/letters/LETTER.TXT"}) {
    MemoryStream stream(bytes);
    CheckFields(GetDocumentInfo(path, stream));
  }
  using Reader = void (*)(ByteStream&, DocumentInfo*);
  for (Reader reader :
       {Reader(GetInfoDOCv1), Reader(GetInfoDOCv2), Reader(GetInfoMHS), Reader(GetFileInfo)}) {
    MemoryStream stream(bytes);
    DocumentInfo info;
    reader(stream, &info);
    CheckFields(info);
  }
  return 0;
}
