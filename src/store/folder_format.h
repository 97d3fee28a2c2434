// The folder file's layout: sizes, offsets and the encoding of its fields.
//
// doc/folder_format.md describes the file in prose with a worked example.
// Everything here is pure: it turns records into bytes and back and never
// touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "store/doc.h"

namespace orv {

// Header, offsets 0..255.
constexpr std::uint32_t kHeaderSize = 256;
constexpr std::size_t kVersionOffset = 0;     // 16-bit, 1; read and skipped
constexpr std::size_t kFirstBlockOffset = 2;  // 32-bit position of the first block
constexpr std::size_t kIndexSizeOffset = 6;   // 16-bit entries per block
constexpr std::size_t kCreatedOffset = 8;     // year-1900, month 0-11, day: a byte each
constexpr std::size_t kLastIdOffset = 13;     // 16-bit ID given most recently
constexpr std::uint16_t kVersion = 1;
constexpr std::uint16_t kDefaultIndexSize = 128;
// Larger index sizes than this are taken for damage: no writer makes them.
constexpr std::uint16_t kMaxIndexSize = 4096;

// Index block: a 32-bit next-block pointer (0 in the last), then entries.
constexpr std::uint32_t kNextPointerSize = 4;
constexpr std::uint32_t kEntrySize = 128;
constexpr std::uint32_t BlockSize(std::uint32_t index_size) {
  return kNextPointerSize + index_size * kEntrySize;
}
constexpr std::uint32_t kBlockSize = BlockSize(kDefaultIndexSize);
// A block appended behind documents begins at a multiple of this, behind
// up to 3 zero bytes: its pointer and its entries' IDs then never cross a
// 512-byte disk sector, so a power loss cannot tear them.
constexpr std::uint32_t kBlockAlignment = 4;
constexpr std::uint32_t kNewFolderSize = kHeaderSize + kBlockSize;
static_assert(kBlockSize == 16388);
static_assert(kNewFolderSize == 16644);

// Index entry fields, offsets within the 128 bytes.
constexpr std::size_t kIdOffset = 0;       // 16-bit; 0 marks a free entry
constexpr std::size_t kPointerOffset = 2;  // 32-bit text pointer
constexpr std::size_t kToOffset = 6;
constexpr std::size_t kFromOffset = 26;
constexpr std::size_t kSubjectOffset = 46;
constexpr std::size_t kYearOffset = 86;  // one byte each: year, month, day
constexpr std::size_t kMonthOffset = 87;
constexpr std::size_t kDayOffset = 88;
constexpr std::size_t kNameOffset = 89;        // 12 bytes, no NUL
constexpr std::size_t kCountOffset = 101;      // 32-bit byte count
constexpr std::size_t kStatusOffset = 105;     // 16-bit status
constexpr std::size_t kEntryFieldsSize = 107;  // the rest stays zero
constexpr std::size_t kToWidth = 20;
constexpr std::size_t kFromWidth = 20;
constexpr std::size_t kSubjectWidth = 40;
constexpr std::size_t kNameWidth = 12;
static_assert(kToOffset + kToWidth == kFromOffset);
static_assert(kFromOffset + kFromWidth == kSubjectOffset);
static_assert(kSubjectOffset + kSubjectWidth == kYearOffset);
static_assert(kNameOffset + kNameWidth == kCountOffset);
static_assert(kStatusOffset + 2 == kEntryFieldsSize);

constexpr std::uint16_t kStatusExternal = 0x0002;
// Written after every document's bytes and every volume record; never counted.
constexpr std::uint8_t kDocumentEnd = 0x1A;
constexpr std::uint16_t kMaxDocumentId = 65535;

struct FolderHeader {
  std::uint32_t first_block = 0;
  std::uint16_t index_size = 0;
  std::uint16_t last_id = 0;
};

// The 256 header bytes of a new folder created at local time `created`.
void EncodeNewHeader(const std::tm& created, std::uint8_t* out);
FolderHeader DecodeHeader(const std::uint8_t* header);

// Text fields of width W: a shorter value is followed by a NUL and blanks,
// a value of W or more bytes keeps its first W and no NUL. Reading
// (DecodeEntry) gives W blanks when the first byte is NUL, else the bytes
// before the first NUL.
void WriteTextField(std::string_view value, std::size_t width, std::uint8_t* out);

// The stored name of a file: the part before the first '.' cut or padded
// to 8, then the extension, cut or padded to 4; no cut splits a UTF-8
// character (the place is filled with blanks). `file_name` is the last
// path component. LETTER.TXT -> "LETTER  TXT ", README -> "README      ",
// CORRESPONDENCE.DOC -> "CORRESPODOC ".
// A file whose stored name would be kProgramStoredName gets that name with
// its first byte '-' instead of '_' ("_CATALOG.TXT" -> "-CATALOGTXT "):
// only the program's own documents carry it.
std::string StoredName(std::string_view file_name);

// The stored name of the documents the program writes for itself (its
// catalogues), which StoredName never gives a file: "_CATALOG.TXT".
inline constexpr std::string_view kProgramStoredName = "_CATALOGTXT ";

// The entry of `doc` (iUDI, lpPointer, texts, low bytes of the date,
// cOldFileName, ulByteCount, wDocStatus) into the first 107 bytes of out.
void EncodeEntry(const DOC& doc, std::uint8_t* out);
// An entry as the loader reads it from the whole kEntrySize bytes at
// `entry`, into *doc; lpUDI is left to the caller. The texts and the
// stored name come with their control characters masked (MaskControls):
// every view of the list (listing, search results, print, orvtool) shows
// them, and none may drive a terminal or forge a line.
void DecodeEntry(const std::uint8_t* entry, DOC* doc);
// The plain reference for DecodeEntry, field by field and byte by byte:
// tests hold the fast reading to it, every byte of the record alike.
void ReferenceDecodeEntry(const std::uint8_t* entry, DOC* doc);
// The same masking for a record just appended, whose texts are as given.
void MaskControlsOf(DOC* doc);

}  // namespace orv
