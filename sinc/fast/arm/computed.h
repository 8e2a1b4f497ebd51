// Frames of one or two channels whose weights are computed as they are
// summed, where no row holds them: at ratios whose offsets never repeat (as
// in clock-drift compensation) a row would be filled for one frame only.
// Each weight is the plain kernel's: entry k plus the fraction times the
// difference to entry k + 1, the difference in single precision, the rest
// in double; samples from the batch's window in double.
#ifndef QUILVANE_SINC_FAST_ARM_COMPUTED_H
#define QUILVANE_SINC_FAST_ARM_COMPUTED_H

#if !defined(QUILVANE_SINC_FAST_ARM_SUMS_H)
#error "include sinc/fast/arm/sums.h first"
#endif

namespace {

// The weight between entries c[0] and c[1] at a fraction.
inline double fast_arm_weight(const float *c, double fraction) {
    const float below = c[0];
    const float diff = c[1] - below;
    return static_cast<double>(below) + fraction * static_cast<double>(diff);
}

inline double fast_arm_fraction(int tap_index) {
    return static_cast<double>(tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT;
}

// A walk at a stride of whole entries (every ratio of 1 or more): every tap
// has the walk's fraction, and the entries step down by `entries`.
struct FastArmWholeWalk {
    const float *c;   // the outermost tap's entry
    double fraction;
};

inline FastArmWholeWalk fast_arm_whole_walk(const float *coeffs, int tap_index) {
    return {coeffs + (tap_index >> SHIFT_BITS), fast_arm_fraction(tap_index)};
}

// Tap t's weight of such a walk.
struct FastArmWholeWeight {
    FastArmWholeWalk walk;
    int entries;
    double operator()(int t) const { return fast_arm_weight(walk.c - t * entries, walk.fraction); }
};

// Tap t's weight of a walk at a stride of a fraction of an entry, from the
// table position of its tap 0.
struct FastArmFractionalWeight {
    const float *coeffs;
    int tap_index;
    int fixed_step;
    double operator()(int t) const {
        const int p = tap_index - t * fixed_step;
        return fast_arm_weight(coeffs + (p >> SHIFT_BITS), fast_arm_fraction(p));
    }
};

// One frame at a stride of whole entries.
template <int N>
inline void fast_arm_whole_one(const float *coeffs, int entries, const FastWalk &lw, const FastWalk &rw,
                               const FastArmWalks &a, FastArmSums<N> &s) {
    fast_arm_one<N>(FastArmWholeWeight{fast_arm_whole_walk(coeffs, lw.tap_index), entries},
                    FastArmWholeWeight{fast_arm_whole_walk(coeffs, rw.tap_index), entries}, a, s);
}

// Whether two frames' walks read the same entries, at a stride of whole
// entries: then only their fractions differ (consecutive frames at a ratio
// close to 1 share them for many frames), and fast_arm_whole_two loads and
// converts each pair of entries once for both.
inline bool fast_arm_same_entries(const FastWalk &l0, const FastWalk &r0, const FastWalk &l1, const FastWalk &r1) {
    return (l0.tap_index >> SHIFT_BITS) == (l1.tap_index >> SHIFT_BITS) && l0.taps == l1.taps &&
           (r0.tap_index >> SHIFT_BITS) == (r1.tap_index >> SHIFT_BITS) && r0.taps == r1.taps;
}

// One walk of two frames that read the same entries, from entry c down in
// strides of `entries`, each at its own fraction; x0 and x1 the frames'
// samples of the outermost tap (channel 0; Step: N for a left walk, -N for
// a right one).
template <int N, int Step>
inline void fast_arm_whole_two_walks(const float *c, int entries, int taps, double f0, double f1, const double *x0,
                                     const double *x1, double *sum0, double *sum1) {
    FastArmAcc<N> s0, s1;
    for (int t = 0; t < taps; ++t) {
        const float below = c[-t * entries];
        const float diff = c[1 - t * entries] - below;
        const double b = static_cast<double>(below), d = static_cast<double>(diff);
        s0.add(b + f0 * d, x0 + t * Step);
        s1.add(b + f1 * d, x1 + t * Step);
    }
    s0.put(sum0);
    s1.put(sum1);
}

// Two frames that read the same entries (fast_arm_same_entries): the left
// walks together, then the right walks.
template <int N>
inline void fast_arm_whole_two(const float *coeffs, int entries, const FastWalk &l0, const FastWalk &r0,
                               const FastWalk &l1, const FastWalk &r1, const FastArmWalks &a,
                               const FastArmWalks &b, FastArmSums<N> &sa, FastArmSums<N> &sb) {
    fast_arm_whole_two_walks<N, N>(coeffs + (l0.tap_index >> SHIFT_BITS), entries, a.nl,
                                   fast_arm_fraction(l0.tap_index), fast_arm_fraction(l1.tap_index), a.xl, b.xl,
                                   sa.l, sb.l);
    fast_arm_whole_two_walks<N, -N>(coeffs + (r0.tap_index >> SHIFT_BITS), entries, a.nr,
                                    fast_arm_fraction(r0.tap_index), fast_arm_fraction(r1.tap_index), a.xr, b.xr,
                                    sa.r, sb.r);
}

// One frame at a stride of a fraction of an entry (below ratio 1).
template <int N>
inline void fast_arm_fractional_one(const float *coeffs, int fixed_step, const FastWalk &lw, const FastWalk &rw,
                                    const FastArmWalks &a, FastArmSums<N> &s) {
    fast_arm_one<N>(FastArmFractionalWeight{coeffs, lw.tap_index, fixed_step},
                    FastArmFractionalWeight{coeffs, rw.tap_index, fixed_step}, a, s);
}

}  // namespace

#endif
