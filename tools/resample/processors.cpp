/*
 * Asks for the affinity mask first; hardware_concurrency, which may return 0, serves only when
 * that fails.
 */
#include "processors.h"

#include <sched.h>

#include <thread>

namespace resample {

int usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace resample
