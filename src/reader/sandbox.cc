#include "reader/sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reader/sandbox_limits.h"

namespace orv {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

Status Limit(int resource, rlim_t value, const char* name) {
  rlimit r{value, value};
  if (::setrlimit(resource, &r) != 0)
    return Status::IOError(std::string("cannot limit ") + name + ": " + std::strerror(errno));
  return Status::Ok();
}

// System calls allowed without conditions.
constexpr int kAllowed[] = {
    SCMP_SYS(read),          SCMP_SYS(pread64),      SCMP_SYS(readv),
    SCMP_SYS(lseek),         SCMP_SYS(close),        SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),    SCMP_SYS(statx),        SCMP_SYS(stat),
    SCMP_SYS(lstat),         SCMP_SYS(access),       SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2),    SCMP_SYS(readlink),     SCMP_SYS(readlinkat),
    SCMP_SYS(getdents64),    SCMP_SYS(fcntl),        SCMP_SYS(mmap),
    SCMP_SYS(munmap),        SCMP_SYS(mremap),       SCMP_SYS(mprotect),
    SCMP_SYS(madvise),       SCMP_SYS(brk),          SCMP_SYS(futex),
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
    SCMP_SYS(getrandom),     SCMP_SYS(getpid),       SCMP_SYS(gettid),
    SCMP_SYS(getuid),        SCMP_SYS(geteuid),      SCMP_SYS(getgid),
    SCMP_SYS(getegid),       SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),  SCMP_SYS(sigaltstack),  SCMP_SYS(exit),
    SCMP_SYS(exit_group),    SCMP_SYS(sched_yield),  SCMP_SYS(sched_getaffinity),
    SCMP_SYS(uname),         SCMP_SYS(sysinfo),      SCMP_SYS(getrusage),
    SCMP_SYS(prlimit64),     SCMP_SYS(getrlimit),    SCMP_SYS(setrlimit),
    SCMP_SYS(poll),          SCMP_SYS(ppoll),        SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),          SCMP_SYS(nanosleep),    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(getcwd),        SCMP_SYS(ioctl),        SCMP_SYS(dup),
};

// Flags that would open a file for anything but reading.
constexpr scmp_datum_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE;

Status InstallFilter() {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!ctx) return Status::IOError("cannot make the system call filter");
  int rc = 0;
  for (int call : kAllowed) rc = rc ? rc : seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
  // Signals only to itself (abort() raises one).
  if (!rc)
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                          SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
  if (!rc)
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1,
                          SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
  // Writing to standard output (the answers) and standard error only.
  for (scmp_datum_t fd : {1, 2}) {
    if (!rc)
      rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, fd));
    if (!rc)
      rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(writev), 1, SCMP_A0(SCMP_CMP_EQ, fd));
  }
  // Text recognition (page_recognition.h): threads of its own for the
  // pages of a document, and nothing else that clone makes (no new
  // process: CLONE_THREAD is required). clone3 passes its flags in memory
  // the filter cannot see, so it answers ENOSYS and the C library falls
  // back to clone.
  if (!rc)
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                          SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
  if (!rc) rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
  // Opening for reading only.
  if (!rc)
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                          SCMP_A2(SCMP_CMP_MASKED_EQ, kWriteFlags, 0));
  if (!rc)
    rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                          SCMP_A1(SCMP_CMP_MASKED_EQ, kWriteFlags, 0));
  if (!rc) rc = seccomp_load(ctx);
  seccomp_release(ctx);
  if (rc)
    return Status::IOError(std::string("cannot load the system call filter: ") +
                           std::strerror(-rc));
  return Status::Ok();
}

}  // namespace

void RenewCpuLimit() {
  rusage used{};
  ::getrusage(RUSAGE_SELF, &used);
  rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
  rlimit r{};
  ::getrlimit(RLIMIT_CPU, &r);
  r.rlim_cur = std::min<rlim_t>(spent + kReaderCpuSeconds + 1, r.rlim_max);
  ::setrlimit(RLIMIT_CPU, &r);
}

Status EnterSandbox() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return Status::IOError(std::string("cannot give up new privileges: ") + std::strerror(errno));
  Status s = Limit(RLIMIT_CORE, 0, "core files");
  if (s.ok()) s = Limit(RLIMIT_FSIZE, 0, "file sizes");
  if (s.ok() && !kSanitized) s = Limit(RLIMIT_AS, kReaderAddressSpace, "the address space");
  if (s.ok()) {
    rlimit cpu{kReaderCpuSeconds + 1, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0) s = Status::IOError("cannot limit processor time");
  }
  if (s.ok()) s = InstallFilter();
  return s;
}

}  // namespace orv
