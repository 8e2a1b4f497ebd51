// The clock servo both benchmarks drive converters with: a random walk in
// [-1, 1] that starts at 0, moves by up to a quarter of the bound a block,
// is pulled back toward 0 by an eighth of where it stands (as a loop that
// locks two clocks corrects its error) and is reflected at the bound; it
// crosses 0 about every six blocks, so that even a short run sees both
// sides. Played forward then backward, so that a stream looping over it
// never jumps. Plain arithmetic only, so that the
// soft-float Arm driver computes the same walk as the host.
#ifndef QUILVANE_BENCH_SERVO_WALK_H
#define QUILVANE_BENCH_SERVO_WALK_H

#include <cstdint>

namespace bench {

inline constexpr long kServoSteps = 2048;

// The walk at block b.
inline double servo_walk(long b) {
    static const struct Walk {
        double at[kServoSteps];
        Walk() {
            uint32_t x = 0x9e3779b9u;
            double w = 0.0;
            for (long i = 0; i < kServoSteps; ++i) {
                at[i] = w;
                x = x * 1664525u + 1013904223u;
                w += ((x >> 8) * (1.0 / 16777216.0) * 2.0 - 1.0) / 4.0 - w / 8.0;
                if (w > 1.0) w = 2.0 - w;
                if (w < -1.0) w = -2.0 - w;
            }
        }
    } walk;
    const long i = b % (2 * kServoSteps);
    return walk.at[i < kServoSteps ? i : 2 * kServoSteps - 1 - i];
}

}  // namespace bench

#endif
