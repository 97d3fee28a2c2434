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
#include <new>
#include <string>

#include "reader/mail_reader.h"
#include "reader/parse_document.h"
#include "reader/reader_protocol.h"
#include "reader/sandbox.h"
#include "reader/sandbox_limits.h"
#include "base/unique_fd.h"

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
  UniqueFd written(::open("/tmp/orv-reader-probe", O_WRONLY | O_CREAT, 0600));
  doc.text += "write=" + std::to_string(written.valid()) + "\n";
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  doc.text += "socket=" + std::to_string(sock >= 0) + "\n";
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  doc.text += "fork=" + std::to_string(child > 0) + "\n";
  UniqueFd readable(::open("/etc/hostname", O_RDONLY));
  doc.text += "read=" + std::to_string(readable.valid()) + "\n";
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

int main() {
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
    std::string_view bytes;
    Status s = DecodeRequest(payload, &kind, &flags, &bytes);
    RenewCpuLimit();
    std::string answer = s.ok() ? Answer(kind, flags, bytes) : EncodeFailure(s.message());
    if (!WriteFully(answer)) return 1;
  }
}
