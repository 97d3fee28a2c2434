#include "reader/sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "reader/page_recognition.h"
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

Status Errno(const std::string& what) {
  return Status::IOError(what + ": " + std::strerror(errno));
}

// Soft and hard limit alike: a limit can then only be lowered.
Status Limit(int resource, rlim_t soft, rlim_t hard, const char* name) {
  rlimit r{soft, hard};
  if (::setrlimit(resource, &r) != 0) return Errno(std::string("cannot limit ") + name);
  return Status::Ok();
}

// System calls a child may make without conditions.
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
    SCMP_SYS(getrlimit),     SCMP_SYS(poll),         SCMP_SYS(ppoll),
    SCMP_SYS(set_robust_list), SCMP_SYS(rseq),       SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep), SCMP_SYS(getcwd),     SCMP_SYS(dup),
};

// What the parent needs beyond that: a pipe, a child, its end.
constexpr int kParentAllowed[] = {
    SCMP_SYS(pipe2), SCMP_SYS(clone), SCMP_SYS(wait4), SCMP_SYS(dup2), SCMP_SYS(dup3),
    SCMP_SYS(seccomp),
};

// The ioctl requests the libraries make (terminal and pipe queries).
constexpr unsigned long kIoctls[] = {TCGETS, TIOCGWINSZ, FIONREAD, FIOCLEX, FIONCLEX, FIONBIO};

// Flags that would open a file for anything but reading; O_TMPFILE by the
// one bit of its own (the C library's O_TMPFILE holds O_DIRECTORY's too),
// so that directories open for reading.
constexpr scmp_datum_t kTmpfileBit = 020000000;
static_assert((O_TMPFILE & kTmpfileBit) && !(O_DIRECTORY & kTmpfileBit));
constexpr scmp_datum_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | kTmpfileBit;

struct Filter {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  int rc = ctx ? 0 : -ENOMEM;
  ~Filter() {
    if (ctx) seccomp_release(ctx);
  }
  void Allow(int call, std::initializer_list<scmp_arg_cmp> args = {}) {
    if (rc == 0)
      rc = seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, call, static_cast<unsigned>(args.size()),
                                  args.begin());
  }
  // The call fails with `error` (rather than EPERM).
  void Answer(int call, int error) {
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(static_cast<std::uint16_t>(error)), call, 0);
  }
};

// Stands for the child's pid in its compiled filter: above any pid the
// kernel gives (pid_max is at most 2^22), and no other constant of it.
constexpr scmp_datum_t kOwnPid = 0x3ee7ab1e;

// The rules a child lives by; the parent's filter adds its own to these.
void ChildRules(Filter* f, bool parent = false) {
  for (int call : kAllowed) f->Allow(call);
  for (unsigned long request : kIoctls)
    f->Allow(SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(request))});
  // Signals to itself only (abort(), a crash passed on): its pid is written
  // into the compiled filter after the fork.
  f->Allow(SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, kOwnPid)});
  f->Allow(SCMP_SYS(kill), {SCMP_A0(SCMP_CMP_EQ, kOwnPid)});
  // Its own limits only (pid 0 is the caller); their hard limits keep
  // them from being raised.
  f->Allow(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0)});
  f->Allow(SCMP_SYS(setrlimit));
  // Writing: the child to its answer pipe and standard error; the parent
  // to its child's request pipe as well.
  for (scmp_datum_t fd : {1, 2}) {
    if (parent) break;
    f->Allow(SCMP_SYS(write), {SCMP_A0(SCMP_CMP_EQ, fd)});
    f->Allow(SCMP_SYS(writev), {SCMP_A0(SCMP_CMP_EQ, fd)});
  }
  if (parent) {
    f->Allow(SCMP_SYS(write));
    f->Allow(SCMP_SYS(writev));
  }
  // Text recognition (page_recognition.h): threads of its own for the
  // pages of a document, and nothing else that clone makes (no new
  // process: CLONE_THREAD is required). clone3 passes its flags in memory
  // the filter cannot see, so it answers ENOSYS and the C library falls
  // back to clone. (The parent forks with rules of its own.)
  if (!parent) {
    f->Allow(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
    f->Answer(SCMP_SYS(clone3), ENOSYS);
  }
  f->Allow(SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, kWriteFlags, 0)});
  f->Allow(SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, kWriteFlags, 0)});
}

