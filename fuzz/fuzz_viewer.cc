// The viewer on any document: the input's first bytes choose the line
// limits and the document's name, the rest is its stored bytes (a
// word-processor file's text area when it starts with an identifier) or
// its volume record. No line may hold more characters than the limit or a
// character that may not stand in a line. An external record's path on
// its volume, as extraction forms it, never leaves the volume.
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "retrieval/extract_volume.h"
#include "retrieval/view_document.h"
#include "retrieval/view_lines.h"
#include "store/folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  if (size < 3) return 0;
  ViewLimits limits;
  limits.line_characters = 1 + data[0] % 80;
  limits.width = data[1] % 90;
  const bool external = data[2] & 1;
  const char* name = (data[2] & 2) ? "LETTER.DOC" : "LETTER.TXT";
  std::string body(reinterpret_cast<const char*>(data + 3), size - 3);
  if (external) body = body.substr(0, body.find('\0'));
  fuzz::MemoryFile file(fuzz::MakeFolderBytes({body}, external, name));
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(file.path(), &folder).ok() || folder->docs().size() != 1) std::abort();
  ViewLines lines;
  if (!ViewDocumentLines(*folder, folder->docs()[0], limits, CountCharacters, &lines).ok())
    std::abort();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view utf8 = lines[i];
    std::u32string line;
    TextDecoder decoder;
    decoder.Decode(ConstBytes(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()),
                   &line);
    decoder.Finish(&line);
    // The notices stand as they are; the document's own lines keep the limit.
    const bool notice = external || utf8 == kViewDeletedLine || utf8 == kViewDamagedLine;
    if (!notice && line.size() > static_cast<std::size_t>(limits.line_characters)) std::abort();
    for (char32_t c : line)
      if (!MayStandInLine(c)) std::abort();
  }
  if (external) {
    std::string path;
    if (ExternalSourcePath("/mnt/volume", body, folder->docs()[0], &path).ok()) {
      if (path.rfind("/mnt/volume/", 0) != 0) std::abort();
      for (std::size_t at = 0; (at = path.find("/..", at)) != std::string::npos; ++at)
        if (at + 3 == path.size() || path[at + 3] == '/') std::abort();
    }
  }
  return 0;
}
