// The document readers on any bytes, as a DOC file of either version, an
// MHS message or plain text: every field stays within its width and holds
// no NUL. And the cells the listing lays those bytes out in: the pieces
// hold every byte once, in order, each at the cell where the one before
// ended.
#include <cstdlib>

#include "foundation/cell_text.h"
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

void CheckCells(std::string_view bytes) {
  std::string joined;
  int column = 0;
  for (const orv::CellPiece& p : orv::CellPieces(bytes)) {
    if (p.column != column || p.cells < 0 || p.cells > 2 * static_cast<int>(p.text.size()))
      std::abort();
    column += p.cells;
    joined += p.text;
  }
  if (joined != bytes || static_cast<std::size_t>(column) != orv::DisplayCells(bytes)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckCells(bytes);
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
