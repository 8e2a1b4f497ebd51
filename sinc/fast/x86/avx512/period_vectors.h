// The vectors of the period lanes (sinc/fast/x86/period_lanes.h) on
// AVX-512: eight doubles, the weight of a tap broadcast to every lane.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_PERIOD_VECTORS_H
#define QUILVANE_SINC_FAST_X86_AVX512_PERIOD_VECTORS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

struct FastPeriodZmm {
    using V = __m512d;
    static constexpr int kDoubles = 8;
    static V zero() { return _mm512_setzero_pd(); }
    static V splat(const double *p) { return _mm512_set1_pd(*p); }
    static V load(const double *p) { return _mm512_load_pd(p); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static void store(double *p, V v) { _mm512_store_pd(p, v); }
    // The lanes rounded to float, as the plain kernel rounds a sample.
    static void store_floats(float *p, V v) { _mm256_store_ps(p, _mm512_cvtpd_ps(v)); }
};

}  // namespace

#endif
