/*
 * Runs helper processes and exchanges framed requests and answers with them over non-blocking
 * pipes, with one deadline for sending a document and taking its answer. Begin records the outcome
 * so far in pending_: a failure, an answer known without a helper, or the helper the request went
 * to; End turns that into the result and may send the document a second time. A helper that breaks
 * the exchange is stopped and its pid set to -1, which makes the next document start a new one.
 * The pool spreads a batch over several such clients, and the functions after it size the pool.
 */
#include "reader/reader_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "base/cores.h"
#include "base/regular_file.h"
#include "foundation/program_files.h"
#include "reader/reader_protocol.h"
#include "reader/recognition.h"
#include "reader/sandbox_limits.h"
#include "base/unique_fd.h"

extern char** environ;

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait for ever". Less than a millisecond
// left is cut to 0, so poll then only looks and returns.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// kClosed stands for an ended pipe and for any other error on it; callers only need to tell these
// from a timeout, after which the helper must be killed.
enum class Io { kOk, kTimeOut, kClosed };

// Waits for `fd` to be ready for `events` until the deadline.
Io Wait(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, MillisecondsLeft(deadline));
    // The time left is worked out again on each turn, so repeated signals cannot stretch the
    // deadline.
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return Io::kTimeOut;
    if (n < 0 || (p.revents & (POLLERR | POLLNVAL))) return Io::kClosed;
    return Io::kOk;  // ready, or hung up with data left to read
  }
}

// Writes all of `head` and then `data`, in one call where the pipe has
// room (the helper then wakes once for a request), with SIGPIPE held back
// so that a helper that died gives an error here and not the caller's
// death.
Io WriteAll(int fd, std::string_view head, std::string_view data, Clock::time_point deadline) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // A SIGPIPE raised by a write goes to the writing thread, so blocking it in this thread is
  // enough and other threads keep their handling.
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  Io result = Io::kOk;
  while (!head.empty() || !data.empty()) {
    iovec pieces[2] = {{const_cast<char*>(head.data()), head.size()},
                       {const_cast<char*>(data.data()), data.size()}};
    ssize_t n = head.empty() ? ::writev(fd, pieces + 1, 1) : ::writev(fd, pieces, 2);
    if (n > 0) {
      auto written = static_cast<std::size_t>(n);
      // A partial write uses up the head first: with a head of 20 bytes and 50 written, the head
      // becomes empty and data loses its first 30.
      const std::size_t from_head = std::min(written, head.size());
      head.remove_prefix(from_head);
      data.remove_prefix(written - from_head);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if ((result = Wait(fd, POLLOUT, deadline)) != Io::kOk) break;
    } else {
      result = Io::kClosed;
      break;
    }
  }
  // A SIGPIPE raised above is still pending here. It is taken with a zero timeout before the old
  // mask returns, since unblocking it would deliver it.
  timespec zero{0, 0};
  while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result;
}

// Reads exactly `size` bytes. It tries the read first and waits only when the pipe is empty; an
// end of input before the last byte is kClosed, even if part of the data came.
Io ReadAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    ssize_t n = ::read(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (Io w = Wait(fd, POLLIN, deadline); w != Io::kOk) return w;
    } else {
      return Io::kClosed;
    }
  }
  return Io::kOk;
}

// The code is Corruption and not IOError, because Receive takes an IOError from DecodeAnswer as
// the sign of a malformed answer.
Status Failure(std::string reason) { return Status::Corruption(std::move(reason)); }

constexpr std::size_t kSaidMax = 200;

}  // namespace

