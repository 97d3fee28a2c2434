// The limits the reader helper runs under, shared by the helper (which sets
// them on itself) and its client (which names them when one is hit).
#pragma once

#include <cstdint>

namespace orv {

// Processor time for one document.
inline constexpr int kReaderCpuSeconds = 20;
// The documents one child process of the helper reads at most before a
// fresh one takes over (a failure ends it at once): the cost of a process
// shared by a small group.
inline constexpr int kDocumentsPerChild = 16;
// Address space of one helper at most: room for the largest input (512 MB),
// its text and the libraries' working memory.
inline constexpr std::uint64_t kReaderAddressSpaceMax = std::uint64_t{3} << 30;
// ... and at least, however small the machine.
inline constexpr std::uint64_t kReaderAddressSpaceMin = std::uint64_t{1} << 30;

// The most helpers a batch runs side by side on this machine: one per core
// it may run on, as many as half of its memory holds at
// kReaderAddressSpaceMin each (ReaderHelpersFor never gives more).
int ReaderHelpersMax();

// The address space one helper may take: the helpers together stay within
// half of the machine's memory, within the bounds above.
std::uint64_t ReaderAddressSpace();

// The helper's exit statuses for the ends it sees coming.
inline constexpr int kReaderExitOutOfMemory = 3;
inline constexpr int kReaderExitSandbox = 4;

}  // namespace orv
