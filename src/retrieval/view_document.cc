#include "retrieval/view_document.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "reader/reader_client.h"
#include "reader/kinds.h"
#include "reader/recognition.h"
#include "store/folder_format.h"
#include "base/text_codec.h"

namespace orv {

namespace {

// Text is read in blocks of this size; a document is read once.
constexpr std::size_t kReadBlock = 1 << 20;

Status ReadExactly(const Folder& folder, std::uint64_t at, Bytes dst) {
  std::size_t got = 0;
  Status s = folder.ReadAt(at, dst, &got);
  if (s.ok() && got < dst.size()) s = Status::IOError("the folder file ends before the document");
  if (!s.ok())
    return Status::IOError("?Read failed in " + folder.path() + " at " + std::to_string(at) + ": " +
                           s.message());
  return s;
}

}  // namespace

void TextDecoder::Decode(ConstBytes bytes, std::u32string* out) {
  std::size_t i = 0;
  if (pending_size_ > 0) {
    // The cut sequence and the first bytes of this piece, decoded until
    // the pending bytes are used up.
    std::uint8_t joined[8];
    std::size_t extra = std::min<std::size_t>(bytes.size(), 3);
    std::memcpy(joined, pending_, pending_size_);
    std::memcpy(joined + pending_size_, bytes.data(), extra);
    std::size_t n = pending_size_ + extra;
    std::size_t used = 0;
    while (used < pending_size_) {
      std::size_t got = DecodeUtf8Or1252(joined + used, n - used, false, out);
      if (got == 0) {  // still cut short: the piece was shorter than the rest of it
        std::memmove(pending_, joined + used, n - used);
        pending_size_ = n - used;
        return;
      }
      used += got;
    }
    // Decoding may have gone on into this piece's first bytes.
    i = used - pending_size_;
    pending_size_ = 0;
  }
  i += DecodeUtf8Or1252(bytes.data() + i, bytes.size() - i, false, out);
  pending_size_ = bytes.size() - i;
  std::memcpy(pending_, bytes.data() + i, pending_size_);
}

void TextDecoder::Finish(std::u32string* out) {
  DecodeUtf8Or1252(pending_, pending_size_, true, out);
  pending_size_ = 0;
}

Status FindTextArea(const Folder& folder, const DOC& doc, TextArea* area) {
  *area = TextArea{TextArea::Kind::kText, doc.lpPointer, doc.ulByteCount};
  if (doc.ulByteCount == 0) {
    area->kind = TextArea::Kind::kEmpty;
    return Status::Ok();
  }
  if (doc.ulByteCount < 2) return Status::Ok();

  std::uint8_t id[2];
  Status s = ReadExactly(folder, doc.lpPointer, id);
  if (!s.ok()) return s;
  Kind kind = KindOfStored(doc, std::string_view(reinterpret_cast<const char*>(id), 2), nullptr);
  if (kind != Kind::kDoc1 && kind != Kind::kDoc2) return Status::Ok();  // e.g. a plain .DOC file

  if (doc.ulByteCount < kWordTextOffset) {
    area->kind = TextArea::Kind::kDamaged;
    return Status::Ok();
  }
  std::uint8_t field[4];
  s = ReadExactly(folder, std::uint64_t{doc.lpPointer} + kWordLengthOffset, field);
  if (!s.ok()) return s;
  auto length = static_cast<std::int32_t>(getl(field));
  if (length < 0) {
    area->kind = TextArea::Kind::kDamaged;
  } else if (length == 0) {
    area->kind = TextArea::Kind::kEmpty;
  } else {
    area->start = std::uint64_t{doc.lpPointer} + kWordTextOffset;
    area->length = std::min<std::uint64_t>(static_cast<std::uint64_t>(length),
                                           doc.ulByteCount - kWordTextOffset);
    if (area->length == 0) area->kind = TextArea::Kind::kEmpty;
  }
  return Status::Ok();
}

Status ReadExternalRecord(const Folder& folder, const DOC& doc, std::string* text) {
  text->clear();
  VolumeRecord record;
  Status s = folder.ReadVolumeRecord(doc, &record);
  if (!s.ok())
    return Status::IOError("?Read failed in " + folder.path() + " at " +
                           std::to_string(doc.lpPointer) + ": " + s.message());
  const std::string shown = DisplayText(record.text);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Control characters of the record would reach a terminal or a label:
    // C0 and DEL, and C1 (U+0080-U+009F, in UTF-8 0xC2 0x80-0x9F).
    auto b = static_cast<unsigned char>(shown[i]);
    if (b == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
      ++i;
      continue;
    }
    if (b >= 0x20 && b != 0x7F) *text += shown[i];
  }
  return Status::Ok();
}

