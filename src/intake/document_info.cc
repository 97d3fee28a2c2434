#include "intake/document_info.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "intake/document_readers.h"
#include "reader/reader_client.h"
#include "reader/recognise.h"
#include "store/text_codec.h"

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

// The older kinds by their identifiers: true when one was read.
bool GetOlderKindInfo(std::string_view path, ByteStream& stream, DocumentInfo* out) {
  DocumentInfo& info = *out;
  if (IsDocExtension(path)) {
    stream.Seek(0);
    std::uint16_t id = getw(stream);
    if (id == kDocV1Identifier) {
      info.kind = DocumentKind::kDoc1;
      GetInfoDOCv1(stream, &info);
      return true;
    }
    if (id == kDocV2Identifier) {
      info.kind = DocumentKind::kDoc2;
      GetInfoDOCv2(stream, &info);
      return true;
    }
  }
  stream.Seek(0);
  if (getw(stream) == kMhsIdentifier) {
    // The search for "To:" starts right behind the identifier.
    info.kind = DocumentKind::kMhs;
    GetInfoMHS(stream, &info);
    return true;
  }
  return false;
}

void GetTextInfo(ByteStream& stream, DocumentInfo* info) {
  stream.Seek(0);
  info->kind = DocumentKind::kText;
  GetFileInfo(stream, info);
}

DocumentKind KindOf(ForeignKind kind) {
  switch (kind) {
    case ForeignKind::kMail:
      return DocumentKind::kMail;
    case ForeignKind::kMbox:
      return DocumentKind::kMbox;
    case ForeignKind::kPdf:
      return DocumentKind::kPdf;
    case ForeignKind::kDocx:
      return DocumentKind::kDocx;
    case ForeignKind::kOdt:
      return DocumentKind::kOdt;
  }
  return DocumentKind::kText;
}

// The reader's outcome into the fields; a failure keeps the plain-text
// rules' fields and its reason.
void TakeReading(const Status& status, const ForeignDocument& doc, ByteStream& stream,
                 DocumentInfo* info) {
  DocumentKind kind = info->kind;
  if (!status.ok()) {
    GetTextInfo(stream, info);
    info->kind = kind;
    info->read_failure = status.message();
    return;
  }
  info->to = CutUtf8(doc.to, kToWidth);
  info->from = CutUtf8(doc.from, kFromWidth);
  info->subject = CutUtf8(doc.subject, kSubjectWidth);
  if (doc.date.known() && doc.date.year >= 1900 && doc.date.year < 1900 + 32767) {
    info->dated = true;
    info->own_date.d = static_cast<std::int16_t>(doc.date.day);
    info->own_date.m = static_cast<std::int16_t>(doc.date.month);
    info->own_date.y = static_cast<std::int16_t>(doc.date.year - 1900);
  }
}

// A file being recognised: its stream, and for today's kinds the bytes the
// reader is sent.
struct Recognised {
  std::unique_ptr<FileStream> stream;
  std::optional<ForeignKind> foreign;
  std::string bytes;
  Status status;  // a failure to read the bytes
};

Recognised Recognise(const std::string& path, DocumentInfo* info) {
  Recognised r;
  r.stream = FileStream::Open(path);
  if (!r.stream) {
    info->opened = false;
    return r;
  }
  if (GetOlderKindInfo(FullPath(path), *r.stream, info)) return r;
  r.foreign = ForeignKindOfFile(path);
  if (!r.foreign) {
    GetTextInfo(*r.stream, info);
    return r;
  }
  info->kind = KindOf(*r.foreign);
  r.status = ReadInputBytes(path, &r.bytes);
  return r;
}

}  // namespace

DocumentInfo GetDocumentInfo(std::string_view path, ByteStream& stream) {
  DocumentInfo info;
  if (!GetOlderKindInfo(path, stream, &info)) GetTextInfo(stream, &info);
  return info;
}

DocumentInfo GetDocumentInfo(const std::string& path) {
  return std::move(GetDocumentInfos({path}).front());
}

std::vector<DocumentInfo> GetDocumentInfos(const std::vector<std::string>& paths) {
  // Read in groups, so that a large batch holds a group's bytes at a time.
  constexpr std::size_t kGroup = 1024;
  std::vector<DocumentInfo> infos(paths.size());
  std::unique_ptr<ReaderPool> pool;
  for (std::size_t start = 0; start < paths.size(); start += kGroup) {
    std::size_t end = std::min(paths.size(), start + kGroup);
    std::vector<Recognised> group;
    std::vector<ReadRequest> requests;
    std::vector<std::size_t> requested;
    for (std::size_t i = start; i < end; ++i) {
      group.push_back(Recognise(paths[i], &infos[i]));
      Recognised& r = group.back();
      if (r.foreign && r.status.ok()) {
        requests.push_back({*r.foreign, r.bytes});
        requested.push_back(i);
      } else if (r.foreign) {
        TakeReading(r.status, {}, *r.stream, &infos[i]);
      }
    }
    if (requests.empty()) continue;
    if (!pool) pool = std::make_unique<ReaderPool>(ReaderHelpersFor(paths.size()));
    std::vector<ReadResult> results = pool->ReadAll(requests);
    for (std::size_t k = 0; k < results.size(); ++k) {
      std::size_t i = requested[k];
      TakeReading(results[k].status, results[k].doc, *group[i - start].stream, &infos[i]);
    }
  }
  return infos;
}

bool IsForeignKind(DocumentKind kind) {
  return kind == DocumentKind::kMail || kind == DocumentKind::kMbox || kind == DocumentKind::kPdf ||
         kind == DocumentKind::kDocx || kind == DocumentKind::kOdt;
}

std::string ReadFailureText(const std::string& path, const DocumentInfo& info) {
  if (info.read_failure.empty()) return {};
  std::string name = path.substr(path.rfind('/') + 1);
  return "Could not read " + name + ": " + info.read_failure + ". It was added with empty fields.";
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
    case DocumentKind::kMail:
      return "MAIL";
    case DocumentKind::kMbox:
      return "MBOX";
    case DocumentKind::kPdf:
      return "PDF";
    case DocumentKind::kDocx:
      return "DOCX";
    case DocumentKind::kOdt:
      return "ODT";
  }
  return "TEXT";
}

}  // namespace orv
