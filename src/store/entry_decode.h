// The fast reading of an index entry (DecodeEntry), inline for the loops
// that read every entry of a folder: the chain walker's slots.
//
// One mask over the bytes that hold the texts tells, for each, whether it
// is one MayHoldControls counts (below 0x20, 0x7F and above, NUL among
// them). Within a field, the first such byte is either its NUL, and the
// text before it is printable ASCII as it stands, or the field holds one
// before its end and is read the plain way (ReferenceDecodeEntry's), which
// masks it.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/coding.h"
#include "store/doc.h"
#include "store/folder_format.h"

namespace orv::entry_decode {

// The field read byte by byte: N blanks when its first byte is NUL, else
// the bytes before the first NUL, masked when one may be a control.
template <std::size_t N>
void PlainField(const std::uint8_t* field, FixedText<N>* out);
extern template void PlainField(const std::uint8_t*, FixedText<kToWidth>*);
extern template void PlainField(const std::uint8_t*, FixedText<kSubjectWidth>*);
extern template void PlainField(const std::uint8_t*, FixedText<kNameWidth>*);

inline constexpr char kBlanks[] = "                                        ";
static_assert(sizeof kBlanks - 1 >= kSubjectWidth);

// The bytes 6..101: To, From, Subject, the date and the stored name. Bit i
// of lo (i < 64) or of hi (i - 64) stands for byte kTextsOffset + i.
inline constexpr std::size_t kTextsOffset = kToOffset;
inline constexpr std::size_t kTextsSize = 96;
static_assert(kNameOffset + kNameWidth <= kTextsOffset + kTextsSize);
static_assert(kTextsOffset + kTextsSize <= kEntrySize);
struct OddMask {
  std::uint64_t lo, hi;
};

inline OddMask OddBytes(const std::uint8_t* texts) {
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1), limit = _mm_set1_epi8(0x21);
  std::uint64_t odd[6];
  for (int i = 0; i < 6; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texts + 16 * i));
    // One more, as a signed byte: 0x00-0x1F become 0x01-0x20, 0x7F-0xFE
    // negative and 0xFF 0x00, all below 0x21; 0x20-0x7E become 0x21-0x7F.
    odd[i] = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, one), limit)));
  }
  return {odd[0] | odd[1] << 16 | odd[2] << 32 | odd[3] << 48, odd[4] | odd[5] << 16};
#else
  OddMask m{0, 0};
  for (std::size_t i = 0; i < kTextsSize; ++i) {
    const std::uint8_t b = texts[i];
    if (b < 0x20 || b >= 0x7F) (i < 64 ? m.lo : m.hi) |= std::uint64_t{1} << (i % 64);
  }
  return m;
#endif
}

// A field of width N from its bits of the mask (bit 0 its first byte).
template <std::size_t N>
inline void TakeField(const std::uint8_t* field, std::uint64_t odd, FixedText<N>* out) {
  static_assert(N < 64);
  odd = (odd & ((std::uint64_t{1} << N) - 1)) | (std::uint64_t{1} << N);
  const auto first = static_cast<std::size_t>(std::countr_zero(odd));
  if (first < N && field[first] != 0) [[unlikely]]
    PlainField(field, out);  // a byte to mask, or one outside ASCII
  else if (first == 0)
    out->AssignField(kBlanks, N);
  else
    out->AssignField(reinterpret_cast<const char*>(field), first);
}

inline void Decode(const std::uint8_t* entry, DOC* doc) {
  constexpr unsigned kFrom = kFromOffset - kTextsOffset, kSubject = kSubjectOffset - kTextsOffset,
                     kName = kNameOffset - kTextsOffset;
  static_assert(kFrom + kFromWidth <= 64 && kSubject < 64 && kSubject + kSubjectWidth > 64 &&
                kName >= 64);
  const OddMask odd = OddBytes(entry + kTextsOffset);
  doc->iUDI = getw(entry + kIdOffset);
  doc->lpPointer = getl(entry + kPointerOffset);
  TakeField(entry + kToOffset, odd.lo, &doc->zsTo);
  TakeField(entry + kFromOffset, odd.lo >> kFrom, &doc->zsFrom);
  TakeField(entry + kSubjectOffset, odd.lo >> kSubject | odd.hi << (64 - kSubject),
            &doc->zsSubject);
  doc->iYear = entry[kYearOffset];
  doc->iMonth = entry[kMonthOffset];
  doc->iDay = entry[kDayOffset];
  // A name written by this program holds no NUL, but the field is read as
  // a C string all the same: a NUL ends it.
  TakeField(entry + kNameOffset, odd.hi >> (kName - 64), &doc->cOldFileName);
  doc->ulByteCount = getl(entry + kCountOffset);
  doc->wDocStatus = getw(entry + kStatusOffset);
}

}  // namespace orv::entry_decode
