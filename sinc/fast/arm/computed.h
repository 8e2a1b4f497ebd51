// Frames of one or two channels whose weights are computed as they are
// summed, where no row holds them: at ratios whose offsets never repeat (as
// in clock-drift compensation) a row would be filled for one frame only.
// Each weight is the plain kernel's: entry k plus the fraction times the
// difference to entry k + 1 (read from the table's entries in double,
// entries.h); samples from the batch's window in double.
#ifndef QUILVANE_SINC_FAST_ARM_COMPUTED_H
#define QUILVANE_SINC_FAST_ARM_COMPUTED_H

#if !defined(QUILVANE_SINC_FAST_ARM_SUMS_H)
#error "include sinc/fast/arm/sums.h first"
#endif

#include "sinc/fast/arm/entries.h"

namespace {

inline double fast_arm_fraction(int tap_index) {
    return static_cast<double>(tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT;
}

// A walk at a stride of whole entries (every ratio of 1 or more): every tap
// has the walk's fraction, and the entries step down by `entries`.
struct FastArmWholeWalk {
    const FastArmEntry *e;  // the outermost tap's entry
    double fraction;
};

inline FastArmWholeWalk fast_arm_whole_walk(const FastArmEntry *table, int tap_index) {
    return {table + (tap_index >> SHIFT_BITS), fast_arm_fraction(tap_index)};
}

// Tap t's weight of such a walk.
struct FastArmWholeWeight {
    FastArmWholeWalk walk;
    int entries;
    double operator()(int t) const { return fast_arm_weight(walk.e - t * entries, walk.fraction); }
};

// Two frames at a stride of whole entries, each walk from its own entries
// (Next: fast_arm_next_frame holds).
template <int N, bool Next = false>
inline void fast_arm_whole_two(const FastArmEntry *table, int entries, const FastWalk &l0, const FastWalk &r0,
                               const FastWalk &l1, const FastWalk &r1, const FastArmWalks &a,
                               const FastArmWalks &b, FastArmSums<N> &sa, FastArmSums<N> &sb) {
    auto walk = [&](const FastWalk &w) {
        return FastArmWholeWeight{fast_arm_whole_walk(table, w.tap_index), entries};
    };
    fast_arm_two<N, FastArmWholeWeight, Next>(walk(l0), walk(r0), a, walk(l1), walk(r1), b, sa, sb);
}

// The same, out of the pair routine: in stereo its registers there would
// cost the pair routine's other routes more than the call costs this one.
template <int N>
[[gnu::noinline]] void fast_arm_whole_two_called(const FastArmEntry *table, int entries, const FastWalk &l0,
                                                 const FastWalk &r0, const FastWalk &l1, const FastWalk &r1,
                                                 const FastArmWalks &a, const FastArmWalks &b, FastArmSums<N> &sa,
                                                 FastArmSums<N> &sb) {
    if (fast_arm_next_frame<N>(a, b))
        fast_arm_whole_two<N, true>(table, entries, l0, r0, l1, r1, a, b, sa, sb);
    else
        fast_arm_whole_two<N>(table, entries, l0, r0, l1, r1, a, b, sa, sb);
}

// Whether two frames' walks read the same entries, at a stride of whole
// entries: then only their fractions differ (consecutive frames at a ratio
// close to 1 share them for many frames), and fast_arm_shared_two loads
// each entry once for both.
inline bool fast_arm_same_entries(const FastWalk &l0, const FastWalk &r0, const FastWalk &l1, const FastWalk &r1) {
    return (l0.tap_index >> SHIFT_BITS) == (l1.tap_index >> SHIFT_BITS) && l0.taps == l1.taps &&
           (r0.tap_index >> SHIFT_BITS) == (r1.tap_index >> SHIFT_BITS) && r0.taps == r1.taps;
}

// The weights of one tap of two frames that read the same entry, each at
// its own fraction: the entry loaded once.
struct FastArmSharedTap {
    double w0, w1;
    FastArmSharedTap(const FastArmEntry *e, double f0, double f1) {
        const double b = e->below, d = e->diff;
        w0 = b + f0 * d;
        w1 = b + f1 * d;
    }
};

// Two frames that read the same entries (fast_arm_same_entries): the four
// walks in one loop, then the last tap or two of the longer walks.
template <int N>
inline void fast_arm_shared_two(const FastArmEntry *table, int entries, const FastWalk &l0, const FastWalk &r0,
                                const FastWalk &l1, const FastWalk &r1, const FastArmWalks &a,
                                const FastArmWalks &b, FastArmSums<N> &sa, FastArmSums<N> &sb) {
    const FastArmWholeWalk L0 = fast_arm_whole_walk(table, l0.tap_index);
    const FastArmWholeWalk R0 = fast_arm_whole_walk(table, r0.tap_index);
    const double fl1 = fast_arm_fraction(l1.tap_index), fr1 = fast_arm_fraction(r1.tap_index);
    FastArmAcc<N> al, ar, bl, br;
    const int n = fast_min(a.nl, a.nr);
    for (int t = 0; t < n; ++t) {
        const FastArmSharedTap left(L0.e - t * entries, L0.fraction, fl1);
        al.add(left.w0, a.xl + t * N);
        bl.add(left.w1, b.xl + t * N);
        const FastArmSharedTap right(R0.e - t * entries, R0.fraction, fr1);
        ar.add(right.w0, a.xr - t * N);
        br.add(right.w1, b.xr - t * N);
    }
    const FastArmWholeWeight wal{L0, entries}, war{R0, entries};
    const FastArmWholeWeight wbl{{L0.e, fl1}, entries}, wbr{{R0.e, fr1}, entries};
    fast_arm_tail<N, N>(al, wal, n, a.xl + n * N, a.nl - n);
    fast_arm_tail<N, -N>(ar, war, n, a.xr - n * N, a.nr - n);
    fast_arm_tail<N, N>(bl, wbl, n, b.xl + n * N, b.nl - n);
    fast_arm_tail<N, -N>(br, wbr, n, b.xr - n * N, b.nr - n);
    al.put(sa.l);
    ar.put(sa.r);
    bl.put(sb.l);
    br.put(sb.r);
}

}  // namespace

#endif
