#include "intake/document_info.h"

#include <tuple>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "foundation/dates.h"
#include "intake/document_readers.h"
#include "reader/reader_client.h"
#include "reader/kinds.h"
#include "base/paths.h"
#include "base/text_codec.h"

namespace orv {

namespace {

// The path as the details form builds it, for the extension test: absolute,
// without "." and ".." parts, so that "./letter.doc" is tested like
// "/home/jo/letter.doc". The file itself is opened by the path as given
// (a ".." behind a symbolic link leads elsewhere than its lexical form).
// `cwd` is the working directory (empty when it cannot be known), asked
// once for a batch.
std::string FullPath(const std::string& path, const std::filesystem::path& cwd) {
  const std::filesystem::path given(path);
  if (given.is_absolute()) return given.lexically_normal().string();
  if (cwd.empty()) return path;
  return (cwd / given).lexically_normal().string();
}

std::filesystem::path WorkingDirectory() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : cwd;
}

void GetTextInfo(ByteStream& stream, DocumentInfo* info) {
  stream.Seek(0);
  info->kind = Kind::kText;
  GetFileInfo(stream, info);
}

// The readers of the older kinds: true when `kind` is one and was read.
bool GetOlderKindInfo(Kind kind, ByteStream& stream, DocumentInfo* info) {
  stream.Seek(0);
  switch (kind) {
    case Kind::kDoc1:
      GetInfoDOCv1(stream, info);
      break;
    case Kind::kDoc2:
      GetInfoDOCv2(stream, info);
      break;
    case Kind::kMhs:
      // The search for "To:" starts right behind the identifier.
      stream.Seek(2);
      GetInfoMHS(stream, info);
      break;
    default:
      return false;
  }
  info->kind = kind;
  return true;
}

// The reader's outcome into the fields; a failure keeps the plain-text
// rules' fields and its reason.
void TakeReading(const Status& status, const ForeignDocument& doc, ByteStream& stream,
                 DocumentInfo* info) {
  Kind kind = info->kind;
  if (!status.ok()) {
    GetTextInfo(stream, info);
    info->kind = kind;
    info->read_failure = status.message();
    return;
  }
  // A scan whose text was recognised already (the cache of recognised
  // text): the plain-text rules on that text.
  if (doc.recognised && !doc.text.empty()) {
    MemoryStream recognised(doc.text);
    GetTextInfo(recognised, info);
    info->kind = kind;
    return;
  }
  info->to = CutUtf8(doc.to, kToWidth);
  info->from = CutUtf8(doc.from, kFromWidth);
  info->subject = CutUtf8(doc.subject, kSubjectWidth);
  for (auto [whole, cut, text] :
       {std::tuple{&info->whole_to, &info->to, &doc.to},
        std::tuple{&info->whole_from, &info->from, &doc.from},
        std::tuple{&info->whole_subject, &info->subject, &doc.subject}})
    if (cut->size() < text->size()) *whole = *text;
  if (doc.date.known() && (doc.date.year < kFirstYear || doc.date.year > kLastYear)) {
    info->unstorable_date = std::to_string(doc.date.month) + "/" + std::to_string(doc.date.day) +
                            "/" + std::to_string(doc.date.year);
  } else if (doc.date.known()) {
    info->dated = true;
    info->own_date.d = static_cast<std::int16_t>(doc.date.day);
    info->own_date.m = static_cast<std::int16_t>(doc.date.month);
    info->own_date.y = static_cast<std::int16_t>(doc.date.year - 1900);
  }
}

// Files up to this size are read whole, once, for every test; larger ones
// are streamed and read whole only when they are of today's kinds.
constexpr std::uint64_t kReadWholeBelow = 1u << 20;

// One file between its kind test and the reader's answer: what is read of
// it, and whether the reader is still to read it.
struct FileReading {
  DocumentInfo info;
  std::unique_ptr<FileStream> file;
  std::string bytes;
  std::unique_ptr<MemoryStream> memory;
  ByteStream* stream = nullptr;
  bool for_reader = false;
};

// The kind test and, for the kinds read here, the reading of one file;
// the kinds the reader reads have their bytes ready for it.
// One open of the file serves the kind test, the fields and the bytes the
// reader is given.
void PrepareFile(const std::string& path, const std::filesystem::path& cwd, FileReading* r) {
  r->file = FileStream::Open(path);
  if (!r->file) {
    r->info.opened = false;
    return;
  }
  r->stream = r->file.get();
  bool small = r->file->size() < kReadWholeBelow;
  if (small && r->file->ReadFromStart(kForeignInputMax, &r->bytes)) {
    r->memory = std::make_unique<MemoryStream>(r->bytes);
    r->stream = r->memory.get();
  } else {
    small = false;
  }
  const std::string full_path = FullPath(path, cwd);
  const Kind kind = small ? KindOfBytes(r->bytes, ExtensionOf(full_path))
                          : KindOfFile(path, ExtensionOf(full_path));
  if (GetOlderKindInfo(kind, *r->stream, &r->info)) return;
  if (!ReadByHelper(kind)) {
    GetTextInfo(*r->stream, &r->info);
    return;
  }
  r->info.kind = kind;
  // A larger file's bytes for the reader, through the descriptor already open.
  Status s;
  if (!small && !r->file->ReadFromStart(kForeignInputMax, &r->bytes))
    s = Status::IOError(std::strerror(errno));
  if (!s.ok()) {
    TakeReading(s, ForeignDocument{}, *r->stream, &r->info);
    return;
  }
  r->for_reader = true;
}

// The kind test and the reading of one file, with the calling worker's
// reader (started when first needed).
DocumentInfo ReadInfo(const std::string& path, const std::filesystem::path& cwd,
                      std::unique_ptr<ReaderClient>* reader) {
  FileReading r;
  PrepareFile(path, cwd, &r);
  if (r.for_reader) {
    if (!*reader) *reader = std::make_unique<ReaderClient>();
    ForeignDocument doc;
    Status s = (*reader)->Read(r.info.kind, r.bytes, &doc, false);
    TakeReading(s, doc, *r.stream, &r.info);
  }
  return std::move(r.info);
}

}  // namespace

