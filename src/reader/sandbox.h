// The confinement of the reader helper. The helper is a prepared parent
// (the libraries loaded, the child's filter compiled once) that forks a
// child for each small group of documents (kDocumentsPerChild; a failure
// ends the group at once); only a child reads a byte of a document, and
// it gets each request from the parent and not the helper's own input.
//
// PrepareSandbox, in the parent before it reads a request: no new
// privileges, not dumpable (no /proc access by other processes); where the kernel offers Landlock, reads only below the data
// directories the libraries need (fonts, CMaps, charset modules, language
// data) and no writes anywhere; the child's seccomp filter compiled; and
// the parent's own filter loaded, which allows, beyond what a child needs,
// only forking, waiting for a child, signals and the pipes between them.
//
// EnterDocumentSandbox, in the child: it dies with its parent, takes its
// limits (address space — left open in sanitizer builds, whose shadow
// memory needs it —, processor time, no core files, no file growth), each
// with its hard limit equal to the soft one (processor time: one second
// more, for the warning signal) so that they can only be lowered, then
// loads the compiled filter. It allows reading and mapping memory, threads
// (clone with CLONE_THREAD: a scan's pages are recognised side by side; no
// new process), opening files and directories for reading only (the
// libraries' own data, the text recognition's language models among them), a short list of ioctl requests
// (terminal queries, not TIOCSTI), getting and lowering its own limits
// (prlimit64 on pid 0 only), signals to itself, the clock, and writing to standard output
// (the answer pipe) and error. Everything else (the network, exec, fork,
// signals to other processes, opening for writing, other ioctls, ...) fails
// with EPERM.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <vector>

#include "base/status.h"

namespace orv {

struct SandboxPlan {
  std::vector<sock_filter> child_filter;
  std::uint64_t address_space = 0;
  bool landlock = false;  // the kernel offered it and it holds
};

Status PrepareSandbox(SandboxPlan* plan);

// In the forked child; on failure the child must end.
Status EnterDocumentSandbox(const SandboxPlan& plan);

// In the child, before each document: kReaderCpuSeconds of processor time
// from now, within the hard limit the child took for its group.
void RenewCpuLimit();

// The Landlock ABI the kernel offers; 0 when none.
int LandlockAbi();

}  // namespace orv
