// Four stereo frames in one 512-bit vector per walk, their samples of a tap
// from one window of the staging area (AVX-512): the route of
// fast_stereo_hit for frames close together, its sums those of
// x86/lane_sums.h.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_STEREO_WINDOWS_H
#define QUILVANE_SINC_FAST_X86_AVX512_STEREO_WINDOWS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// The weights of a tap of four stereo frames from their quad row (left
// walks at lq, right ones at rq), each doubled, one per channel.
struct FastStereoQuadWeights {
    const double *lq, *rq;
    __m512d at_left(int t) const { return FastZmm::loadu_twice(lq + 4 * t); }
    __m512d at_right(int t) const { return FastZmm::loadu_twice(rq + 4 * t); }
};

// The taps of four stereo frames' walks, a lane per frame and channel,
// worked out only where the sums need them.
struct FastStereoLaneTaps {
    __m128i left_taps, right_taps;
    __m512i left() const { return FastZmm::twice_ints(left_taps); }
    __m512i right() const { return FastZmm::twice_ints(right_taps); }
};

// Four stereo frames, a lane per frame and channel in one 512-bit vector
// per walk (frame 0's two channels first), from windows of the buffer: a
// walk's eight samples of a tap lie within 16 floats (32 when Wide), which
// one load (two) and one permutation fetch; each tap's weights from the
// weights (the quad row's four doubled, one per channel; or computed);
// summed by fast_lane_walk_sums, the same products and sums per lane as
// fast_stereo_quad_sums. Their walks in lanes: first samples and tap
// counts, n taps in every walk and m in the longest, low and high the
// lowest left and the highest right start; the weights from weights(m). The route, or -1 (nothing written) where the
// frames lie more than 15 input frames apart in a walk or the windows would
// leave what the walks read, [low, high + 1].
template <class MakeWeights>
inline int fast_stereo_windows(FastFrames f, __m128i left_start, __m128i right_start, __m128i left_taps,
                               __m128i right_taps, int n, int m, int low, int high, const MakeWeights &weights,
                               float *out, double *left_acc, double *right_acc) {
    const __m128i lo = _mm_sub_epi32(left_start, _mm_set1_epi32(low));
    const __m128i ro = _mm_sub_epi32(_mm_set1_epi32(high), right_start);
    const bool narrow = fast_lanes_within(lo, ro, kFastStereoNarrowReach);
    const bool near = fast_lanes_within(lo, ro, kFastStereoWideReach);
    const int window = narrow ? 16 : 32;
    if (!near || !fast_stereo_windows_within(high - low, m, window))
        return -1;
    // Lane 2i + c: frame i's channel c, at offset lo_i + c in the left
    // window; at window - 2 - ro_i + c in the right one.
    const __m512i li = FastZmm::stereo_picks(lo);
    const __m512i ri = FastZmm::stereo_picks(_mm_sub_epi32(_mm_set1_epi32(window - 2), ro));
    const float *const left = f[0].buffer + low;
    const float *const right = f[0].buffer + high - (window - 2);
    const auto w = weights(m);
    const FastStereoLaneTaps taps{left_taps, right_taps};
    if (narrow)
        fast_lane_walk_sums<FastZmm, 2>(FastWindowFloats<FastZmm, false, 2>{left, right, li, ri}, w, n, m, taps, f,
                                        out, left_acc, right_acc);
    else
        fast_lane_walk_sums<FastZmm, 2>(FastWindowFloats<FastZmm, true, 2>{left, right, li, ri}, w, n, m, taps, f,
                                        out, left_acc, right_acc);
    return SINC_ROUTE_STEREO_HIT_WINDOWS;
}

// Four stereo frames whose quad row is at hand (fast_stereo_hit), from
// windows: the weights the quad row's, each doubled.
inline int fast_stereo_quad_windows(FastFrames f, const double *quad, __m128i left_start,
                                    __m128i right_start, __m128i left_taps, __m128i right_taps, int n, int m,
                                    int low, int high, float *out, double *left_acc, double *right_acc) {
    return fast_stereo_windows(
        f, left_start, right_start, left_taps, right_taps, n, m, low, high,
        [quad](int mm) { return FastStereoQuadWeights{quad, quad + 4 * mm}; }, out, left_acc, right_acc);
}

}  // namespace

#endif
