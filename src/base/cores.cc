/*
 * Reads the scheduler's affinity mask and, when that fails, takes the hardware's count, which may
 * be 0.
 */
#include "base/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace orv {

unsigned UsableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace orv
