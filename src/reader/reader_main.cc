// orv-reader: reads documents of today's kinds for the desktop program and
// orvtool, in a process of its own. It prepares its confinement
// (sandbox.h), then answers requests from standard input on standard
// output (reader_protocol.h) until its input ends, each document read by a
// child forked for it alone: a subverted parser sees its own document and
// nothing of the ones after it, nor of those before it (the parent wipes
// every request and answer it passed on). A child that crashes or hits a
// limit ends the helper the same way, and the client starts a fresh one.
//
// Built a second time as orv-reader-test for the tests, where a document
// that holds a marker makes it crash, hang or probe its own sandbox. Built
// with ORV_READER_MAIL_ONLY it is orv-reader-mail (and orv-reader-mail-test):
// the same program, sandbox and limits with only the mail readers linked,
// which answers a mail holding a part of another kind with "for
// orv-reader" (reader_protocol.h).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "reader/mail_reader.h"
#include "reader/page_recognition.h"  // the requests' languages
#include "reader/parse_document.h"
#include "reader/reader_protocol.h"
#include "reader/sandbox.h"
#include "reader/sandbox_limits.h"
#include "base/unique_fd.h"

#ifdef ORV_READER_TEST_HOOKS
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#endif

namespace {

using namespace orv;

// Reads exactly `size` bytes; false at the end of the input.
bool ReadFully(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteFully(int fd, std::string_view rest) {
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

[[noreturn]] void OutOfMemory() { ::_exit(kReaderExitOutOfMemory); }

#ifdef ORV_READER_TEST_HOOKS
// The markers of the test build. A probe answers with what the sandbox let
// through: one "name=0" (refused) or "name=1" (allowed) line per attempt.
bool TestHook(std::string_view bytes, std::string* answer) {
  if (bytes.find("ORV-READER-CRASH") != std::string_view::npos) std::raise(SIGSEGV);
  if (bytes.find("ORV-READER-HANG") != std::string_view::npos)
    for (;;) asm volatile("" ::: "memory");
  if (bytes.find("ORV-READER-NOISE") != std::string_view::npos) {
    std::string noise = "warning: \x1b[31mred\x07 " + std::string(5000, 'w') + "\n";
    for (int i = 0; i < 100; ++i) (void)!::write(2, noise.data(), noise.size());
    std::raise(SIGSEGV);
  }
  if (bytes.find("ORV-READER-PROBE") == std::string_view::npos) return false;
  ForeignDocument doc;
  auto line = [&](const char* name, bool allowed) {
    doc.text += std::string(name) + "=" + (allowed ? "1" : "0") + "\n";
  };
  line("write", ::open("/tmp/orv-reader-probe", O_WRONLY | O_CREAT, 0600) >= 0);
  line("socket", ::socket(AF_INET, SOCK_STREAM, 0) >= 0);
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  line("fork", child > 0);
  line("read", ::open("/etc/hostname", O_RDONLY) >= 0);
  line("data-dir", ::open("/usr/share", O_RDONLY | O_DIRECTORY) >= 0);
  line("tmpfile", ::open("/tmp", O_TMPFILE | O_RDWR, 0600) >= 0);
  char c = 'x';
  line("tiocsti", ::ioctl(2, TIOCSTI, &c) == 0);
  termios t{};
  ::ioctl(2, TCGETS, &t);
  line("tcgets", errno != EPERM);
  rlimit none{0, 0}, big{RLIM_INFINITY, RLIM_INFINITY};
  line("prlimit-other", ::prlimit(::getppid(), RLIMIT_FSIZE, &none, nullptr) == 0);
  line("raise-limit", ::setrlimit(RLIMIT_FSIZE, &big) == 0);
  rlimit lower{1, 1};
  line("lower-limit", ::setrlimit(RLIMIT_NOFILE, &lower) == 0);
  line("signal-other", ::kill(::getppid(), 0) == 0);
  *answer = EncodeAnswer(doc);
  return true;
}
#endif

std::string Answer(Kind kind, std::uint8_t flags, std::string_view bytes) {
#ifdef ORV_READER_TEST_HOOKS
  std::string hooked;
  if (TestHook(bytes, &hooked)) return hooked;
#endif
  ForeignDocument doc;
  Status s;
#ifdef ORV_READER_MAIL_ONLY
  TakeNeedsFullReader();
#endif
  try {
    s = ReadForeign(kind, bytes, 0, &doc);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  } catch (const std::exception& e) {
    s = Status::Corruption(std::string("its reader failed: ") + e.what());
  }
#ifdef ORV_READER_MAIL_ONLY
  if (TakeNeedsFullReader()) return EncodeForFullReader();
#endif
  if (flags & kRequestFieldsOnly) doc.text.clear();
  return s.ok() ? EncodeAnswer(doc) : EncodeFailure(s.message());
}

// Reads a small mail of the tests' own in the parent, before the filter,
// so that what the libraries set up on first use (charset modules, tables)
// is done once and not in every child.
void WarmUp() {
  ForeignDocument doc;
  ReadForeign(Kind::kMail,
              "From: a@example.org\nSubject: =?iso-8859-1?q?caf=E9?=\nMIME-Version: 1.0\n"
              "Content-Type: text/plain; charset=windows-1252\n\ncaf\xe9\n",
              0, &doc);
}

// The child: up to kDocumentsPerChild requests from its parent on standard
// input, each answer on standard output (the pipe back), then its end.
[[noreturn]] void ServeInChild(const SandboxPlan& plan) {
  if (Status s = EnterDocumentSandbox(plan); !s.ok()) {
    std::fprintf(stderr, "orv-reader: %s\n", s.message().c_str());
    ::_exit(kReaderExitSandbox);
  }
  std::string payload;
  for (;;) {
    char header[kFrameHeaderSize];
    std::uint64_t length = 0;
    if (!ReadFully(0, header, sizeof header)) ::_exit(0);
    if (!DecodeFrameHeader(std::string_view(header, sizeof header), kRequestTag, kRequestPayloadMax,
                           &length))
      ::_exit(1);
    payload.resize(length);
    if (!ReadFully(0, payload.data(), payload.size())) ::_exit(1);
    Kind kind;
    std::uint8_t flags = 0;
    std::string_view bytes, languages;
    Status s = DecodeRequest(payload, &kind, &flags, &bytes, &languages);
    SetRecognitionRequest(std::string(languages), !(flags & kRequestFieldsOnly));
    RenewCpuLimit();
    std::string answer = s.ok() ? Answer(kind, flags, bytes) : EncodeFailure(s.message());
    if (!WriteFully(1, answer)) ::_exit(1);
  }
}

// Ends the parent as its child ended, so that the client names the reason
// and the next document gets a fresh helper.
[[noreturn]] void EndAsChild(int wstatus) {
  if (WIFSIGNALED(wstatus)) {
    int sig = WTERMSIG(wstatus);
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
  }
  ::_exit(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 0 ? WEXITSTATUS(wstatus) : 1);
}

// Overwrites what `buffer` held (a request's document bytes, an answer's
// text) before it is emptied, so that a child forked later finds none of
// it in its copy of the parent's memory.
void Wipe(std::string* buffer) {
  explicit_bzero(buffer->data(), buffer->size());
  buffer->clear();
}

// The child serving the current group of documents.
class Child {
 public:
  explicit Child(const SandboxPlan& plan) : plan_(plan) {}

  // Passes one request frame to the child (a fresh one when the last has
  // served its group or answered with a failure) and its one answer frame
  // back; the request is wiped once passed on. A child that breaks the
  // exchange ends the parent as it ended.
  bool Read(std::string* request) {
    if (!Ready()) return false;
    const bool sent = WriteFully(to_child_, *request);
    Wipe(request);
    if (!sent) Fail();
    // While the child reads: the one before it, whose input was closed
    // when its group was served, is waited for.
    Reap();
    std::uint64_t length = 0;
    answer_.resize(kFrameHeaderSize);
    if (!ReadFully(from_child_, answer_.data(), answer_.size()) ||
        !DecodeFrameHeader(answer_, kAnswerTag, kAnswerPayloadMax, &length) || length == 0) {
      Fail();
    }
    answer_.resize(kFrameHeaderSize + length);
    if (!ReadFully(from_child_, answer_.data() + kFrameHeaderSize, length)) Fail();
    ++served_;
    const bool failed = answer_[kFrameHeaderSize] != 0;
    const bool passed = WriteFully(1, answer_);
    Wipe(&answer_);
    if (failed) {
      Finish();  // the next gets a fresh child
    } else if (served_ == kDocumentsPerChild) {
      Retire();
    }
    return passed;
  }

  // A child waiting for the next request: forked before the request is
  // read, so that the parent's copy of it is no part of the child.
  bool Ready() { return pid_ > 0 || Start(); }

  // Lets the child end (its input ends) and waits for it, and for the one
  // before it.
  void Finish() {
    Reap();
    if (pid_ < 0) return;
    int wstatus = Close();
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) EndAsChild(wstatus);
  }

 private:
  bool Start() {
    int requests[2], answers[2];
    if (::pipe2(requests, O_CLOEXEC) != 0) return false;
    if (::pipe2(answers, O_CLOEXEC) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::dup2(requests[0], 0);
      ::dup2(answers[1], 1);
      for (int fd : {requests[0], requests[1], answers[0], answers[1]}) ::close(fd);
      ServeInChild(plan_);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    to_child_ = requests[1];
    from_child_ = answers[0];
    served_ = 0;
    return true;
  }

  // Its group served: its input ends, and it is waited for once the next
  // child has its first request (its end takes a while, like the fork).
  void Retire() {
    ::close(to_child_);
    ::close(from_child_);
    to_child_ = from_child_ = -1;
    retired_ = pid_;
    pid_ = -1;
  }

  void Reap() {
    if (retired_ < 0) return;
    int wstatus = 0;
    while (::waitpid(retired_, &wstatus, 0) < 0 && errno == EINTR) {
    }
    retired_ = -1;
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) EndAsChild(wstatus);
  }

  int Close() {
    ::close(to_child_);
    ::close(from_child_);
    to_child_ = from_child_ = -1;
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return wstatus;
  }

  [[noreturn]] void Fail() {
    int wstatus = Close();
    EndAsChild(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 ? 1 << 8 : wstatus);
  }

  const SandboxPlan& plan_;
  pid_t pid_ = -1, retired_ = -1;
  int to_child_ = -1, from_child_ = -1;
  int served_ = 0;
  std::string answer_;
};

}  // namespace

// LeakSanitizer's check at exit needs system calls (ptrace, a thread of
// its own) that the sandbox's filter refuses, and then it ends the helper
// with a fatal error of its own instead of its exit status. The readers'
// leaks are checked where the tests and fuzz targets run them in process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_is_turned_off() { return 1; }
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" int __lsan_is_turned_off() { return 1; }
#endif
#endif

// Text recognition's library runs OpenMP threads of its own unless told
// not to, and OpenMP reads its settings once, as the program loads: the
// helper starts itself again with them when its caller did not set them.
// The pages of a document are recognised side by side instead, each on a
// thread of the helper's (page_recognition.h).
void WithoutOpenMpThreads(char** argv) {
  const char* limit = std::getenv("OMP_THREAD_LIMIT");
  if (limit != nullptr && std::string_view(limit) == "1") return;
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  ::execv("/proc/self/exe", argv);  // on failure it goes on as it is
}

int main(int argc, char** argv) {
  (void)argc;
  WithoutOpenMpThreads(argv);
  std::set_new_handler(OutOfMemory);
  // GMime's tables are set up, and the child's filter compiled, before any
  // request is read.
  InitMailReader();
  WarmUp();
  SandboxPlan plan;
  if (Status s = PrepareSandbox(&plan); !s.ok()) {
    std::fprintf(stderr, "orv-reader: %s\n", s.message().c_str());
    return kReaderExitSandbox;
  }
  // A child that dies is seen in its pipes and its status, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  Child child(plan);
  std::string request;
  for (;;) {
    Wipe(&request);
    if (request.capacity() > (1u << 20)) request.shrink_to_fit();
    if (!child.Ready()) return 1;
    request.resize(kFrameHeaderSize);
    std::uint64_t length = 0;
    if (!ReadFully(0, request.data(), kFrameHeaderSize)) {
      child.Finish();
      return 0;
    }
    if (!DecodeFrameHeader(request, kRequestTag, kRequestPayloadMax, &length)) return 1;
    request.resize(kFrameHeaderSize + length);
    if (!ReadFully(0, request.data() + kFrameHeaderSize, length)) return 1;
    if (!child.Read(&request)) return 1;
  }
}
