// orv-reader: reads documents of today's kinds for the desktop program and
// orvtool, in a process of its own. It confines itself (sandbox.h), then
// answers requests from standard input on standard output
// (reader_protocol.h) until its input ends.
//
// Built a second time as orv-reader-test for the tests, where a document
// that holds a marker makes it crash, hang or probe its own sandbox.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "reader/mail_reader.h"
#include "reader/page_recognition.h"
#include "reader/parse_document.h"
#include "reader/reader_protocol.h"
#include "reader/sandbox.h"
#include "reader/sandbox_limits.h"

#ifdef ORV_READER_TEST_HOOKS
#include <fcntl.h>
#include <sys/socket.h>
#endif

namespace {

using namespace orv;

// Reads exactly `size` bytes; false at the end of the input.
bool ReadFully(char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::read(0, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteFully(const std::string& frame) {
  std::string_view rest = frame;
  while (!rest.empty()) {
    ssize_t n = ::write(1, rest.data(), rest.size());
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
  if (bytes.find("ORV-READER-PROBE") == std::string_view::npos) return false;
  ForeignDocument doc;
  int fd = ::open("/tmp/orv-reader-probe", O_WRONLY | O_CREAT, 0600);
  doc.text += "write=" + std::to_string(fd >= 0) + "\n";
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  doc.text += "socket=" + std::to_string(sock >= 0) + "\n";
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  doc.text += "fork=" + std::to_string(child > 0) + "\n";
  int rd = ::open("/etc/hostname", O_RDONLY);
  doc.text += "read=" + std::to_string(rd >= 0) + "\n";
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
  try {
    s = ReadForeign(kind, bytes, 0, &doc);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  } catch (const std::exception& e) {
    s = Status::Corruption(std::string("its reader failed: ") + e.what());
  }
  if (flags & kRequestFieldsOnly) doc.text.clear();
  return s.ok() ? EncodeAnswer(doc) : EncodeFailure(s.message());
}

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
  // GMime's tables are set up before the filter.
  InitMailReader();
  if (Status s = EnterSandbox(); !s.ok()) {
    std::fprintf(stderr, "orv-reader: %s\n", s.message().c_str());
    return kReaderExitSandbox;
  }
  std::string payload;
  for (;;) {
    char header[kFrameHeaderSize];
    std::uint64_t length = 0;
    if (!ReadFully(header, sizeof header)) return 0;
    if (!DecodeFrameHeader(std::string_view(header, sizeof header), kRequestTag, kRequestPayloadMax,
                           &length))
      return 1;
    payload.resize(length);
    if (!ReadFully(payload.data(), payload.size())) return 1;
    Kind kind;
    std::uint8_t flags = 0;
    std::string_view bytes, languages;
    Status s = DecodeRequest(payload, &kind, &flags, &bytes, &languages);
    SetRecognitionRequest(std::string(languages), !(flags & kRequestFieldsOnly));
    RenewCpuLimit();
    std::string answer = s.ok() ? Answer(kind, flags, bytes) : EncodeFailure(s.message());
    if (!WriteFully(answer)) return 1;
  }
}
