// Four stereo frames in one 512-bit vector per walk, their samples of a tap
// from one window of the staging area (AVX-512): the route of
// fast_stereo_hit for frames close together.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_STEREO_WINDOWS_H
#define QUILVANE_SINC_FAST_X86_AVX512_STEREO_WINDOWS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// The furthest a stereo lane lies from its window's end (lane 2i + c at
// offset lo_i + c): windows of 16 floats and of 32.
constexpr int kFastStereoNarrowReach = 14;
constexpr int kFastStereoWideReach = 30;

// Whether windows of `window` floats for m taps of two channels, the left
// ones rising from the lowest left start and the right ones falling to the
// highest right start, stay within what the four walks read together:
// span floats from the one to the other.
inline bool fast_stereo_windows_within(int span, int m, int window) { return span >= 2 * m + window - 4; }

// The weights of a tap of four stereo frames from their quad row (left
// walks at lq, right ones at rq), each doubled, one per channel.
struct FastStereoQuadWeights {
    const double *lq, *rq;
    static __m512d twice(const double *p) {
        return _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3),
                                     _mm512_castpd256_pd512(_mm256_loadu_pd(p)));
    }
    __m512d at_left(int t) const { return twice(lq + 4 * t); }
    __m512d at_right(int t) const { return twice(rq + 4 * t); }
};

// Four stereo frames, a lane per frame and channel in one 512-bit vector
// per walk (frame 0's two channels first), from windows of the buffer: a
// walk's eight samples of a tap lie within 16 floats (32 when Wide), which
// one load (two) and one permutation fetch; each tap's weights from w (the
// quad row's four doubled, one per channel, by one more; or computed).
// left and right: the windows' first floats at tap 0 (left windows rise by
// a frame a tap, right ones fall), li and ri: each lane's float in them.
// Same products and sums per lane as fast_stereo_quad_sums.
template <bool Wide, class W>
inline void fast_stereo_window_sums(FastFrames f, const float *left, const float *right, __m512i li,
                                    __m512i ri, __m128i left_taps, __m128i right_taps, int n, int m, const W &w,
                                    float *out, double *left_acc, double *right_acc) {
    __m512d l = _mm512_setzero_pd(), r = l;
    int t = 0;
#pragma GCC unroll 2
    for (; t < n; ++t) {
        l = _mm512_add_pd(l, _mm512_mul_pd(w.at_left(t), fast_window_samples<Wide>(left + 2 * t, li)));
        r = _mm512_add_pd(r, _mm512_mul_pd(w.at_right(t), fast_window_samples<Wide>(right - 2 * t, ri)));
    }
    if (t < m) {
        const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        const __m512i lt =
            _mm512_cvtepi32_epi64(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(left_taps), pairs));
        const __m512i rt =
            _mm512_cvtepi32_epi64(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(right_taps), pairs));
        for (; t < m; ++t) {
            const __m512i tt = _mm512_set1_epi64(t);
            l = _mm512_mask_add_pd(l, _mm512_cmpgt_epi64_mask(lt, tt), l,
                                   _mm512_mul_pd(w.at_left(t), fast_window_samples<Wide>(left + 2 * t, li)));
            r = _mm512_mask_add_pd(r, _mm512_cmpgt_epi64_mask(rt, tt), r,
                                   _mm512_mul_pd(w.at_right(t), fast_window_samples<Wide>(right - 2 * t, ri)));
        }
    }
    const __m512d scale = _mm512_setr_pd(f[0].out_scale, f[0].out_scale, f[1].out_scale, f[1].out_scale,
                                         f[2].out_scale, f[2].out_scale, f[3].out_scale, f[3].out_scale);
    _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_mul_pd(scale, _mm512_add_pd(l, r))));
    _mm_storeu_pd(left_acc, _mm512_extractf64x2_pd(l, 3));
    _mm_storeu_pd(right_acc, _mm512_extractf64x2_pd(r, 3));
}

// Four stereo frames from windows (fast_stereo_window_sums), their walks
// in lanes: first samples and tap counts, n taps in every walk and m in the
// longest, low and high the lowest left and the highest right start; the
// weights from weights(m). The route, or -1 (nothing written) where the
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
    const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i channel = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i rs = _mm256_castsi128_si256(_mm_sub_epi32(_mm_set1_epi32(window - 2), ro));
    const __m512i li = _mm512_castsi256_si512(
        _mm256_add_epi32(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(lo), pairs), channel));
    const __m512i ri = _mm512_castsi256_si512(_mm256_add_epi32(_mm256_permutevar8x32_epi32(rs, pairs), channel));
    const float *const left = f[0].buffer + low;
    const float *const right = f[0].buffer + high - (window - 2);
    const auto w = weights(m);
    if (narrow)
        fast_stereo_window_sums<false>(f, left, right, li, ri, left_taps, right_taps, n, m, w, out, left_acc,
                                       right_acc);
    else
        fast_stereo_window_sums<true>(f, left, right, li, ri, left_taps, right_taps, n, m, w, out, left_acc,
                                      right_acc);
    return SINC_ROUTE_STEREO_HIT_WINDOWS;
}

}  // namespace

#endif
