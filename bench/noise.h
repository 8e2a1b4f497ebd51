// The benchmarks' input signal.
#ifndef QUILVANE_BENCH_NOISE_H
#define QUILVANE_BENCH_NOISE_H

#include <vector>

namespace bench {

// Deterministic white noise at about -10 dBFS, frames x channels.
std::vector<float> noise(long frames, int channels);

}  // namespace bench

#endif
