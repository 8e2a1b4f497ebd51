// The vectors of the period lanes (sinc/fast/x86/period_lanes.h) on AVX2:
// four doubles, the weight of a tap broadcast to every lane. The AVX-512
// unit adds eight (sinc/fast/x86/avx512/period_vectors.h).
#ifndef QUILVANE_SINC_FAST_X86_PERIOD_VECTORS_H
#define QUILVANE_SINC_FAST_X86_PERIOD_VECTORS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

struct FastPeriodYmm {
    using V = __m256d;
    static constexpr int kDoubles = 4;
    static V zero() { return _mm256_setzero_pd(); }
    static V splat(const double *p) { return _mm256_broadcast_sd(p); }
    static V load(const double *p) { return _mm256_load_pd(p); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static void store(double *p, V v) { _mm256_store_pd(p, v); }
    // The lanes rounded to float, as the plain kernel rounds a sample.
    static void store_floats(float *p, V v) { _mm_store_ps(p, _mm256_cvtpd_ps(v)); }
};

}  // namespace

#endif
