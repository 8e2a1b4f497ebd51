// The vector vocabulary of the x86 routes (sinc/fast/x86/vectors.h) in
// 512-bit vectors: eight doubles, masks in mask registers.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_VECTORS_H
#define QUILVANE_SINC_FAST_X86_AVX512_VECTORS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

struct FastZmm {
    using V = __m512d;
    using F = __m256;
    using Mask = __mmask8;
    using I = __m256i;
    using L = __m512i;
    static constexpr int kDoubles = 8;
    static constexpr int kSumUnroll = 2;

    static V zero() { return _mm512_setzero_pd(); }
    static V splat(const double *p) { return _mm512_set1_pd(*p); }
    static V set1(double x) { return _mm512_set1_pd(x); }
    static V load(const double *p) { return _mm512_load_pd(p); }
    static V loadu(const double *p) { return _mm512_loadu_pd(p); }
    // Four doubles at a, then four at b.
    static V loadu_halves(const double *a, const double *b) {
        return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(a)), _mm256_loadu_pd(b), 1);
    }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static void store(double *p, V v) { _mm512_store_pd(p, v); }
    static void storeu(double *p, V v) { _mm512_storeu_pd(p, v); }
    static void store_floats(float *p, V v) { _mm256_store_ps(p, _mm512_cvtpd_ps(v)); }
    static void storeu_floats(float *p, V v) { _mm256_storeu_ps(p, _mm512_cvtpd_ps(v)); }

    static F load_floats(const float *p) { return _mm256_loadu_ps(p); }
    static V widen(F x) { return _mm512_cvtps_pd(x); }
    static F sub_floats(F a, F b) { return _mm256_sub_ps(a, b); }

    static Mask first_lanes(int k) { return static_cast<__mmask8>((1u << k) - 1); }
    static F masked_load_floats(Mask m, const float *p) { return _mm256_maskz_loadu_ps(m, p); }
    static V keep(Mask m, V v) { return _mm512_maskz_mov_pd(m, v); }
    static void store_first(double *p, Mask m, V v) { _mm512_mask_storeu_pd(p, m, v); }
    static V keep_through(V v, int last) { return _mm512_maskz_mov_pd(static_cast<__mmask8>((2u << last) - 1), v); }

    static V fractions(int p, int fs) {
        const __m256i pos = _mm256_sub_epi32(
            _mm256_set1_epi32(p), _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(fs)));
        const __m256i part = _mm256_and_si256(pos, _mm256_set1_epi32(SINC_FIXED_FRACTION));
        return _mm512_mul_pd(_mm512_cvtepi32_pd(part), _mm512_set1_pd(SINC_FIXED_UNIT));
    }

    static void split_pairs(const float *const *c, F &below, F &above) {
        const __m512i split = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
        const __m128d p01 = fast_pairs(c[0], c[1]), p23 = fast_pairs(c[2], c[3]);
        const __m128d p45 = fast_pairs(c[4], c[5]), p67 = fast_pairs(c[6], c[7]);
        const __m512d pr =
            _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_set_m128d(p23, p01)), _mm256_set_m128d(p67, p45), 1);
        const __m512 parts = _mm512_permutexvar_ps(split, _mm512_castpd_ps(pr));
        above = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(parts), 1));
        below = _mm512_castps512_ps256(parts);
    }

    static I ints(const int *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
    static I sub_ints(I a, I b) { return _mm256_sub_epi32(a, b); }
    static Mask positive_lanes(I x) { return _mm256_cmpgt_epi32_mask(x, _mm256_setzero_si256()); }
    static I entries_of(I pos) { return _mm256_srai_epi32(pos, SHIFT_BITS); }
    static V fractions_of(I pos) {
        const __m256i part = _mm256_and_si256(pos, _mm256_set1_epi32(SINC_FIXED_FRACTION));
        return _mm512_mul_pd(_mm512_cvtepi32_pd(part), _mm512_set1_pd(SINC_FIXED_UNIT));
    }
    static void gather_pairs(Mask m, const float *coeffs, I entries, F &below, F &above) {
        const __m512i split = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
        const __m512d pairs = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), m, entries, coeffs, 4);
        const __m512 parts = _mm512_permutexvar_ps(split, _mm512_castpd_ps(pairs));
        above = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(parts), 1));
        below = _mm512_castps512_ps256(parts);
    }

    // Taps t to t + 7 of walks a, b, c, d: tap[u] holds taps t + 2u and
    // t + 2u + 1 of the four. First (a0 b0 a1 b1 ...) and (c0 d0 c1 d1 ...).
    static void quad_layout(V a, V b, V c, V d, V *tap) {
        const __m512i ab_lo = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
        const __m512i ab_hi = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
        const __m512i even = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
        const __m512i odd = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
        const __m512d x = _mm512_permutex2var_pd(a, ab_lo, b), y = _mm512_permutex2var_pd(a, ab_hi, b);
        const __m512d z = _mm512_permutex2var_pd(c, ab_lo, d), v = _mm512_permutex2var_pd(c, ab_hi, d);
        tap[0] = _mm512_permutex2var_pd(x, even, z);
        tap[1] = _mm512_permutex2var_pd(x, odd, z);
        tap[2] = _mm512_permutex2var_pd(y, even, v);
        tap[3] = _mm512_permutex2var_pd(y, odd, v);
    }
    // A vector of quad_layout of which `taps` taps are wanted (1 or more):
    // both of its taps, or the first.
    static void store_quad_taps(double *p, V v, int taps) {
        _mm512_mask_storeu_pd(p, taps > 1 ? 0xFF : 0x0F, v);
    }

    static L widen_ints(I x) { return _mm512_cvtepi32_epi64(x); }
    // Eight floats picked by the lanes of i from the 16 at p (32 when
    // Wide), as doubles.
    template <bool Wide>
    static V window_samples(const float *p, L i) {
        const __m512 v = Wide ? _mm512_permutex2var_ps(_mm512_loadu_ps(p), i, _mm512_loadu_ps(p + 16))
                              : _mm512_permutexvar_ps(i, _mm512_loadu_ps(p));
        return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
    }
    // acc + x in the lanes whose taps exceed t, acc in the others.
    static V add_where(V acc, L taps, int t, V x) {
        return _mm512_mask_add_pd(acc, _mm512_cmpgt_epi64_mask(taps, _mm512_set1_epi64(t)), acc, x);
    }
    // The last S lanes (the last frame's channels).
    template <int S>
    static void store_last(double *p, V v) {
        static_assert(S == 1 || S == 2, "mono or stereo frames");
        if constexpr (S == 1)
            _mm_storeh_pd(p, _mm512_extractf64x2_pd(v, 3));
        else
            _mm_storeu_pd(p, _mm512_extractf64x2_pd(v, 3));
    }
    // Four doubles at p, each twice.
    static V loadu_twice(const double *p) { return twice(_mm256_loadu_pd(p)); }
    static V twice(__m256d v) {
        return _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3), _mm512_castpd256_pd512(v));
    }
    // The picks of a window for four stereo frames whose first floats lie
    // o_i floats in: lane 2i + c at o_i + c; and four ints, each twice, as
    // 64-bit lanes.
    static L stereo_picks(__m128i o) {
        const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        const __m256i channel = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
        return _mm512_castsi256_si512(
            _mm256_add_epi32(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(o), pairs), channel));
    }
    static L twice_ints(__m128i x) {
        const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        return _mm512_cvtepi32_epi64(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(x), pairs));
    }
    template <class G>
    static V lanes_of(const G &g) {
        return _mm512_setr_pd(g(0), g(1), g(2), g(3), g(4), g(5), g(6), g(7));
    }
};

}  // namespace

#endif