Status CompileChildFilter(std::vector<sock_filter>* out) {
  Filter f;
  ChildRules(&f);
  int pipe_fds[2];
  if (f.rc == 0 && ::pipe(pipe_fds) != 0) return Errno("cannot compile the system call filter");
  if (f.rc == 0) {
    f.rc = seccomp_export_bpf(f.ctx, pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
      bytes.append(chunk, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    out->resize(bytes.size() / sizeof(sock_filter));
    std::memcpy(out->data(), bytes.data(), out->size() * sizeof(sock_filter));
  }
  if (f.rc != 0 || out->empty())
    return Status::IOError(std::string("cannot compile the system call filter: ") +
                           std::strerror(-f.rc));
  return Status::Ok();
}

Status LoadParentFilter() {
  Filter f;
  ChildRules(&f, true);
  for (int call : kParentAllowed) f.Allow(call);
  // Signals to itself (a child's end passed on) and to its children, as
  // their own filter holds them to themselves.
  f.Allow(SCMP_SYS(tgkill));
  f.Allow(SCMP_SYS(kill));
  // The child's set-up: dying with the parent, its filter.
  f.Allow(SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_SET_PDEATHSIG)});
  f.Allow(SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)});
  if (f.rc == 0) f.rc = seccomp_load(f.ctx);
  if (f.rc != 0)
    return Status::IOError(std::string("cannot load the system call filter: ") +
                           std::strerror(-f.rc));
  return Status::Ok();
}

// Landlock, by its system calls (the C library has no wrappers).
constexpr std::uint64_t kFsRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// Every file-system right of the ABI, so that all but reading is refused.
std::uint64_t FsRights(int abi) {
  std::uint64_t rights = (1ULL << 13) - 1;  // ABI 1: execute .. make_sym
  if (abi >= 2) rights |= 1ULL << 13;       // refer
  if (abi >= 3) rights |= 1ULL << 14;       // truncate
  if (abi >= 5) rights |= 1ULL << 15;       // ioctl on devices
  return rights;
}

// Where the libraries read their data: poppler's CMaps and fonts,
// fontconfig, the C library's charset modules, ICU and the time zones.
constexpr const char* kReadable[] = {"/usr", "/etc/fonts", "/var/cache/fontconfig",
                                     "/etc/localtime", "/etc/ld.so.cache"};

// False when the kernel offers no Landlock (then the filter alone holds).
bool RestrictFileSystem() {
  int abi = LandlockAbi();
  if (abi <= 0) return false;
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = FsRights(abi);
  int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return false;
  for (const char* path : kReadable) {
    int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    landlock_path_beneath_attr beneath{};
    beneath.parent_fd = fd;
    beneath.allowed_access =
        ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? kFsRead : LANDLOCK_ACCESS_FS_READ_FILE;
    ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
    ::close(fd);
  }
  bool held = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  ::close(ruleset);
  return held;
}

}  // namespace

int LandlockAbi() {
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

Status PrepareSandbox(SandboxPlan* plan) {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return Errno("cannot give up new privileges");
  // Not dumpable: no other process of the user, a child included, opens
  // its /proc entries (the request pipe among its descriptors).
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return Errno("cannot hide the process");
  plan->address_space = ReaderAddressSpace();
  Status s = Limit(RLIMIT_CORE, 0, 0, "core files");
  if (s.ok()) s = Limit(RLIMIT_FSIZE, 0, 0, "file sizes");
  if (s.ok()) s = CompileChildFilter(&plan->child_filter);
  if (!s.ok()) return s;
  plan->landlock = RestrictFileSystem();
  return LoadParentFilter();
}

void RenewCpuLimit() {
  rusage used{};
  ::getrusage(RUSAGE_SELF, &used);
  rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
  rlimit r{};
  ::getrlimit(RLIMIT_CPU, &r);
  r.rlim_cur = std::min<rlim_t>(spent + kReaderCpuSeconds + 1, r.rlim_max);
  ::setrlimit(RLIMIT_CPU, &r);
}

Status EnterDocumentSandbox(const SandboxPlan& plan) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return Errno("cannot follow the parent");
  Status s;
  if (!kSanitized) s = Limit(RLIMIT_AS, plan.address_space, plan.address_space, "the address space");
  // Processor time: renewed per document up to the group's whole, and
  // raised by a scan's pages as they are recognised (page_recognition.h).
  if (s.ok())
    s = Limit(RLIMIT_CPU, kReaderCpuSeconds + 1,
              (kReaderCpuSeconds + 1) * kDocumentsPerChild + 1 +
                  kPageCpuSeconds * kMaxRecognisedPages,  // a scan's pages add theirs
              "processor time");
  if (!s.ok()) return s;
  std::vector<sock_filter> filter = plan.child_filter;
  for (sock_filter& op : filter)
    if (op.code == (BPF_JMP | BPF_JEQ | BPF_K) && op.k == kOwnPid)
      op.k = static_cast<std::uint32_t>(::getpid());
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    return Errno("cannot load the system call filter");
  return Status::Ok();
}

}  // namespace orv
