// The owner of an open file descriptor: closes it when it goes, so that no
// return path, exception or early exit between an open and its close leaks
// it. Moves, never copies.
#pragma once

#include <unistd.h>

#include <utility>

namespace orv {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` (a negative value holds nothing, as a failed open returns).
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

  // Closes what it holds and takes `fd`.
  void reset(int fd = -1) {
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
  }

  // Closes now and says whether close succeeded (a write's error can show
  // only here, on some file systems).
  bool Close() {
    int fd = release();
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace orv
