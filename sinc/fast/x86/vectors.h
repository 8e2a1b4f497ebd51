// The vector vocabulary of the x86 routes: a route shape is written once
// over a vector type Vt and instantiated per width, FastYmm here (four
// doubles, AVX2) and FastZmm in the AVX-512 unit (eight doubles,
// sinc/fast/x86/avx512/vectors.h). Each operation is the same arithmetic in
// either width, lane by lane; what differs is only how the lanes are moved.
//
// A width offers:
//   V, F, Mask     kDoubles doubles; as many floats; a mask of lanes
//   I, L           kDoubles ints; kDoubles 64-bit ints, or the picks of a
//                  window of floats
//   kDoubles       lanes of V
//   kSumUnroll     how far the sum loops over taps are unrolled
//   zero, splat (from memory), set1, load (aligned), loadu, store (aligned), storeu, add, mul
//   store_floats, storeu_floats  the lanes rounded to float, as the plain
//                  kernel rounds a sample
//   load_floats, widen, sub_floats  floats and their conversion to double
//   first_lanes(k), masked_load_floats, keep, store_first  lanes below k
//   keep_through(v, last)  v's lanes 0 to last, zeros above
//   fractions(p, fs)       the fractions of positions p, p - fs, ...
//   split_pairs            each tap's entry and the one above it, one
//                          8-byte load a tap, into the entries and those above
//   ints, sub_ints, positive_lanes, entries_of, fractions_of  positions of
//                          taps in the I lanes, their entries and fractions
//   gather_pairs           each lane's entry and the one above it at the
//                          lane's own position (8-byte loads in FastYmm, a
//                          gather in FastZmm), lanes out of the mask zero
//   quad_layout            four walks' vectors turned into whole taps of four
//                          frames side by side (kDoubles / 4 taps a vector)
//   store_quad_taps        the last, partial vector of quad_layout
//   widen_ints, window_samples, add_where, store_last, lanes_of (and in
//   FastYmm longs_of; in FastZmm loadu_halves, loadu_twice, twice,
//   stereo_picks, twice_ints)
//                          for the sums of frames a lane each (x86/lane_sums.h)
//
// FastUnitVectors is the unit's widest vector: the width of its walk weights
// and of its period lanes.
#ifndef QUILVANE_SINC_FAST_X86_VECTORS_H
#define QUILVANE_SINC_FAST_X86_VECTORS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

struct FastYmm {
    using V = __m256d;
    using F = __m128;
    using Mask = __m128i;  // all ones in the lanes of a float taken
    using I = __m128i;
    using L = __m256i;
    static constexpr int kDoubles = 4;
    static constexpr int kSumUnroll = 4;

