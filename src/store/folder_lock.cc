/*
 * Takes and drops one-byte open file description locks through fcntl. LockFolder polls rather than
 * blocks, sleeping between tries until the wait is used up, and UnlockFolder sends the same kind
 * of request with F_UNLCK. Both get it from Request, so a range maps to one byte everywhere.
 */
#include "store/folder_lock.h"

#include <fcntl.h>
#include <time.h>

#include <cerrno>

#include "store/file_io.h"

namespace orv {

namespace {

// Byte positions of the two locks: past the 4 GiB a folder can reach.
constexpr off_t kAccessByte = off_t{1} << 40;
constexpr off_t kPresenceByte = kAccessByte + 1;

struct flock Request(LockRange range, short type) {
  // The empty braces also zero l_pid, which F_OFD_SETLK requires.
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = range == LockRange::kAccess ? kAccessByte : kPresenceByte;
  request.l_len = 1;
  return request;
}

void Pause(int ms) {
  struct timespec t {
    0, ms * 1000000L
  };
  ::nanosleep(&t, nullptr);
}

}  // namespace

Status LockFolder(int fd, LockRange range, LockKind kind, int wait_ms, const std::string& path) {
  struct flock request = Request(range, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
  constexpr int kStepMs = 10;
  for (int waited = 0;; waited += kStepMs) {
    if (::fcntl(fd, F_OFD_SETLK, &request) == 0) return Status::Ok();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES)
      return Status::IOError("?Open failed for file " + path + " (" + ErrnoText(errno) + ")");
    // Tested after the try, so a wait of 0 still tries once; a wait of 25 gives up after the
    // fourth try, at 30.
    if (waited >= wait_ms) return Status::Busy("?Folder in use by another program - " + path);
    Pause(kStepMs);
  }
}

void UnlockFolder(int fd, LockRange range) {
  struct flock request = Request(range, F_UNLCK);
  ::fcntl(fd, F_OFD_SETLK, &request);
}

}  // namespace orv