DocumentInfo GetDocumentInfo(std::string_view path, ByteStream& stream) {
  // The first bytes are all the older kinds' tests look at.
  std::string head;
  stream.Seek(0);
  while (head.size() < kRecogniseHeadBytes) {
    std::string_view piece = stream.Buffered();
    if (piece.empty()) break;
    piece = piece.substr(0, kRecogniseHeadBytes - head.size());
    head += piece;
    stream.Consume(piece.size());
  }
  DocumentInfo info;
  Kind kind = RecogniseKind({head, head.size(), nullptr, ExtensionOf(path)});
  if (!GetOlderKindInfo(kind, stream, &info)) GetTextInfo(stream, &info);
  return info;
}

DocumentInfo GetDocumentInfo(const std::string& path) {
  std::unique_ptr<ReaderClient> reader;
  return ReadInfo(path, WorkingDirectory(), &reader);
}

std::vector<DocumentInfo> GetDocumentInfos(const std::vector<std::string>& paths) {
  // Several workers, each with a reader helper of its own, take the files
  // in turn; the results land in their places.
  std::vector<DocumentInfo> infos(paths.size());
  std::atomic<std::size_t> next{0};
  const std::filesystem::path cwd = WorkingDirectory();
  // Each worker prepares its next file while the helper reads the last
  // (a FileReading stays in place: its stream views its bytes).
  auto work = [&] {
    std::unique_ptr<ReaderClient> reader;
    std::unique_ptr<FileReading> sent;  // with the reader
    std::size_t sent_at = 0;
    auto take_answer = [&] {
      ForeignDocument doc;
      Status s = reader->End(&doc);
      TakeReading(s, doc, *sent->stream, &sent->info);
      infos[sent_at] = std::move(sent->info);
      sent.reset();
    };
    for (std::size_t i; (i = next++) < paths.size();) {
      auto r = std::make_unique<FileReading>();
      PrepareFile(paths[i], cwd, r.get());
      if (sent) take_answer();
      if (!r->for_reader) {
        infos[i] = std::move(r->info);
        continue;
      }
      if (!reader) reader = std::make_unique<ReaderClient>();
      sent = std::move(r);
      sent_at = i;
      reader->Begin(sent->info.kind, sent->bytes, false);
    }
    if (sent) take_answer();
  };
  int workers = paths.size() < 2 ? 1 : ReaderHelpersFor(paths.size());
  std::vector<std::thread> threads;
  for (int t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer workers, same result
    }
  }
  work();
  for (std::thread& t : threads) t.join();
  return infos;
}

std::string ReadFailureText(const std::string& path, const DocumentInfo& info) {
  if (info.read_failure.empty()) return {};
  return "Could not read " + BaseName(path) + ": " + info.read_failure +
         ". It was added with empty fields.";
}

std::string DateNoteText(const std::string& path, const DocumentInfo& info) {
  if (info.unstorable_date.empty()) return {};
  return BaseName(path) + " is dated " + info.unstorable_date + ", outside the years " +
         std::to_string(kFirstYear) + "-" + std::to_string(kLastYear) +
         " that a folder holds: it was added with the file's date.";
}

}  // namespace orv
