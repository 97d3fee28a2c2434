#include "store/folder_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A field's value as it may be shown: control characters masked. `value`
// has N readable bytes.
template <std::size_t N>
void AssignMasked(const char* value, std::size_t length, FixedText<N>* out) {
  std::string shown = MaskControls(std::string_view(value, length));  // never longer
  const std::size_t shown_length = shown.size();
  shown.resize(N, ' ');  // AssignField reads N bytes
  out->AssignField(shown.data(), shown_length);
}

constexpr char kBlanks[] = "                                        ";
static_assert(sizeof kBlanks - 1 >= kSubjectWidth);

// The bytes of an entry that hold its texts, 6..101: the To, From and
// Subject fields, the date and the stored name. Two masks over them, bit i
// for byte kTextsOffset + i: which are NUL, and which MayHoldControls
// counts (below 0x20, 0x7F and above). Bits 0..63 in lo, 64..95 in hi.
constexpr std::size_t kTextsOffset = kToOffset;
constexpr std::size_t kTextsSize = 96;
static_assert(kNameOffset + kNameWidth <= kTextsOffset + kTextsSize);
static_assert(kTextsOffset + kTextsSize <= kEntrySize);
struct TextMasks {
  std::uint64_t nul_lo, nul_hi, odd_lo, odd_hi;
};

#if defined(__SSE2__)
TextMasks MasksOf(const std::uint8_t* texts) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), limit = _mm_set1_epi8(0x21);
  std::uint64_t nul[6], odd[6];
  for (int i = 0; i < 6; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texts + 16 * i));
    nul[i] = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    // One more, as a signed byte: 0x00-0x1F become 0x01-0x20, 0x7F-0xFE
    // negative and 0xFF 0x00, all below 0x21; 0x20-0x7E become 0x21-0x7F.
    odd[i] = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, one), limit)));
  }
  return {nul[0] | nul[1] << 16 | nul[2] << 32 | nul[3] << 48, nul[4] | nul[5] << 16,
          odd[0] | odd[1] << 16 | odd[2] << 32 | odd[3] << 48, odd[4] | odd[5] << 16};
}
#else
TextMasks MasksOf(const std::uint8_t* texts) {
  TextMasks m{};
  for (std::size_t i = 0; i < kTextsSize; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const std::uint8_t b = texts[i];
    (i < 64 ? m.nul_lo : m.nul_hi) |= b == 0 ? bit : 0;
    (i < 64 ? m.odd_lo : m.odd_hi) |= b < 0x20 || b >= 0x7F ? bit : 0;
  }
  return m;
}
#endif

// A text field of width N into a record's field from its bits of the
// masks (bit 0 its first byte): N blanks when the first byte is NUL, else
// the bytes before the first NUL, masked when one may be a control.
template <std::size_t N>
inline void TakeField(const std::uint8_t* field, std::uint64_t nul, std::uint64_t odd,
                      FixedText<N>* out) {
  static_assert(N < 64);
  constexpr std::uint64_t kField = (std::uint64_t{1} << N) - 1;
  nul = (nul & kField) | (std::uint64_t{1} << N);  // no NUL: the whole field
  const auto* text = reinterpret_cast<const char*>(field);
  if (nul & 1) {
    out->AssignField(kBlanks, N);
    return;
  }
  const std::size_t length = static_cast<std::size_t>(std::countr_zero(nul));
  if (odd & ((std::uint64_t{1} << length) - 1)) [[unlikely]]
    AssignMasked(text, length, out);
  else
    out->AssignField(text, length);
}

// The plain reading of a field, byte by byte, for ReferenceDecodeEntry.
template <std::size_t N>
void ReferenceField(const std::uint8_t* field, FixedText<N>* out) {
  const auto* text = reinterpret_cast<const char*>(field);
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

template <std::size_t N>
void MaskField(FixedText<N>* field) {
  const std::string text(field->data(), field->size());  // AssignMasked copies from it
  if (MayHoldControls(text)) AssignMasked(text.data(), text.size(), field);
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
  // Every text's NULs and possible controls found at once, 16 bytes at a
  // time: field lengths vary from entry to entry, and a branch on each
  // byte would be guessed wrong.
  const std::uint8_t* texts = entry + kTextsOffset;
  const TextMasks m = MasksOf(texts);
  constexpr unsigned kFrom = kFromOffset - kTextsOffset, kSubject = kSubjectOffset - kTextsOffset,
                     kName = kNameOffset - kTextsOffset;
  static_assert(kFrom + kFromWidth <= 64 && kSubject < 64 && kSubject + kSubjectWidth > 64 &&
                kName >= 64);
  TakeField(entry + kToOffset, m.nul_lo, m.odd_lo, &doc->zsTo);
  TakeField(entry + kFromOffset, m.nul_lo >> kFrom, m.odd_lo >> kFrom, &doc->zsFrom);
  TakeField(entry + kSubjectOffset, m.nul_lo >> kSubject | m.nul_hi << (64 - kSubject),
            m.odd_lo >> kSubject | m.odd_hi << (64 - kSubject), &doc->zsSubject);
  doc->iYear = entry[kYearOffset];
  doc->iMonth = entry[kMonthOffset];
  doc->iDay = entry[kDayOffset];
  // A name written by this program holds no NUL, but the field is read as
  // a C string all the same: a NUL ends it.
  TakeField(entry + kNameOffset, m.nul_hi >> (kName - 64), m.odd_hi >> (kName - 64),
            &doc->cOldFileName);
  doc->ulByteCount = getl(entry + kCountOffset);
  doc->wDocStatus = getw(entry + kStatusOffset);
}

void ReferenceDecodeEntry(const std::uint8_t* entry, DOC* doc) {
  doc->iUDI = getw(entry + kIdOffset);
  doc->lpPointer = getl(entry + kPointerOffset);
  ReferenceField(entry + kToOffset, &doc->zsTo);
  ReferenceField(entry + kFromOffset, &doc->zsFrom);
  ReferenceField(entry + kSubjectOffset, &doc->zsSubject);
  doc->iYear = entry[kYearOffset];
  doc->iMonth = entry[kMonthOffset];
  doc->iDay = entry[kDayOffset];
  ReferenceField(entry + kNameOffset, &doc->cOldFileName);
  doc->ulByteCount = getl(entry + kCountOffset);
  doc->wDocStatus = getw(entry + kStatusOffset);
}

}  // namespace orv