std::string CleanLine(std::string_view said) {
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.remove_suffix(1);
  // Trailing line ends are gone by now, so the last newline left is the one before the last line.
  if (std::size_t nl = said.find_last_of('\n'); nl != std::string_view::npos)
    said.remove_prefix(nl + 1);
  std::string line;
  // The limit counts the bytes kept, not those read: dropped escape sequences and control
  // characters use up none of it.
  for (std::size_t i = 0; i < said.size() && line.size() < kSaidMax; ++i) {
    unsigned char c = static_cast<unsigned char>(said[i]);
    if (c == 0x1b) {  // an escape sequence: its introducer and final byte go
      std::size_t j = i + 1;
      if (j < said.size() && (said[j] == '[' || said[j] == ']')) ++j;
      while (j < said.size() && !std::isalpha(static_cast<unsigned char>(said[j]))) ++j;
      // Leaves i on the final letter, which the loop's ++i then passes. In "\x1b[31mred" j skips
      // "[31" and stops at "m", so "red" remains.
      i = j;
    } else if (c >= 0x20 && c < 0x7f) {
      line.push_back(static_cast<char>(c));
    } else if (c >= 0x80) {
      line.push_back('?');  // a byte of another charset, or of UTF-8: no guessing
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

namespace {

// The caller's environment with OMP_THREAD_LIMIT=1, which the helper needs
// as it loads (reader_main.cc) and would otherwise start itself again to
// get: a second loading of all its libraries.
std::vector<char*> HelperEnvironment() {
  // Static because the returned vector points to it after this function has returned. The other
  // entries point into environ, so the vector must be used before the environment changes.
  static char one_thread[] = "OMP_THREAD_LIMIT=1";
  std::vector<char*> env;
  // An inherited setting is left out, so that the name does not occur twice with different values.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "OMP_THREAD_LIMIT=", 17) != 0) env.push_back(*e);
  env.push_back(one_thread);
  env.push_back(nullptr);
  return env;
}

}  // namespace

std::string ReaderProgram() { return HelperProgramPath("orv-reader"); }

std::string MailReaderProgram(const std::string& program) {
  static constexpr std::string_view kFull = "orv-reader";
  const std::size_t slash = program.find_last_of('/');
  // Only the file name is compared; a directory called orv-reader earlier in the path does not
  // count.
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  if (std::string_view(program).substr(name, kFull.size()) != kFull) return program;
  std::string mail = program;
  mail.insert(name + kFull.size(), "-mail");
  return ::access(mail.c_str(), X_OK) == 0 ? mail : program;
}

ReaderClient::ReaderClient(std::string program, int seconds) : seconds_(seconds) {
  // Must come before the move below, which empties `program`. Where no mail program exists both
  // helpers name the same file, but they still run as two processes.
  mail_.program = MailReaderProgram(program);
  full_.program = std::move(program);
}

// No grace period here, unlike in StopHelper: nobody waits for an answer any more. The waitpid
// keeps the killed process from staying behind as a zombie.
ReaderClient::~ReaderClient() {
  for (Helper* h : {&full_, &mail_}) {
    if (h->pid <= 0) continue;
    ::close(h->to_helper);  // the helper ends when its requests end
    ::close(h->from_helper);
    ::close(h->errors);
    ::kill(h->pid, SIGKILL);
    ::waitpid(h->pid, nullptr, 0);
  }
}

// Called only while h.pid is negative. On failure every pipe made here is closed and h.pid is
// negative again, so the next document can try once more.
Status ReaderClient::Start(Helper& h) {
  int requests[2], answers[2], errors[2];
  // O_CLOEXEC keeps these ends out of programs that other threads start meanwhile; a stray copy of
  // a write end would keep its reader from seeing the end of input. The dup2 actions below give
  // the helper copies without that flag.
  if (::pipe2(requests, O_CLOEXEC) != 0) return Failure("no pipe to the reader could be made");
  if (::pipe2(answers, O_CLOEXEC) != 0) {
    ::close(requests[0]);
    ::close(requests[1]);
    return Failure("no pipe to the reader could be made");
  }
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    for (int fd : {requests[0], requests[1], answers[0], answers[1]}) ::close(fd);
    return Failure("no pipe to the reader could be made");
  }
  // The helper's standard error is never a terminal; what it writes past
  // the pipe's room is dropped rather than making it wait.
  ::fcntl(errors[1], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, requests[0], 0);
  posix_spawn_file_actions_adddup2(&actions, answers[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  // Also closes whatever the caller had opened without O_CLOEXEC, so the helper starts with its
  // three standard descriptors only.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals are both inherited across exec. The helper therefore gets an empty
  // mask and the default SIGPIPE, whatever the calling thread had set.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {h.program.data(), nullptr};
  std::vector<char*> env = HelperEnvironment();
  int error = ::posix_spawn(&h.pid, h.program.c_str(), &actions, &attributes, argv, env.data());
  // The helper has its own copies of its pipe ends, so the parent's are closed, on success and
  // failure alike. With answers[1] still open here, ReadAll would never see the end of a dead
  // helper's output.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(requests[0]);
  ::close(answers[1]);
  ::close(errors[1]);
  // posix_spawn returns the error number itself and does not report through errno.
  if (error != 0) {
    h.pid = -1;
    ::close(requests[1]);
    ::close(answers[0]);
    ::close(errors[0]);
    return Failure("the reader program " + h.program + " cannot be started (" +
                   std::strerror(error) + ")");
  }
  // The parent's ends are made non-blocking so that WriteAll and ReadAll can wait against a
  // deadline, and LastWords can stop at an empty pipe.
  h.to_helper = requests[1];
  h.from_helper = answers[0];
  h.errors = errors[0];
  ::fcntl(h.errors, F_SETFL, O_NONBLOCK);
  ::fcntl(h.to_helper, F_SETFL, O_NONBLOCK);
  ::fcntl(h.from_helper, F_SETFL, O_NONBLOCK);
  ++starts_;
  return Status::Ok();
}

// The last line the helper wrote on its standard error, cleaned of
// control characters and cut to kSaidMax bytes; empty when none.
std::string ReaderClient::LastWords(Helper& h) {
  std::string said;
  char chunk[4096];
  // Ends when the pipe is empty (EAGAIN) as well as at its end, so it can be called on a running
  // helper.
  for (ssize_t n; (n = ::read(h.errors, chunk, sizeof chunk)) > 0;) {
    said.append(chunk, static_cast<std::size_t>(n));
    // Keeps memory bounded while holding on to the tail: two full chunks (8192 bytes) stay, a
    // third makes 12288, and that is cut to the last 4096.
    if (said.size() > 2 * sizeof chunk) said.erase(0, said.size() - sizeof chunk);
  }
  return CleanLine(said);
}

Status ReaderClient::Stop(Helper& h, Status reason, bool timed_out, int seconds) {
  // The helper is ended first, so that what it wrote up to its last moment is in the pipe;
  // h.errors must stay open until LastWords has read it.
  Status s = StopHelper(h, std::move(reason), timed_out, seconds);
  std::string said = LastWords(h);
  ::close(h.errors);
  h.errors = -1;
  if (said.empty()) return s;
  return Status::Corruption(s.message() + "; it said: " + said);
}

Status ReaderClient::StopHelper(Helper& h, Status reason, bool timed_out, int seconds) {
  ::close(h.to_helper);
  ::close(h.from_helper);
  // Closing the request pipe is also what tells a working helper to end: reader_main.cc returns 0
  // when its input ends between requests.
  h.to_helper = h.from_helper = -1;
  if (timed_out) ::kill(h.pid, SIGKILL);
  // Zero reads as a normal exit with status 0, so if waitpid fails the caller's `reason` is what
  // comes back.
  int wstatus = 0;
  // A helper that broke the exchange is given a moment to end by itself.
  for (int i = 0; i < 100 && ::waitpid(h.pid, &wstatus, WNOHANG) == 0; ++i) {
    // Reached after 99 sleeps of 10 ms, about one second; then the helper is killed and waited for
    // without a limit.
    if (i == 99) {
      ::kill(h.pid, SIGKILL);
      ::waitpid(h.pid, &wstatus, 0);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  h.pid = -1;
  // Tested before the signal, since the SIGKILL sent above would otherwise be reported as a crash.
  if (timed_out)
    return Failure("reading took longer than " + std::to_string(seconds > 0 ? seconds : seconds_) +
                   " seconds");
  // The helper's parent process ends with the signal or status of the child that read the document
  // (EndAsChild), so this describes what happened to that child.
  if (WIFSIGNALED(wstatus)) {
    int sig = WTERMSIG(wstatus);
    if (sig == SIGXCPU)
      return Failure("reading took more than " + std::to_string(kReaderCpuSeconds) +
                     " seconds of processor time");
    if (sig == SIGSYS) return Failure("the reader was stopped by its sandbox");
    return Failure(std::string("the reader crashed (") + strsignal(sig) + ")");
  }
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == kReaderExitOutOfMemory)
    return Failure("reading needs more memory than the reader may use");
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == kReaderExitSandbox)
    return Failure("the reader's sandbox could not be set up");
  return reason;
}

void ReaderClient::Send(Helper& h, Kind kind, std::uint8_t flags, std::string_view bytes,
                        std::string_view languages) {
  // An image's pages are recognised one by one, each with a limit of its own.
  pending_.seconds = kind == Kind::kImage ? seconds_ * kRecognitionTimeFactor : seconds_;
  // Set before sending and used again by Receive, so one limit covers both. A document sent on to
  // the other helper passes through here again and gets a new deadline.
  pending_.deadline = Clock::now() + std::chrono::seconds(pending_.seconds);
  pending_.helper = &h;
  const std::string head = EncodeRequestHeader(kind, flags, bytes.size(), languages);
  Io io = WriteAll(h.to_helper, head, bytes, pending_.deadline);
  if (io != Io::kOk)
    pending_.status = Stop(h, Failure("the reader ended without an answer"), io == Io::kTimeOut,
                           pending_.seconds);
}

Status ReaderClient::Receive(Helper& h, ForeignDocument* out, bool* for_full_reader) {
  // Start or Send already failed; in both cases h has no running process and nothing may be read
  // from it.
  if (!pending_.status.ok()) return pending_.status;
  const auto deadline = pending_.deadline;
  const int seconds = pending_.seconds;
  auto broken = Failure("the reader ended without an answer");
  char header[kFrameHeaderSize];
  Io io = ReadAll(h.from_helper, header, sizeof header, deadline);
  if (io != Io::kOk) return Stop(h, broken, io == Io::kTimeOut, seconds);
  std::uint64_t length = 0;
  // The length is checked against kAnswerPayloadMax here, before it decides the size of the
  // payload buffer.
  if (!DecodeFrameHeader(std::string_view(header, sizeof header), kAnswerTag, kAnswerPayloadMax,
                         &length))
    return Stop(h, Failure("the reader's answer is malformed"), false);
  std::string payload(length, '\0');
  io = ReadAll(h.from_helper, payload.data(), payload.size(), deadline);
  if (io != Io::kOk) return Stop(h, broken, io == Io::kTimeOut, seconds);
  // Only the mail helper may send a document on, and only to the other.
  Status s = DecodeAnswer(payload, out, &h != &full_ ? for_full_reader : nullptr);
  // Any other failure is a proper answer about this one document: the exchange is still in step,
  // and the helper is kept for the next.
  if (s.code() == Status::Code::kIOError) return Stop(h, s, false);  // malformed: not to be trusted
  return s;
}

Status ReaderClient::Read(Kind kind, std::string_view bytes, ForeignDocument* out,
                          bool want_text) {
  Begin(kind, bytes, want_text);
  return End(out);
}

void ReaderClient::StartAndSend(Helper& h, Kind kind) {
  if (h.pid < 0) {
    pending_.status = Start(h);
    if (!pending_.status.ok()) return;
  }
  // Emptying the pipe also makes room, as the helper's writes to a full one are dropped.
  LastWords(h);  // what earlier documents made it say is no reason of this one's
  Send(h, kind, pending_.want_text ? 0 : kRequestFieldsOnly, pending_.bytes, pending_.languages);
}

void ReaderClient::Begin(Kind kind, std::string_view bytes, bool want_text) {
  // Starts from a clean state, so no status, answer or helper of the previous document can reach
  // End. Errors below are only recorded, as Begin returns nothing.
  pending_ = Pending{};
  pending_.active = true;
  pending_.want_text = want_text;
  if (!ReadByHelper(kind)) {
    pending_.status = Status::InvalidArgument("its kind is not one the reader reads");
    return;
  }
  if (bytes.size() > kForeignInputMax) {
    // An mbox is a run of separate mails, so its first part can still be read; other kinds are
    // refused instead of cut.
    if (kind != Kind::kMbox) {
      pending_.status = Status::Full("it is larger than 512 MB");
      return;
    }
    bytes = bytes.substr(0, kForeignInputMax);
  }
  pending_.bytes = bytes;
  // Text recognition: the cache first (recognition.h); without the text
  // (the Add form) an image is not recognised now, only taken from there.
  pending_.languages = MayRecognise(kind) ? RecognitionLanguages() : std::string();
  if (!pending_.languages.empty()) {
    if (std::optional<ForeignDocument> cached = CachedRecognition(bytes, pending_.languages)) {
      pending_.answered = std::move(*cached);
      // An image's fields come from its text (the Add form's text rules).
      if (!want_text && kind != Kind::kImage) pending_.answered->text.clear();
      return;
    }
    if (kind == Kind::kImage && !want_text) {
      // An image's fields would need recognition, so the answer is an empty document that carries
      // only the kind, and it counts as a success.
      pending_.answered = ForeignDocument{};
      pending_.answered->kind = kind;
      return;
    }
  }
  // Kept because End needs it if the mail helper hands the document on.
  pending_.kind = kind;
  StartAndSend(ReadByMailHelper(kind) ? mail_ : full_, kind);
}

Status ReaderClient::End(ForeignDocument* out) {
  if (!pending_.active) return Status::InvalidArgument("no document was sent to the reader");
  // Cleared before anything can return, so a second End without a Begin is refused on every path.
  pending_.active = false;
  if (pending_.answered) {
    *out = std::move(*pending_.answered);
    return Status::Ok();
  }
  if (!pending_.status.ok()) return pending_.status;  // it was not sent
  bool for_full_reader = false;
  Status s = Receive(*pending_.helper, out, &for_full_reader);
  if (for_full_reader) {
    // Sends pending_.bytes once more, which is why the caller's bytes must outlive Begin. The
    // nullptr below means that the full reader cannot hand the document on in turn.
    StartAndSend(full_, pending_.kind);
    s = Receive(full_, out, nullptr);
  }
  // Recognised without a language that was asked for: not kept, so that
  // it is recognised again once the language is installed.
  if (s.ok() && pending_.want_text && out->recognised &&
      MissingLanguages(pending_.languages).empty())
    KeepRecognition(pending_.bytes, pending_.languages, *out);
  return s;
}

ReaderPool::ReaderPool(int helpers, std::string program, int seconds) {
  // A count of zero or less still gives one client. No process starts here; each client starts its
  // helpers when documents come.
  for (int i = 0; i < std::max(1, helpers); ++i)
    clients_.push_back(std::make_unique<ReaderClient>(program, seconds));
}

ReaderPool::~ReaderPool() = default;

std::vector<ReadResult> ReaderPool::ReadAll(std::span<const ReadRequest> requests) {
  std::vector<ReadResult> results(requests.size());
  std::atomic<std::size_t> next{0};
  // Each worker takes the next free index, so a slow document holds up only its own client. No
  // index is given out twice, so the result slots need no lock.
  auto work = [&](ReaderClient* client) {
    for (std::size_t i; (i = next++) < requests.size();)
      results[i].status = client->Read(requests[i].kind, requests[i].bytes, &results[i].doc);
  };
  std::size_t helpers = std::min(clients_.size(), requests.size());
  std::vector<std::thread> threads;
  // The calling thread serves client 0 itself. With 4 clients and 2 requests, one thread is
  // started and two clients stay idle.
  for (std::size_t i = 1; i < helpers; ++i) threads.emplace_back(work, clients_[i].get());
  if (helpers > 0) work(clients_[0].get());
  // The threads use `results` and `next` by reference, so all must have ended before the return.
  for (std::thread& t : threads) t.join();
  return results;
}

namespace {

std::uint64_t HalfTheMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 when it does not know. The minimum returned then makes by_memory 1, hence a
  // single helper.
  if (pages <= 0 || page <= 0) return kReaderAddressSpaceMin;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2;
}

}  // namespace

int ReaderHelpersMax() {
  // The cores this process may run on (taskset, cgroups), not the machine's.
  const unsigned cores = UsableCores();
  // With 8 cores and half the memory 5 times the minimum, the result is 5. Less than one minimum
  // divides to 0, which is raised to 1.
  std::uint64_t by_memory = HalfTheMemory() / kReaderAddressSpaceMin;
  return static_cast<int>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(cores, by_memory)));
}

std::uint64_t ReaderAddressSpace() {
  // The helpers share half the memory. As their number is at most that half divided by the
  // minimum, each share reaches the minimum, except where a single helper was forced.
  return std::min(kReaderAddressSpaceMax,
                  HalfTheMemory() / static_cast<std::uint64_t>(ReaderHelpersMax()));
}

int ReaderHelpersFor(std::size_t documents) {
  // One helper for each 16 documents, rounded down: 15 give 0, raised to 1, and 40 give 2.
  std::size_t wanted = std::max<std::size_t>(1, documents / 16);
  return static_cast<int>(
      std::min<std::size_t>(wanted, static_cast<std::size_t>(ReaderHelpersMax())));
}

Status ReadInputBytes(const std::string& path, std::string* bytes) {
  UniqueFd fd;
  Status opened = OpenRegularFile(path, O_RDONLY, &fd);
  // Whatever code the open failed with, the caller gets an IOError with the same message.
  if (!opened.ok()) return Status::IOError(opened.message());
  bytes->clear();
  char block[1 << 16];
  Status s;
  while (bytes->size() < kForeignInputMax) {
    // The last read asks only for what is left, so the result never exceeds kForeignInputMax.
    ssize_t n = ::read(fd.get(), block, std::min(sizeof block, kForeignInputMax - bytes->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s = Status::IOError(std::strerror(errno));
    // Both the end of the file and an error stop here. After an error s holds the reason, and
    // *bytes keeps the blocks read before it.
    if (n <= 0) break;
    bytes->append(block, static_cast<std::size_t>(n));
  }
  return s;
}

Status ReadDocumentBytes(std::string_view bytes, ForeignDocument* out) {
  Kind kind = KindOfBytes(bytes);
  if (!ReadByHelper(kind)) return Status::NotFound("it is none of the kinds the reader knows");
  // Lives for this call only: its destructor ends the helper, so each call pays for a new process.
  // Use one ReaderClient or a ReaderPool for a batch.
  ReaderClient client;
  return client.Read(kind, bytes, out);
}
}  // namespace orv
