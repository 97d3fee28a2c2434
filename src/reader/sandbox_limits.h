// The limits the reader helper runs under, shared by the helper (which sets
// them on itself) and its client (which names them when one is hit).
#pragma once

#include <cstdint>

namespace orv {

// Processor time for one document.
inline constexpr int kReaderCpuSeconds = 20;
// Address space of the helper: room for the largest input (512 MB), its
// text and the libraries' working memory.
inline constexpr std::uint64_t kReaderAddressSpace = std::uint64_t{3} << 30;

// The helper's exit statuses for the ends it sees coming.
inline constexpr int kReaderExitOutOfMemory = 3;
inline constexpr int kReaderExitSandbox = 4;

}  // namespace orv
