// The locks on a folder file that let readers work beside the programs
// that add to it.
//
// Two locks, each shared or exclusive, on an open descriptor (open file
// description locks: they go with the descriptor, never with the process,
// and closing it releases them):
//   - the access lock: a reader holds it shared while it reads the index or
//     a document, a writer exclusive while it appends. Readers thus never
//     see half an addition, and many read at once.
//   - the presence lock: the desktop program holds it shared for as long as
//     it has the folder open; orvtool add tries it exclusive as it opens the
//     folder and takes it exclusive while it writes, and so is refused at
//     once while a desktop program has the folder open. Desktop
//     programs add under the access lock alone, so two of them can have one
//     folder open and add to it in turn.
// The locks are advisory and lie far beyond any folder's bytes.
#pragma once

#include <string>

#include "base/status.h"

namespace orv {

enum class LockKind { kShared, kExclusive };
enum class LockRange { kAccess, kPresence };

// How long a lock is waited for when another program holds it: readers
// wait for an addition to finish, writers for readers.
constexpr int kLockWaitMs = 5000;

// Takes (or changes) the lock on `fd`, waiting up to `wait_ms` while
// another program holds it. Busy "?Folder in use by another program -
// <path>" when it stays held; IOError for any other failure.
Status LockFolder(int fd, LockRange range, LockKind kind, int wait_ms, const std::string& path);

// Releases the lock on `fd` (nothing when none is held).
void UnlockFolder(int fd, LockRange range);

}  // namespace orv
