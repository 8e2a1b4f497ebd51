/*
 * Fills a buffer from a fixed-seed linear congruential generator, so every run gets the same
 * samples, spread evenly between -0.3 and 0.3.
 */
#include "noise.h"

#include <cstddef>
#include <cstdint>

namespace bench {

std::vector<float> noise(long frames, int channels) {
    std::vector<float> s(static_cast<std::size_t>(frames) * channels);
    std::uint32_t x = 0x2468ace1u;
    for (float &v : s) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<std::int32_t>(x) * (0.3 / 2147483648.0));
    }
    return s;
}

}  // namespace bench
