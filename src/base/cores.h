// How many processors this process may run on.
#pragma once

namespace orv {

// The processors of this process's affinity (a taskset or a container's
// share, which std::thread::hardware_concurrency does not see); at least 1.
unsigned UsableCores();

}  // namespace orv
