#include "store/folder_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/coding.h"
#include "base/text_codec.h"

namespace orv {

void EncodeNewHeader(const std::tm& created, std::uint8_t* out) {
  std::memset(out, 0, kHeaderSize);
  putw(kVersion, out + kVersionOffset);
  putl(kHeaderSize, out + kFirstBlockOffset);
  putw(kDefaultIndexSize, out + kIndexSizeOffset);
  out[kCreatedOffset] = static_cast<std::uint8_t>(created.tm_year);
  out[kCreatedOffset + 1] = static_cast<std::uint8_t>(created.tm_mon);
  out[kCreatedOffset + 2] = static_cast<std::uint8_t>(created.tm_mday);
}

FolderHeader DecodeHeader(const std::uint8_t* header) {
  FolderHeader h;
  h.first_block = getl(header + kFirstBlockOffset);
  h.index_size = getw(header + kIndexSizeOffset);
  h.last_id = getw(header + kLastIdOffset);
  return h;
}

void WriteTextField(std::string_view value, std::size_t width, std::uint8_t* out) {
  if (value.size() >= width) {
    std::memcpy(out, value.data(), width);
    return;
  }
  std::memcpy(out, value.data(), value.size());
  out[value.size()] = 0;
  std::memset(out + value.size() + 1, ' ', width - value.size() - 1);
}

std::string StoredName(std::string_view file_name) {
  constexpr std::size_t kBaseWidth = 8;
  std::size_t dot = file_name.find('.');
  std::string_view base = file_name.substr(0, dot);
  std::string name(base.substr(0, CharacterCut(base, kBaseWidth)));
  name.resize(kBaseWidth, ' ');
  if (dot != std::string_view::npos) {
    std::string_view extension = file_name.substr(dot + 1);
    name += extension.substr(0, CharacterCut(extension, kNameWidth - kBaseWidth));
  }
  name.resize(kNameWidth, ' ');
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
  name.resize(kNameWidth, ' ');
  std::memcpy(out + kNameOffset, name.data(), kNameWidth);
  putl(doc.ulByteCount, out + kCountOffset);
  putw(doc.wDocStatus, out + kStatusOffset);
}

namespace {

// The length of a text field's value: the bytes before the first NUL,
// found eight bytes at a time straight from the entry. The last word may
// run past the field into the entry's next bytes; they are not counted.
template <std::size_t N>
std::size_t FieldLength(const std::uint8_t* field) {
  // Every word is looked at and the first zero picked without a branch on
  // the text: field lengths vary from entry to entry and would be guessed wrong.
  std::size_t length = N;
  for (std::size_t i = (N + 7) / 8 * 8; i != 0;) {
    i -= 8;
    const std::uint64_t word = getll(field + i);  // field[i] its lowest byte
    // A set high bit for each zero byte (and perhaps for bytes after the
    // first zero, which the lowest set bit never is).
    std::uint64_t zero = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
    length = zero ? i + static_cast<std::size_t>(std::countr_zero(zero) / 8) : length;
  }
  return std::min(N, length);
}
// The words read for the last field end inside the entry.
static_assert(kSubjectOffset + (kSubjectWidth + 7) / 8 * 8 <= kEntrySize);
static_assert(kToOffset + (kToWidth + 7) / 8 * 8 <= kEntrySize);
static_assert(kNameOffset + (kNameWidth + 7) / 8 * 8 <= kEntrySize);

// Whether the first `length` bytes of an entry's field hold a byte that
// is not printable ASCII (MayHoldControls), eight at a time: the field's
// words all lie inside the entry (asserted above for each field).
template <std::size_t N>
bool FieldMayHoldControls(const char* field, std::size_t length) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < (N + 7) / 8; ++i) {
    std::uint64_t word = getll(reinterpret_cast<const std::uint8_t*>(field) + 8 * i);
    // The bytes past the value count as 'A': a mask of the value's bytes.
    const std::size_t in = length > 8 * i ? std::min<std::size_t>(length - 8 * i, 8) : 0;
    const std::uint64_t keep = in == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * in)) - 1;
    word = (word & keep) | (0x4141414141414141ull & ~keep);
    const std::uint64_t del = word ^ (0x7F * kOnes);
    any |= (word & kHighs) | ((word - 0x20 * kOnes) & ~word & kHighs) |
           ((del - kOnes) & ~del & kHighs);
  }
  return any != 0;
}
static_assert(kFromOffset + (kFromWidth + 7) / 8 * 8 <= kEntrySize);

// A field's value as it may be shown: control characters masked. `value`
// has N readable bytes; `checked` tells that it may hold one.
template <std::size_t N>
void AssignShown(const char* value, std::size_t length, bool checked, FixedText<N>* out) {
  if (!checked) {
    out->AssignField(value, length);
    return;
  }
  std::string_view text(value, length);
  std::string shown = MaskControls(text);  // never longer than the text
  const std::size_t shown_length = shown.size();
  shown.resize(N, ' ');  // AssignField reads N bytes
  out->AssignField(shown.data(), shown_length);
}

// A text field into a record's field, without building a std::string:
// W blanks when the first byte is NUL, else the bytes before the first NUL.
template <std::size_t N>
void DecodeField(const std::uint8_t* field, FixedText<N>* out) {
  static constexpr char kBlanks[] = "                                        ";
  static_assert(sizeof kBlanks - 1 >= N);
  if (field[0] == 0)
    out->AssignField(kBlanks, N);
  else {
    const auto* text = reinterpret_cast<const char*>(field);
    const std::size_t length = FieldLength<N>(field);
    AssignShown(text, length, FieldMayHoldControls<N>(text, length), out);
  }
}

}  // namespace

namespace {
template <std::size_t N>
void MaskField(FixedText<N>* field) {
  const std::string text(field->data(), field->size());  // AssignShown copies from it
  if (MayHoldControls(text)) AssignShown(text.data(), text.size(), true, field);
}
}  // namespace

void MaskControlsOf(DOC* doc) {
  MaskField(&doc->zsTo);
  MaskField(&doc->zsFrom);
  MaskField(&doc->zsSubject);
  MaskField(&doc->cOldFileName);
}

void DecodeEntry(const std::uint8_t* entry, DOC* doc) {
  doc->iUDI = getw(entry + kIdOffset);
  doc->lpPointer = getl(entry + kPointerOffset);
  DecodeField(entry + kToOffset, &doc->zsTo);
  DecodeField(entry + kFromOffset, &doc->zsFrom);
  DecodeField(entry + kSubjectOffset, &doc->zsSubject);
  doc->iYear = entry[kYearOffset];
  doc->iMonth = entry[kMonthOffset];
  doc->iDay = entry[kDayOffset];
  // A name written by this program holds no NUL, but the field is read as
  // a C string all the same: a NUL ends it.
  DecodeField(entry + kNameOffset, &doc->cOldFileName);
  doc->ulByteCount = getl(entry + kCountOffset);
  doc->wDocStatus = getw(entry + kStatusOffset);
}

}  // namespace orv
