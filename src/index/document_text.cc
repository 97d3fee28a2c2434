#include "index/document_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/document_ids.h"
#include "reader/read_stored.h"
#include "reader/recognise.h"
#include "store/folder_format.h"
#include "base/ascii.h"
#include "base/text_codec.h"
#include "base/text_fold.h"

namespace orv::index {

namespace {

// Stored bytes are read in blocks of this size.
constexpr std::size_t kReadBlock = 1 << 20;

bool StartsWith(ConstBytes head, std::string_view prefix) {
  return head.size() >= prefix.size() &&
         std::memcmp(head.data(), prefix.data(), prefix.size()) == 0;
}

// The stored name's extension field, upper case.
std::string Extension(const DOC& doc) {
  std::string_view name = doc.cOldFileName;
  std::string ext(name.size() > 8 ? name.substr(8) : std::string_view());
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// Mail begins with header lines: a name, a colon, a value; one of them is
// a header every message has.
bool LooksLikeMail(ConstBytes head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("From ")) return true;  // an mbox separator line
  static constexpr std::string_view kHeaders[] = {
      "Received:", "Return-Path:", "Message-ID:", "MIME-Version:", "Delivered-To:", "Date:"};
  for (std::string_view h : kHeaders) {
    if (text.size() >= h.size() && EqualsIgnoringAsciiCase(text.substr(0, h.size()), h))
      return true;
  }
  return false;
}

// Find reads a document's first block of this size and tells its kind
// from it: the same head gives the same answer here.
constexpr std::size_t kFindHeadBytes = 256 * 1024;

}  // namespace

bool ReadForeign(const DOC& doc, const ReadFn& read, std::unique_ptr<ReaderClient>* reader,
                 ForeignDocument* out) {
  if ((doc.wDocStatus & kStatusExternal) || doc.ulByteCount == 0) return false;
  const std::string head =
      ReadStoredRange(read, doc, 0, std::min<std::size_t>(doc.ulByteCount, kFindHeadBytes));
  if (head.empty()) return false;
  return ReadStoredForeign(doc, head, read, reader, out);
}

const char* ForeignKindWord(ForeignKind kind) {
  switch (kind) {
    case ForeignKind::kPdf:
      return "pdf";
    case ForeignKind::kDocx:
      return "docx";
    case ForeignKind::kOdt:
      return "odt";
    case ForeignKind::kMail:
    case ForeignKind::kMbox:
      break;
  }
  return "mail";
}

std::string DocumentKind(const DOC& doc, ConstBytes head) {
  if (doc.wDocStatus & kStatusExternal) return "text";
  const std::string ext = Extension(doc);
  if (StartsWith(head, "%PDF-")) return "pdf";
  if (StartsWith(head, "PK\x03\x04")) {
    if (ext == "ODT") return "odt";
    if (ext == "DOC") return "docx";  // DOCX cut to the stored name's three letters
  }
  if (head.size() >= 2) {
    const std::uint16_t id = getw(head.data());
    if (ext == "DOC" && (id == kDocV1Identifier || id == kDocV2Identifier)) return "doc";
    if (id == kMhsIdentifier) return "mhs";
  }
  if (ext == "EML" || ext == "MBO" || LooksLikeMail(head)) return "mail";
  return "text";
}

Status DocumentText(const DOC& doc, const ReadFn& read,
                    const std::function<void(std::string_view piece)>& sink) {
  if ((doc.wDocStatus & kStatusExternal) || doc.ulByteCount == 0) return Status::Ok();
  std::vector<std::uint8_t> buffer(std::min<std::size_t>(kReadBlock, doc.ulByteCount) + 4);
  std::string decoded;
  std::size_t pending = 0;  // bytes of a character cut by the last block, at buffer's start
  std::uint64_t at = doc.lpPointer;
  std::uint64_t left = doc.ulByteCount;
  while (left > 0 || pending > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBlock));
    std::size_t got = 0;
    if (want > 0) {
      Status s = read(at, Bytes(buffer.data() + pending, want), &got);
      if (!s.ok()) return s;
      if (got < want)
        return Status::Corruption("?Index: the stored text of document " +
                                  std::to_string(doc.iUDI) + " ends before its size");
    }
    at += got;
    left -= got;
    const std::size_t n = pending + got;
    const bool at_end = left == 0;
    decoded.clear();
    std::size_t i = 0;
    while (i < n) {
      if (buffer[i] < 0x80) {
        std::size_t run = i + 1;
        while (run < n && buffer[run] < 0x80) ++run;
        decoded.append(reinterpret_cast<const char*>(buffer.data() + i), run - i);
        i = run;
        continue;
      }
      char32_t c;
      std::size_t len = DecodeChar(buffer.data() + i, n - i, at_end, &c);
      if (len == 0) break;  // cut by the block: completed from the next one
      AppendUtf8(c, decoded);
      i += len;
    }
    pending = n - i;
    std::memmove(buffer.data(), buffer.data() + i, pending);
    if (!decoded.empty()) sink(decoded);
  }
  return Status::Ok();
}

}  // namespace orv::index
