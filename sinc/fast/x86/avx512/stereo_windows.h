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

// Four stereo frames, a lane per frame and channel in one 512-bit vector
// per walk (frame 0's two channels first), from windows of the buffer: a
// walk's eight samples of a tap lie within 16 floats (32 when Wide), which
// one load (two) and one permutation fetch; each tap's four weights of the
// quad row are doubled, one per channel, by one more. left and right: the
// windows' first floats at tap 0 (left windows rise by a frame a tap, right
// ones fall), li and ri: each lane's float in them. Same products and sums
// per lane as fast_stereo_quad_sums.
template <bool Wide>
inline void fast_stereo_window_sums(const SINC_FRAME *f, const float *left, const float *right, __m512i li,
                                    __m512i ri, __m128i left_taps, __m128i right_taps, int n, int m,
                                    const double *lq, const double *rq, float *out, double *left_acc,
                                    double *right_acc) {
    const __m512i twice = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
    __m512d l = _mm512_setzero_pd(), r = l;
    int t = 0;
#pragma GCC unroll 2
    for (; t < n; ++t) {
        const __m512d wl = _mm512_permutexvar_pd(twice, _mm512_castpd256_pd512(_mm256_loadu_pd(lq + 4 * t)));
        const __m512d wr = _mm512_permutexvar_pd(twice, _mm512_castpd256_pd512(_mm256_loadu_pd(rq + 4 * t)));
        l = _mm512_add_pd(l, _mm512_mul_pd(wl, fast_window_samples<Wide>(left + 2 * t, li)));
        r = _mm512_add_pd(r, _mm512_mul_pd(wr, fast_window_samples<Wide>(right - 2 * t, ri)));
    }
    if (t < m) {
        const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        const __m512i lt =
            _mm512_cvtepi32_epi64(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(left_taps), pairs));
        const __m512i rt =
            _mm512_cvtepi32_epi64(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(right_taps), pairs));
        for (; t < m; ++t) {
            const __m512i tt = _mm512_set1_epi64(t);
            const __m512d wl = _mm512_permutexvar_pd(twice, _mm512_castpd256_pd512(_mm256_loadu_pd(lq + 4 * t)));
            const __m512d wr = _mm512_permutexvar_pd(twice, _mm512_castpd256_pd512(_mm256_loadu_pd(rq + 4 * t)));
            l = _mm512_mask_add_pd(l, _mm512_cmpgt_epi64_mask(lt, tt), l,
                                   _mm512_mul_pd(wl, fast_window_samples<Wide>(left + 2 * t, li)));
            r = _mm512_mask_add_pd(r, _mm512_cmpgt_epi64_mask(rt, tt), r,
                                   _mm512_mul_pd(wr, fast_window_samples<Wide>(right - 2 * t, ri)));
        }
    }
    const __m512d scale = _mm512_setr_pd(f[0].out_scale, f[0].out_scale, f[1].out_scale, f[1].out_scale,
                                         f[2].out_scale, f[2].out_scale, f[3].out_scale, f[3].out_scale);
    _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_mul_pd(scale, _mm512_add_pd(l, r))));
    _mm_storeu_pd(left_acc, _mm512_extractf64x2_pd(l, 3));
    _mm_storeu_pd(right_acc, _mm512_extractf64x2_pd(r, 3));
}

}  // namespace

#endif
