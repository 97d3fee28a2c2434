// The confinement the reader helper puts itself in before it reads a byte
// of a document: no new privileges, resource limits (address space —
// left open in sanitizer builds, whose shadow memory needs it —, no core
// files, no file growth, no new processes) and a seccomp filter that
// allows only what parsing needs: reading and mapping memory, opening files
// for reading only (the libraries' own data, such as charset tables and
// the text recognition's language models), the clock, threads (clone with
// CLONE_THREAD: a scan's pages are recognised side by side) and writing to
// standard output and error. Everything else (the
// network, exec, fork, opening for writing, ...) fails with EPERM.
#pragma once

#include "base/status.h"

namespace orv {

Status EnterSandbox();

// Gives the next document kReaderCpuSeconds of processor time.
void RenewCpuLimit();

}  // namespace orv
