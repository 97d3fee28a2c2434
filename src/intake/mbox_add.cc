#include "intake/mbox_add.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "reader/mbox_split.h"
#include "store/folder_format.h"
#include "base/paths.h"
#include "base/unique_fd.h"

namespace orv {

namespace {

constexpr std::uint64_t kMaxFolderBytes = 0xFFFFFFFFull;  // positions are 32-bit

// How many of the messages fit: the IDs left, and the bytes left (each
// document costs its bytes and its end byte, each block of entries a block).
std::uint64_t MessagesThatFit(std::uint64_t folder_size, std::uint64_t documents,
                              std::uint16_t last_id, const std::vector<std::uint64_t>& sizes) {
  std::uint64_t ids_left = kMaxDocumentId - last_id;
  std::uint64_t size = folder_size, slots = documents % kDefaultIndexSize;
  std::uint64_t fit = 0;
  for (std::uint64_t bytes : sizes) {
    if (fit == ids_left) break;
    size += bytes + 1;
    if (slots == 0 && documents + fit > 0) size += kBlockSize;
    slots = (slots + 1) % kDefaultIndexSize;
    if (size > kMaxFolderBytes) break;
    ++fit;
  }
  return fit;
}

Status CannotWrite(const std::string& path, int err) {
  return Status::IOError("?Cannot write " + path + ": " + std::strerror(err));
}

Status WriteAll(int fd, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CannotWrite(path, n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

// The split directories of this process, for the signal handler and exit:
// fixed slots, written before they are marked in use.
constexpr int kSlots = 16;
struct Slot {
  volatile std::sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
Slot g_slots[kSlots];

// Removes the files of `dir` and `dir` itself, with async-signal-safe calls only.
void RemoveSplitDirectory(const char* dir) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  // Removing entries while reading the directory may pass some over: the
  // reading starts again until a pass removes nothing.
  for (bool removed = fd >= 0; removed;) {
    removed = false;
    ::lseek(fd, 0, SEEK_SET);
    alignas(8) char buffer[4096];
    for (;;) {
      long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        struct Dirent {
          std::uint64_t ino;
          std::int64_t off;
          unsigned short reclen;
          unsigned char type;
          char name[1];
        };
        const auto* d = reinterpret_cast<const Dirent*>(buffer + at);
        const char* name = buffer + at + offsetof(Dirent, name);
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
          removed = ::unlinkat(fd, name, 0) == 0 || removed;
        at += d->reclen;
      }
    }
  }
  if (fd >= 0) ::close(fd);
  ::rmdir(dir);
}

void RemoveEverySplit() {
  for (Slot& slot : g_slots)
    if (slot.used) {
      RemoveSplitDirectory(slot.path);
      slot.used = 0;
    }
}

void OnTerminatingSignal(int sig) {
  RemoveEverySplit();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// SIGINT and SIGTERM remove the split directories before the process ends
// as it would have; a handler the program set itself is left alone.
void HandleTerminatingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(RemoveEverySplit);
    for (int sig : {SIGINT, SIGTERM}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa {};
      sa.sa_handler = OnTerminatingSignal;
      sigemptyset(&sa.sa_mask);
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

int Register(const std::string& dir) {
  if (dir.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used) continue;
    std::memcpy(g_slots[i].path, dir.c_str(), dir.size() + 1);
    g_slots[i].used = 1;
    return i;
  }
  return -1;
}

constexpr char kSplitPrefix[] = ".orv-split-";
constexpr char kLockName[] = ".lock";
// A directory without its lock file is taken for a stale one only when it
// is this old: its process may be about to make the file.
constexpr std::time_t kLocklessAge = 60;

}  // namespace

MboxMessages::~MboxMessages() {
  if (dir_.empty()) return;
  if (slot_ >= 0) g_slots[slot_].used = 0;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  lock_.reset();
}

void RemoveStaleSplits(const std::string& dir) {
  const std::string where = dir.empty() ? std::string(".") : dir;
  DIR* d = ::opendir(where.c_str());
  if (!d) return;
  const uid_t me = ::getuid();
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(kSplitPrefix, 0) != 0) continue;
    const std::string path = where + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
    UniqueFd lock(::open((path + "/" + kLockName).c_str(),
                         O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (lock ? ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 : now - st.st_mtime > kLocklessAge)
      stale.push_back(path);
  }
  ::closedir(d);
  for (const std::string& path : stale) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
}

std::string MboxMessageName(std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "MSG%05llu.EML", static_cast<unsigned long long>(number));
  return name;
}

Status SplitMboxForAdd(Folder& folder, std::uint16_t queued, const std::string& mbox,
                       const std::function<bool()>& cancelled, MboxMessages* out) {
  // First pass: the messages' sizes, to refuse a split that cannot fit.
  std::vector<std::uint64_t> sizes;
  Status s = SplitMboxFile(mbox, MboxPieces{.begin =
                                                [&] {
                                                  sizes.push_back(0);
                                                  return true;
                                                },
                                            .bytes =
                                                [&](std::string_view b) {
                                                  sizes.back() += b.size();
                                                  return true;
                                                },
                                            .end = [] { return true; }});
  std::uint16_t last_id = 0;
  if (s.ok()) s = folder.ReadLastId(&last_id);
  if (!s.ok()) return s;
  if (!folder.docs().empty()) last_id = std::max(last_id, folder.docs().back().iUDI);
  last_id = static_cast<std::uint16_t>(std::min<int>(kMaxDocumentId, last_id + queued));
  std::uint64_t fit =
      MessagesThatFit(folder.file_size(), folder.docs().size() + queued, last_id, sizes);
  if (fit < sizes.size())
    return Status::Full("?Folder is full - " + BaseName(mbox) + " holds " +
                        std::to_string(sizes.size()) + " mail messages; " + std::to_string(fit) +
                        " fit in " + BaseName(folder.path()));
  if (sizes.empty()) return Status::InvalidArgument("?No mail messages in - " + mbox);

  // Second pass: each message streamed into a file of its own, in a
  // directory that a lock file inside marks as this process's.
  std::string dir = DirectoryOf(folder.path());
  RemoveStaleSplits(dir);
  std::string pattern = (dir.empty() ? std::string(".") : dir) + "/" + kSplitPrefix + "XXXXXX";
  HandleTerminatingSignals();
  // A signal between making the directory and registering it would leave
  // it behind: both happen with SIGINT and SIGTERM held back.
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  const bool made = ::mkdtemp(pattern.data()) != nullptr;
  const int made_errno = errno;
  if (made) out->slot_ = Register(pattern);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!made)
    return Status::IOError("?Cannot make a directory beside " + folder.path() + ": " +
                           std::strerror(made_errno));
  out->dir_ = pattern;
  const std::string lock_path = out->dir_ + "/" + kLockName;
  out->lock_.reset(
      ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out->lock_ || ::flock(out->lock_.get(), LOCK_EX | LOCK_NB) != 0)
    return CannotWrite(lock_path, errno);
  std::uint64_t number = 0;
  Status written;
  UniqueFd file;
  std::string path;
  s = SplitMboxFile(mbox, MboxPieces{
                              .begin =
                                  [&] {
                                    if (cancelled && cancelled()) {
                                      written = Status::InvalidArgument("Cancelled");
                                      return false;
                                    }
                                    path = JoinPath(out->dir_, MboxMessageName(++number));
                                    file.reset(::open(path.c_str(),
                                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                                      0600));
                                    if (!file) written = CannotWrite(path, errno);
                                    return written.ok();
                                  },
                              .bytes =
                                  [&](std::string_view b) {
                                    written = WriteAll(file.get(), path, b);
                                    return written.ok();
                                  },
                              .end =
                                  [&] {
                                    if (!file.Close()) written = CannotWrite(path, errno);
                                    if (written.ok()) out->paths_.push_back(path);
                                    return written.ok();
                                  },
                          });
  if (s.ok()) s = written;
  if (!s.ok()) out->paths_.clear();
  return s;
}

}  // namespace orv