namespace {

// Of a document of today's kinds, the text its reader decodes (or the
// reader's failure, one line) into the breaker; *foreign false for others.
Status ViewForeignText(const Folder& folder, const DOC& doc, LineBreaker* breaker, bool* foreign) {
  *foreign = false;
  auto read_range = [&](std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    if (offset > doc.ulByteCount || doc.ulByteCount - offset < length) return std::string();
    Bytes dst(reinterpret_cast<std::uint8_t*>(bytes.data()), length);
    if (!ReadExactly(folder, doc.lpPointer + offset, dst).ok()) return std::string();
    return bytes;
  };
  std::string head = read_range(
      0, static_cast<std::size_t>(std::min<std::uint64_t>(doc.ulByteCount, kRecogniseHeadBytes)));
  Kind kind = KindOfStored(doc, head, read_range);
  if (!ReadByHelper(kind)) return Status::Ok();
  *foreign = true;
  std::string bytes = read_range(0, std::min<std::size_t>(doc.ulByteCount, kForeignInputMax));
  ForeignDocument read_doc;
  ReaderClient reader;
  Status s = reader.Read(kind, bytes, &read_doc);
  std::string text = s.ok() ? read_doc.text : "Could not read this document: " + s.message() + ".";
  if (s.ok() && read_doc.recognised) text = kRecognisedNote + std::string("\n\n") + text;
  // The breaker drops empty lines; here they part a mail's header block
  // from its text and paragraphs from each other, so each holds a blank.
  // A line ends at LF, CR LF or a CR alone.
  std::string shown;
  shown.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      c = '\n';
    }
    if (c == '\n' && (shown.empty() || shown.back() == '\n')) shown.push_back(' ');
    shown.push_back(c);
  }
  text = std::move(shown);
  std::u32string chars;
  TextDecoder decoder;
  decoder.Decode(ConstBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                 &chars);
  decoder.Finish(&chars);
  breaker->Put(chars);
  return Status::Ok();
}

}  // namespace

Status ViewDocumentLines(const Folder& folder, const DOC& doc, const ViewLimits& limits,
                         const LineMeasure& measure, ViewLines* out) {
  out->Clear();
  if (doc.wDocStatus & kStatusExternal) {
    out->AddUtf8(kViewExternalLine);
    std::string record;
    Status s = ReadExternalRecord(folder, doc, &record);
    if (s.ok()) out->AddUtf8(record);
    return s;
  }
  TextArea area;
  Status s = FindTextArea(folder, doc, &area);
  if (!s.ok()) return s;
  if (area.kind == TextArea::Kind::kEmpty) {
    out->AddUtf8(kViewDeletedLine);
    return s;
  }
  if (area.kind == TextArea::Kind::kDamaged) {
    out->AddUtf8(kViewDamagedLine);
    return s;
  }

  LineBreaker breaker(limits, measure, out);
  if (area.start == doc.lpPointer) {
    bool foreign = false;
    s = ViewForeignText(folder, doc, &breaker, &foreign);
    if (!s.ok() || foreign) {
      breaker.Finish();
      return s;
    }
  }
  TextDecoder decoder;
  std::vector<std::uint8_t> block(std::min<std::uint64_t>(area.length, kReadBlock));
  std::u32string chars;
  chars.reserve(block.size());
  const std::uint64_t end = area.start + area.length;
  for (std::uint64_t at = area.start; at < end && s.ok();) {
    Bytes piece(block.data(), std::min<std::uint64_t>(block.size(), end - at));
    s = ReadExactly(folder, at, piece);
    if (!s.ok()) break;
    chars.clear();
    decoder.Decode(piece, &chars);
    breaker.Put(chars);
    at += piece.size();
  }
  chars.clear();
  decoder.Finish(&chars);
  breaker.Put(chars);
  breaker.Finish();
  return s;
}

}  // namespace orv
