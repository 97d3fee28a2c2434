/*
 * Translates between the bytes of a folder file and the structs the program works with: the
 * header, and the index entries with their fixed-width texts. Encoding cuts or pads each text to
 * its field's width; field-by-field decoding reads the same offsets back and masks control
 * characters in the texts. No state is kept and no I/O is done, so callers supply buffers of full
 * size and judge the decoded numbers themselves.
 */
#include "store/folder_format.h"

#include <algorithm>
#include <bit>
#include <cstring>


#include "base/coding.h"
#include "base/text_codec.h"
#include "store/entry_decode.h"

namespace orv {

void EncodeNewHeader(const std::tm& created, std::uint8_t* out) {
  std::memset(out, 0, kHeaderSize);
  putw(kVersion, out + kVersionOffset);
  // The first index block stands directly behind the header; Create counts on this when it writes
  // both from one zeroed buffer.
  putl(kHeaderSize, out + kFirstBlockOffset);
  putw(kDefaultIndexSize, out + kIndexSizeOffset);
  // tm_year counts from 1900 and tm_mon from 0, and both are stored that way: 5 March 2024 gives
  // the bytes 124, 2, 5.
  out[kCreatedOffset] = static_cast<std::uint8_t>(created.tm_year);
  out[kCreatedOffset + 1] = static_cast<std::uint8_t>(created.tm_mon);
  out[kCreatedOffset + 2] = static_cast<std::uint8_t>(created.tm_mday);
}

// Checks nothing: ScanBlocks makes sure the header was read whole before the call and refuses a
// bad index size after it.
FolderHeader DecodeHeader(const std::uint8_t* header) {
  FolderHeader h;
  h.first_block = getl(header + kFirstBlockOffset);
  h.index_size = getw(header + kIndexSizeOffset);
  h.last_id = getw(header + kLastIdOffset);
  return h;
}

void WriteTextField(std::string_view value, std::size_t width, std::uint8_t* out) {
  // A text that fills the field gets no zero byte, so a reader must stop at the width as well.
  if (value.size() >= width) {
    std::memcpy(out, value.data(), width);
    return;
  }
  std::memcpy(out, value.data(), value.size());
  out[value.size()] = 0;
  // "Bob" in a field of 20 becomes 3 letters, a zero and 16 blanks.
  std::memset(out + value.size() + 1, ' ', width - value.size() - 1);
}

std::string StoredName(std::string_view file_name) {
  constexpr std::size_t kBaseWidth = 8;
  // The first dot splits the name, so "a.b.c" has the base "a" and the extension "b.c".
  std::size_t dot = file_name.find('.');
  std::string_view base = file_name.substr(0, dot);
  std::string name(base.substr(0, CharacterCut(base, kBaseWidth)));
  // Padding the base before the extension is added makes the extension start at byte 8 even after
  // a short base.
  name.resize(kBaseWidth, ' ');
  if (dot != std::string_view::npos) {
    std::string_view extension = file_name.substr(dot + 1);
    name += extension.substr(0, CharacterCut(extension, kNameWidth - kBaseWidth));
  }
  name.resize(kNameWidth, ' ');
  // Keeps an ordinary file from taking the name reserved for the program's own documents.
  if (name == kProgramStoredName) name[0] = '-';
  return name;
}

void EncodeEntry(const DOC& doc, std::uint8_t* out) {
  putw(doc.iUDI, out + kIdOffset);
  putl(doc.lpPointer, out + kPointerOffset);
  WriteTextField(doc.zsTo, kToWidth, out + kToOffset);
  WriteTextField(doc.zsFrom, kFromWidth, out + kFromOffset);
  WriteTextField(doc.zsSubject, kSubjectWidth, out + kSubjectOffset);
  out[kYearOffset] = static_cast<std::uint8_t>(doc.iYear);
  out[kMonthOffset] = static_cast<std::uint8_t>(doc.iMonth);
  out[kDayOffset] = static_cast<std::uint8_t>(doc.iDay);
  std::string name = doc.cOldFileName.str();
  // Makes the string exactly kNameWidth long, so that the copy below cannot read past its end.
  name.resize(kNameWidth, ' ');
  std::memcpy(out + kNameOffset, name.data(), kNameWidth);
  putl(doc.ulByteCount, out + kCountOffset);
  putw(doc.wDocStatus, out + kStatusOffset);
}

namespace {

// A field's value as it may be shown: control characters masked. `value`
// has N readable bytes.
template <std::size_t N>
void AssignMasked(const char* value, std::size_t length, FixedText<N>* out) {
  std::string shown = MaskControls(std::string_view(value, length));  // never longer
  const std::size_t shown_length = shown.size();
  shown.resize(N, ' ');  // AssignField reads N bytes
  out->AssignField(shown.data(), shown_length);
}

template <std::size_t N>
void MaskField(FixedText<N>* field) {
  const std::string text(field->data(), field->size());  // AssignMasked copies from it
  if (MayHoldControls(text)) AssignMasked(text.data(), text.size(), field);
}

}  // namespace

namespace entry_decode {

template <std::size_t N>
void PlainField(const std::uint8_t* field, FixedText<N>* out) {
  const auto* text = reinterpret_cast<const char*>(field);
  // An empty text is stored as a leading zero and read back as blanks.
  if (field[0] == 0) {
    out->AssignField(kBlanks, N);
    return;
  }
  std::size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  if (MayHoldControls(std::string_view(text, length)))
    AssignMasked(text, length, out);
  else
    out->AssignField(text, length);
}
template void PlainField(const std::uint8_t*, FixedText<kToWidth>*);
template void PlainField(const std::uint8_t*, FixedText<kSubjectWidth>*);
template void PlainField(const std::uint8_t*, FixedText<kNameWidth>*);

}  // namespace entry_decode

void MaskControlsOf(DOC* doc) {
  MaskField(&doc->zsTo);
  MaskField(&doc->zsFrom);
  MaskField(&doc->zsSubject);
  MaskField(&doc->cOldFileName);
}

void DecodeEntry(const std::uint8_t* entry, DOC* doc) { entry_decode::Decode(entry, doc); }

void ReferenceDecodeEntry(const std::uint8_t* entry, DOC* doc) {
  doc->iUDI = getw(entry + kIdOffset);
  doc->lpPointer = getl(entry + kPointerOffset);
  entry_decode::PlainField(entry + kToOffset, &doc->zsTo);
  entry_decode::PlainField(entry + kFromOffset, &doc->zsFrom);
  entry_decode::PlainField(entry + kSubjectOffset, &doc->zsSubject);
  doc->iYear = entry[kYearOffset];
  doc->iMonth = entry[kMonthOffset];
  doc->iDay = entry[kDayOffset];
  entry_decode::PlainField(entry + kNameOffset, &doc->cOldFileName);
  doc->ulByteCount = getl(entry + kCountOffset);
  doc->wDocStatus = getw(entry + kStatusOffset);
}

}  // namespace orv
