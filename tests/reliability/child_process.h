// A child process for the tests that kill, limit or race a program that
// adds to a folder: it runs a function and reports through a pipe.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::test {

// What a child tells its parent: a kind and a number (a document's index,
// say), 8 bytes, which a pipe delivers whole.
struct Report {
  std::int32_t kind = 0;
  std::int32_t value = 0;
};

class ChildProcess {
 public:
  // Forks; the child runs `body` with a function that sends a report, then
  // ends with _exit (no destructors, no test framework) with its result.
  explicit ChildProcess(const std::function<int(const std::function<void(Report)>& report)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int out = fds[1];
      int code = body([out](Report r) {
        if (::write(out, &r, sizeof r) != sizeof r) ::_exit(120);
      });
      ::_exit(code);
    }
    ::close(fds[1]);
    read_fd_ = fds[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void Kill() { ::kill(pid_, SIGKILL); }

  // Waits for the child's end; its exit code, or 128 + the signal that
  // ended it.
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The next report, waiting for it; false once the child has ended and
  // every report is read.
  bool Next(Report* r) {
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(r);
    while (got < sizeof *r) {
      ssize_t n = ::read(read_fd_, bytes + got, sizeof *r - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Every report until the child's end.
  std::vector<Report> All() {
    std::vector<Report> all;
    Report r;
    while (Next(&r)) all.push_back(r);
    return all;
  }

 private:
  pid_t pid_ = -1;
  int read_fd_ = -1;
  bool waited_ = false;
};

}  // namespace orv::test
