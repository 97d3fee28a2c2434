// Little-endian integers written into and read out of byte buffers.
//
// The folder file stores every number least significant byte first. These
// helpers move one byte at a time so that the layout never depends on the
// host's byte order or on how a compiler packs a struct.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace orv {

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// Writes a 16-bit word ("word write") at dst[0..1].
inline void putw(std::uint16_t value, std::uint8_t* dst) {
  dst[0] = static_cast<std::uint8_t>(value);
  dst[1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes a 32-bit long at dst[0..3].
inline void putl(std::uint32_t value, std::uint8_t* dst) {
  dst[0] = static_cast<std::uint8_t>(value);
  dst[1] = static_cast<std::uint8_t>(value >> 8);
  dst[2] = static_cast<std::uint8_t>(value >> 16);
  dst[3] = static_cast<std::uint8_t>(value >> 24);
}

// Reads a 16-bit word ("word read") from src[0..1].
inline std::uint16_t getw(const std::uint8_t* src) {
  return static_cast<std::uint16_t>(src[0] | (src[1] << 8));
}

// Reads a 32-bit long from src[0..3].
inline std::uint32_t getl(const std::uint8_t* src) {
  return static_cast<std::uint32_t>(src[0]) | (static_cast<std::uint32_t>(src[1]) << 8) |
         (static_cast<std::uint32_t>(src[2]) << 16) | (static_cast<std::uint32_t>(src[3]) << 24);
}

// Reads a 64-bit value from src[0..7]: src[0] is its lowest byte on every
// host. One load, and a byte swap where the host's order is the other one
// (the shifts of getl's form come out as two loads and a merge).
inline std::uint64_t getll(const std::uint8_t* src) {
  std::uint64_t value;
  std::memcpy(&value, src, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

}  // namespace orv
