// Small rules of arithmetic that every converter applies the same way.
// Everything here is double precision with round-to-nearest-even and no
// fused operations, so that every build gives the same bits.
#ifndef QUILVANE_FRAME_ARITH_H
#define QUILVANE_FRAME_ARITH_H

#include <cfloat>
#include <climits>
#include <cmath>

#include "quilvane.h"

// Closed range; written as two comparisons so that a NaN fails.
inline bool is_valid_ratio(double ratio) {
    return SRC_RATIO_MIN <= ratio && ratio <= SRC_RATIO_MAX;
}

// x minus x rounded to nearest (ties to even), lifted into [0, 1).
inline double unit_fraction(double x) {
    double f = x - std::rint(x);
    if (f < 0.0)
        f += 1.0;
    return f;
}

// Whether a block's ratio moves away from cur, the ratio in force: unless
// the two lie within a threshold, each frame of the block has a ratio of
// its own (ramp_ratio). The threshold is the caller's: 1e-20 for hold and
// linear, 1e-10 for the sinc converters, and 1e-15 for src_process's
// choice between the two process operations. A NaN ratio ramps.
inline bool ratio_ramps(double cur, double target, double threshold) {
    return !(std::fabs(cur - target) <= threshold);
}

// Ratio of the frame made after out_done of out_total samples of a block
// that ramps from cur to target, in exactly this order of operations.
inline double ramp_ratio(double cur, double target, long out_done, long out_total) {
    return cur + ((target - cur) * static_cast<double>(out_done)) / static_cast<double>(out_total);
}

// Frames of a block that a converter takes in one call, so that
// frames x channels fits a signed count. The caller sees fewer frames used
// (or made) and offers the rest again, so nothing is lost.
inline long frames_that_fit(long frames, int channels) {
    const long most = LONG_MAX / channels;
    return frames < most ? frames : most;
}

// std::lrint(v), to the bit, without the library call that lrint is on
// some targets: for 0 <= v < 2^30 the sum with 2^52 rounds to the nearest
// whole number, ties to even, as lrint does in the default rounding mode,
// and the difference is exact. Other values take lrint itself.
inline long rint_to_long(double v) {
#if FLT_EVAL_METHOD == 0
    constexpr double kTwo52 = 4503599627370496.0;
    if (v >= 0.0 && v < 1073741824.0)
        return static_cast<long>((v + kTwo52) - kTwo52);
#endif
    return std::lrint(v);
}

// rint_to_long(v) where the caller knows that 0 <= v < 2^30 (-0 included),
// without the test.
inline long rint_to_long_in_range(double v) {
#if FLT_EVAL_METHOD == 0
    constexpr double kTwo52 = 4503599627370496.0;
    return static_cast<long>((v + kTwo52) - kTwo52);
#else
    return std::lrint(v);
#endif
}

// A position's steps by a constant increment inc (0 <= inc < 2^30): from
// a fraction in [0, 1), the next fraction and the whole frames it sheds,
// exactly as unit_fraction(s) and std::lrint(s - unit_fraction(s)) give
// them for s = frac + inc. For 0 <= s < 2^52, unit_fraction(s) is
// s - floor(s) (both are exact differences of the same value), and
// floor(s) is floor(inc) or one more, as s lies in [inc, inc + 1); the
// difference of s from either is exact. Anything else (none arises) takes
// the general form.
struct ConstantStep {
    double inc;
    double low;
    double high;
    long low_whole;

    explicit ConstantStep(double increment)
        : inc(increment), low(std::floor(increment)), high(low + 1.0), low_whole(static_cast<long>(low)) {}

    double next(double frac, long &whole) const {
        const double s = frac + inc;
        const double above = s - high;
        if (above >= 0.0) {
            if (above < 1.0) {
                whole = low_whole + 1;
                return above;
            }
        } else {
            const double below = s - low;
            if (below >= 0.0) {
                whole = low_whole;
                return below;
            }
        }
        const double f = unit_fraction(s);
        whole = rint_to_long(s - f);
        return f;
    }
};

#endif