    static V zero() { return _mm256_setzero_pd(); }
    static V splat(const double *p) { return _mm256_broadcast_sd(p); }
    static V set1(double x) { return _mm256_set1_pd(x); }
    static V load(const double *p) { return _mm256_load_pd(p); }
    static V loadu(const double *p) { return _mm256_loadu_pd(p); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static void store(double *p, V v) { _mm256_store_pd(p, v); }
    static void storeu(double *p, V v) { _mm256_storeu_pd(p, v); }
    static void store_floats(float *p, V v) { _mm_store_ps(p, _mm256_cvtpd_ps(v)); }
    static void storeu_floats(float *p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }

    static F load_floats(const float *p) { return _mm_loadu_ps(p); }
    static V widen(F x) { return _mm256_cvtps_pd(x); }
    static F sub_floats(F a, F b) { return _mm_sub_ps(a, b); }

    static Mask first_lanes(int k) { return _mm_cmpgt_epi32(_mm_set1_epi32(k), _mm_setr_epi32(0, 1, 2, 3)); }
    static F masked_load_floats(Mask m, const float *p) { return _mm_maskload_ps(p, m); }
    static V keep(Mask m, V v) { return _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(m))); }
    static void store_first(double *p, Mask m, V v) { _mm256_maskstore_pd(p, _mm256_cvtepi32_epi64(m), v); }
    static V keep_through(V v, int last) {
        const __m256i keep = _mm256_cmpgt_epi64(_mm256_set1_epi64x(last + 1), _mm256_setr_epi64x(0, 1, 2, 3));
        return _mm256_and_pd(v, _mm256_castsi256_pd(keep));
    }

    static V fractions(int p, int fs) {
        const __m128i pos =
            _mm_sub_epi32(_mm_set1_epi32(p), _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(fs)));
        const __m128i part = _mm_and_si128(pos, _mm_set1_epi32(SINC_FIXED_FRACTION));
        return _mm256_mul_pd(_mm256_cvtepi32_pd(part), _mm256_set1_pd(SINC_FIXED_UNIT));
    }

    static void split_pairs(const float *const *c, F &below, F &above) {
        const __m128 p01 = _mm_castpd_ps(fast_pairs(c[0], c[1])), p23 = _mm_castpd_ps(fast_pairs(c[2], c[3]));
        below = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
        above = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    }

    static I ints(const int *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    static I sub_ints(I a, I b) { return _mm_sub_epi32(a, b); }
    static Mask positive_lanes(I x) { return _mm_cmpgt_epi32(x, _mm_setzero_si128()); }
    static I entries_of(I pos) { return _mm_srai_epi32(pos, SHIFT_BITS); }
    static V fractions_of(I pos) {
        const __m128i part = _mm_and_si128(pos, _mm_set1_epi32(SINC_FIXED_FRACTION));
        return _mm256_mul_pd(_mm256_cvtepi32_pd(part), _mm256_set1_pd(SINC_FIXED_UNIT));
    }
    // Four 8-byte loads: faster here than the gather instruction. Lanes out
    // of the mask read entry 0 (always there) and are cleared.
    static void gather_pairs(Mask m, const float *coeffs, I entries, F &below, F &above) {
        const __m128i k = _mm_and_si128(entries, m);
        const float *c[4] = {coeffs + _mm_cvtsi128_si32(k), coeffs + _mm_extract_epi32(k, 1),
                             coeffs + _mm_extract_epi32(k, 2), coeffs + _mm_extract_epi32(k, 3)};
        split_pairs(c, below, above);
        below = _mm_and_ps(below, _mm_castsi128_ps(m));
        above = _mm_and_ps(above, _mm_castsi128_ps(m));
    }

    // Taps t to t + 3 of walks a, b, c, d: tap[u] holds tap t + u of the four.
    static void quad_layout(V a, V b, V c, V d, V *tap) {
        const __m256d ab0 = _mm256_unpacklo_pd(a, b), ab1 = _mm256_unpackhi_pd(a, b);
        const __m256d cd0 = _mm256_unpacklo_pd(c, d), cd1 = _mm256_unpackhi_pd(c, d);
        tap[0] = _mm256_permute2f128_pd(ab0, cd0, 0x20);
        tap[1] = _mm256_permute2f128_pd(ab1, cd1, 0x20);
        tap[2] = _mm256_permute2f128_pd(ab0, cd0, 0x31);
        tap[3] = _mm256_permute2f128_pd(ab1, cd1, 0x31);
    }
    // A vector of quad_layout holds one tap: never partial.
    static void store_quad_taps(double *p, V v, int) { _mm256_storeu_pd(p, v); }

    static L widen_ints(I x) { return _mm256_cvtepi32_epi64(x); }
    // Four floats picked by the lanes of i from the 8 at p, as doubles.
    template <bool Wide>
    static V window_samples(const float *p, L i) {
        static_assert(!Wide, "the AVX2 windows hold 8 floats");
        return _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_loadu_ps(p), i)));
    }
    // acc + x in the lanes whose taps exceed t, acc in the others.
    static V add_where(V acc, L taps, int t, V x) {
        const __m256d more = _mm256_castsi256_pd(_mm256_cmpgt_epi64(taps, _mm256_set1_epi64x(t)));
        return _mm256_blendv_pd(acc, _mm256_add_pd(acc, x), more);
    }
    // The last S lanes (the last frame's channels).
    template <int S>
    static void store_last(double *p, V v) {
        static_assert(S == 1, "the AVX2 lane sums hold mono frames");
        _mm_store_sd(p, _mm256_extractf128_pd(_mm256_permute4x64_pd(v, 0xFF), 0));
    }
    template <class G>
    static V lanes_of(const G &g) {
        return _mm256_setr_pd(g(0), g(1), g(2), g(3));
    }
    template <class G>
    static L longs_of(const G &g) {
        return _mm256_setr_epi64x(g(0), g(1), g(2), g(3));
    }
};

}  // namespace

#if defined(QUILVANE_FAST_AVX512)
#include "sinc/fast/x86/avx512/vectors.h"
namespace {
using FastUnitVectors = FastZmm;
}  // namespace
#else
namespace {
using FastUnitVectors = FastYmm;
}  // namespace
#endif

#endif
