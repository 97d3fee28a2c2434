#include "intake/document_info.h"

#include <filesystem>
#include <system_error>

#include "intake/document_readers.h"

namespace orv {

namespace {

// The path as the details form builds it, for the extension test: absolute,
// without "." and ".." parts, so that "./letter.doc" is tested like
// "/home/jo/letter.doc". The file itself is opened by the path as given
// (a ".." behind a symbolic link leads elsewhere than its lexical form).
std::string FullPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return full.lexically_normal().string();
}

}  // namespace

DocumentInfo GetDocumentInfo(std::string_view path, ByteStream& stream) {
  DocumentInfo info;
  if (IsDocExtension(path)) {
    stream.Seek(0);
    std::uint16_t id = getw(stream);
    if (id == kDocV1Identifier) {
      info.kind = DocumentKind::kDoc1;
      GetInfoDOCv1(stream, &info);
      return info;
    }
    if (id == kDocV2Identifier) {
      info.kind = DocumentKind::kDoc2;
      GetInfoDOCv2(stream, &info);
      return info;
    }
  }
  stream.Seek(0);
  if (getw(stream) == kMhsIdentifier) {
    // The search for "To:" starts right behind the identifier.
    info.kind = DocumentKind::kMhs;
    GetInfoMHS(stream, &info);
    return info;
  }
  stream.Seek(0);
  info.kind = DocumentKind::kText;
  GetFileInfo(stream, &info);
  return info;
}

DocumentInfo GetDocumentInfo(const std::string& path) {
  std::unique_ptr<FileStream> stream = FileStream::Open(path);
  if (!stream) {
    DocumentInfo info;
    info.opened = false;
    return info;
  }
  return GetDocumentInfo(FullPath(path), *stream);
}

const char* DocumentKindName(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kDoc1:
      return "DOC1";
    case DocumentKind::kDoc2:
      return "DOC2";
    case DocumentKind::kMhs:
      return "MHS";
    case DocumentKind::kText:
      return "TEXT";
  }
  return "TEXT";
}

}  // namespace orv
