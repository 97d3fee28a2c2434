// What this process's own additions did to a folder file, so that an index
// beside it can tell them from a change made by anyone else.
//
// A file's stamp is its size, modification and change times (to the
// nanosecond). Each addition this process makes notes the stamp before and
// after it; an index that recorded stamp A and finds stamp B trusts the
// file still when B follows from A by this process's additions alone.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// The stamp of the open file `fd`, or of the file at `path`; empty when it
// cannot be seen.
std::string FileStamp(int fd);
std::string FileStamp(const std::string& path);

// Notes an addition to the file (device, inode) that took it from stamp
// `before` to stamp `after`.
void NoteOwnAddition(std::uint64_t device, std::uint64_t inode, const std::string& before,
                     const std::string& after);

// Whether stamp `now` follows from stamp `recorded` by this process's own
// additions only (or is it).
bool FollowsByOwnAdditions(std::uint64_t device, std::uint64_t inode, const std::string& recorded,
                           const std::string& now);

}  // namespace orv
