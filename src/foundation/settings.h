// The settings word: a 16-bit set of option bits, kept in the profile key
// "SETTINGS" as its unsigned decimal value. A profile without the key
// starts with kNewProfile.
#pragma once

#include <cstdint>

namespace orv::settings {

constexpr std::uint16_t kShowId = 0x0001;    // listing column Document ID
constexpr std::uint16_t kShowName = 0x0002;  // stored file name
constexpr std::uint16_t kShowSize = 0x0004;  // file size
constexpr std::uint16_t kShowDate = 0x0008;  // date
constexpr std::uint16_t kShowTo = 0x0010;
constexpr std::uint16_t kShowFrom = 0x0020;
constexpr std::uint16_t kShowSubject = 0x0040;
constexpr std::uint16_t kDeleteAdded = 0x0080;  // delete the source once added
constexpr std::uint16_t kLaunch = 0x0100;       // start the application after extracting
constexpr std::uint16_t kSearchIndex = 0x0200;  // search the index fields
constexpr std::uint16_t kSearchText = 0x0400;   // search the stored text
constexpr std::uint16_t kMatchCase = 0x0800;    // match upper and lower case
constexpr std::uint16_t kUnused = 0x1000;
constexpr std::uint16_t kExternal = 0x2000;       // keep added documents on their volume
constexpr std::uint16_t kClickExtracts = 0x4000;  // shown by the Settings dialog only
constexpr std::uint16_t kClickViews = 0x8000;     // double click views (else extracts)

constexpr std::uint16_t kAll = 0xFFFF;  // every column, every option

// A new profile's word: every bit but the two that act on the user's files
// and Match Upper/Lower Case. External additions need a volume label, which
// most Linux disks lack (the first Add would fail), and Delete Add File
// would take the original away without the user having asked for it; a
// search for "garden" finds "Garden".
constexpr std::uint16_t kNewProfile = kAll & ~(kExternal | kDeleteAdded | kMatchCase);

}  // namespace orv::settings
