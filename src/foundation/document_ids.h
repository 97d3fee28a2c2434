// The identifiers that tell the older document kinds apart by their first
// bytes, for intake (which reads their fields) and the viewer (which reads
// their text) alike.
#pragma once

#include <cstdint>

namespace orv {

// First word (little-endian) of a word-processor DOC file of version 1 and
// 2, and of an MHS message (bytes 0x03 0x0A).
inline constexpr std::uint16_t kDocV1Identifier = 0xA59B;
inline constexpr std::uint16_t kDocV2Identifier = 0xA5DB;
inline constexpr std::uint16_t kMhsIdentifier = 0x0A03;

// The word-processor layout: the text area's length is at
// kWordLengthOffset and the text at kWordTextOffset.
inline constexpr std::uint32_t kWordLengthOffset = 52;
inline constexpr std::uint32_t kWordTextOffset = 384;

}  // namespace orv
