// Four stereo frames whose walks share their entries (AVX-512): summed from
// windows as frames of a filled quad row are (fast_stereo_windows), their
// weights computed in the sum loop itself (FastSharedWeights), a tap's
// eight (four frames, each twice, one per channel) from one entry and one
// difference in double.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_SHARED_STEREO_H
#define QUILVANE_SINC_FAST_X86_AVX512_SHARED_STEREO_H

#if !defined(QUILVANE_SINC_FAST_X86_COMPUTED_WALKS_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// Four stereo frames whose left walks share their entries and whose right
// walks do. The route, or -1 (nothing written) where a read would leave
// what the walks read or the frames lie too far apart for the windows.
inline int fast_shared_stereo(FastFrames f, const SINC_WEIGHTS *cache, const FastComputedWalks &c, float *out,
                              double *left_acc, double *right_acc) {
    const FastQuadWalks &w = c.w;
    const int n = _mm_cvtsi128_si32(fast_all_min(_mm_min_epi32(w.left_taps, w.right_taps)));
    const int m = c.m;
    const int low = _mm_cvtsi128_si32(fast_all_min(w.left_start));
    const int lmax = _mm_cvtsi128_si32(fast_all_max(w.left_start));
    const int high = _mm_cvtsi128_si32(fast_all_max(w.right_start));
    const int rmin = _mm_cvtsi128_si32(fast_all_min(w.right_start));
    if (!fast_stereo_reads_within(low, lmax, rmin, high, m))
        return -1;
    double *e[4];
    fast_shared_sides(cache, c, e);
    // The lanes are four stereo frames: a frame's fraction twice.
    const FastSharedWeights<FastZmm> ws{e[0], e[1], e[2], e[3], FastZmm::twice(fast_walk_fractions(c.left)),
                                        FastZmm::twice(fast_walk_fractions(c.right))};
    return fast_stereo_windows(f, w.left_start, w.right_start, w.left_taps, w.right_taps, n, m, low, high,
                               [&ws](int) { return ws; }, out, left_acc, right_acc);
}

}  // namespace

#endif
