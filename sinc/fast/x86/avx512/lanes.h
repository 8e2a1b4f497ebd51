// Lanes of the AVX-512 routes: eight samples picked from a window of the
// staging area, and two vectors of four ints side by side.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_LANES_H
#define QUILVANE_SINC_FAST_X86_AVX512_LANES_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// Eight floats picked by the lanes of i from the 16 at p (32 when Wide), as
// doubles.
template <bool Wide>
inline __m512d fast_window_samples(const float *p, __m512i i) {
    const __m512 v = Wide ? _mm512_permutex2var_ps(_mm512_loadu_ps(p), i, _mm512_loadu_ps(p + 16))
                          : _mm512_permutexvar_ps(i, _mm512_loadu_ps(p));
    return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
}

// Four ints of each of two vectors side by side, a's first.
inline __m256i fast_join(__m128i a, __m128i b) { return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1); }

}  // namespace

#endif
