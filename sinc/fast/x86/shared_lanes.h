// Four frames of one or two channels whose walks share their entries (a
// drift: frames close together at a ratio close to 1; x86/phase_runs.h),
// summed as frames of a filled quad row are, with their weights computed in
// the sum loop itself (FastSharedWeights): a tap's four from one entry and
// one difference in double, each lane's own fraction. Stereo takes the
// AVX-512 windows (x86/avx512/shared_stereo.h); in the AVX2 unit that route
// declines (x86/wide_only.h).
#ifndef QUILVANE_SINC_FAST_X86_SHARED_LANES_H
#define QUILVANE_SINC_FAST_X86_SHARED_LANES_H

#if !defined(QUILVANE_SINC_FAST_X86_COMPUTED_WALKS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// Four frames whose left walks share their entries and whose right walks
// do (fast_walks_share). The route, or -1 (nothing written) where the lane
// sums decline or the unit has no route for the channel count.
template <int N>
inline int fast_shared_lanes(FastFrames f, const SINC_WEIGHTS *cache, const FastComputedWalks &c,
                             float *out, double *left_acc, double *right_acc, FastMonoWindow *window) {
    if constexpr (N == 1) {
        double *e[4];
        fast_shared_sides(cache, c, e);
        const FastSharedWeights<FastYmm> w{e[0], e[1], e[2], e[3], fast_walk_fractions(c.left),
                                           fast_walk_fractions(c.right)};
        // Every tap of the arrays is there: no quad row bounds the reads.
        return fast_mono_lane_sums(f, c.w, 2 * c.m, [&w](int) { return w; }, out, left_acc, right_acc, window);
    } else {
        return fast_shared_stereo(f, cache, c, out, left_acc, right_acc);
    }
}

}  // namespace

#endif
