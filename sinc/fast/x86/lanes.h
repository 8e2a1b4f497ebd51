// The lanes of the fast kernel on x86-64: pairs of floats in SSE2
// registers, and with AVX2 four-double loads, weights four taps at a time
// and the small cross-lane helpers of the x86 routes. sinc/fast/lanes.h is
// the same without x86 vectors; a unit includes one of the two.
#ifndef QUILVANE_SINC_FAST_X86_LANES_H
#define QUILVANE_SINC_FAST_X86_LANES_H
#define QUILVANE_SINC_FAST_HAS_LANES 1

#if !defined(QUILVANE_SINC_FAST_ISA_H)
#error "include sinc/fast/isa.h first"
#endif
#if !defined(__SSE2__) && !defined(QUILVANE_FAST_AVX2)
#error "sinc/fast/x86/lanes.h needs SSE2"
#endif

namespace {

// The entry at a and the one above it, then those at b: four floats in one
// register, loaded 8 bytes at a time (the pairs need not be aligned).
inline __m128d fast_pairs(const float *a, const float *b) {
    double lo, hi;
    __builtin_memcpy(&lo, a, sizeof lo);
    __builtin_memcpy(&hi, b, sizeof hi);
    return _mm_set_pd(hi, lo);
}

inline fast_v2d fast_load2(const float *s) {
    // One 8-byte load and one conversion (see fast_load4).
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
    return reinterpret_cast<fast_v2d>(_mm_cvtps_pd(_mm_castsi128_ps(pair)));
}

// The first weights of a run of n taps of a whole-entry stride (c: the first
// tap's entry, stride entries apart, one fraction for all), computed in
// vector lanes; returns how many, and fast_weights computes the rest. The
// arithmetic is the scalar one, lane by lane. Inlined before the loop
// optimisations run, so that fast_weights' scalar loop after it is seen to
// take at most one tap, as when the loops were written in one function.
__attribute__((always_inline)) inline int fast_whole_weight_lanes(const float *c, int stride, double fraction, int n,
                                                               double *w) {
    int t = 0;
#if defined(QUILVANE_FAST_AVX2)
    // Four taps per step: each tap's entry and the one above it come in
    // one 8-byte load; the pairs are split into the entries and the
    // entries above, then the scalar arithmetic runs lane by lane.
    const __m256d f4 = _mm256_set1_pd(fraction);
    const __m256i split = _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0);
    for (; t + 4 <= n; t += 4) {
        const float *q = c - t * stride;
        const __m128d p01 = fast_pairs(q, q - stride);
        const __m128d p23 = fast_pairs(q - 2 * stride, q - 3 * stride);
        const __m256 pairs = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castpd_ps(p01)),
                                                  _mm_castpd_ps(p23), 1);
        const __m256 parts = _mm256_permutevar8x32_ps(pairs, split);
        const __m128 below = _mm256_castps256_ps128(parts);
        const __m128 diff = _mm_sub_ps(_mm256_extractf128_ps(parts, 1), below);
        const __m256d product = _mm256_mul_pd(f4, _mm256_cvtps_pd(diff));
        _mm256_storeu_pd(w + t, _mm256_add_pd(_mm256_cvtps_pd(below), product));
    }
#endif
    // Two taps per step: each tap's entry and the one above it in one
    // 8-byte load; then the scalar arithmetic, lane by lane.
    const __m128d f2 = _mm_set1_pd(fraction);
    for (; t + 2 <= n; t += 2) {
        const __m128 pair = _mm_castpd_ps(fast_pairs(c - t * stride, c - (t + 1) * stride));
        const __m128 below = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 above = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128d diff = _mm_cvtps_pd(_mm_sub_ps(above, below));
        _mm_storeu_pd(w + t, _mm_add_pd(_mm_cvtps_pd(below), _mm_mul_pd(f2, diff)));
    }
    return t;
}

// The first weights of a run of n taps at a stride of a fraction of
// entries (positions tap_index, tap_index - fixed_step, ...), each its own
// fraction; returns how many, and fast_weights computes the rest (AVX2: four
// taps per step; none without it). The arithmetic is the scalar one, lane by
// lane.
__attribute__((always_inline)) inline int fast_stepped_weight_lanes([[maybe_unused]] const float *coeffs,
                                                                 [[maybe_unused]] int tap_index,
                                                                 [[maybe_unused]] int fixed_step, [[maybe_unused]] int n,
                                                                 [[maybe_unused]] double *w) {
    int t = 0;
#if defined(QUILVANE_FAST_AVX2)
    const __m128i steps = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(fixed_step));
    const __m256d unit = _mm256_set1_pd(SINC_FIXED_UNIT);
    for (; t + 4 <= n; t += 4) {
        const int p = tap_index - t * fixed_step;
        const __m128i pos = _mm_sub_epi32(_mm_set1_epi32(p), steps);
        const __m256d fraction =
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_and_si128(pos, _mm_set1_epi32(SINC_FIXED_FRACTION))), unit);
        // Each tap's entry and the one above it in one 8-byte load.
        const __m128 p01 = _mm_castpd_ps(fast_pairs(coeffs + (p >> SHIFT_BITS), coeffs + ((p - fixed_step) >> SHIFT_BITS)));
        const __m128 p23 = _mm_castpd_ps(
            fast_pairs(coeffs + ((p - 2 * fixed_step) >> SHIFT_BITS), coeffs + ((p - 3 * fixed_step) >> SHIFT_BITS)));
        const __m128 below = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 diff = _mm_sub_ps(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)), below);
        _mm256_storeu_pd(w + t, _mm256_add_pd(_mm256_cvtps_pd(below), _mm256_mul_pd(fraction, _mm256_cvtps_pd(diff))));
    }
#endif
    return t;
}

#if defined(QUILVANE_FAST_AVX2)
// One load and one conversion: GCC makes the generic conversion of four
// floats two conversions of two and an insertion.
inline fast_v4d fast_load4(const float *s) {
    return reinterpret_cast<fast_v4d>(_mm256_cvtps_pd(_mm_loadu_ps(s)));
}

inline fast_v4d fast_splat4(double x) { return fast_v4d{x, x, x, x}; }

// Two frames' two samples of a tap, a's then b's, in one register.
inline __m128 fast_two_pairs(const float *a, const float *b) {
    const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(a));
    return _mm_loadh_pi(lo, reinterpret_cast<const __m64 *>(b));
}

// One tap of two stereo frames a and b as doubles, lanes a0 b0 a1 b1
// (channel 0 of both, then channel 1).
inline __m256d fast_two_frames(const float *a, const float *b) {
    const __m128 pa = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(a)));
    const __m128 pb = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(b)));
    return _mm256_cvtps_pd(_mm_unpacklo_ps(pa, pb));
}

// Lane-wise minimum and maximum of four ints, in every lane.
inline __m128i fast_all_min(__m128i v) {
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

inline __m128i fast_all_max(__m128i v) {
    v = _mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

inline bool fast_all_equal(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_shuffle_epi32(v, 0))) == 0xFFFF;
}

// Lane i of four doubles taken from element v_i (0 to 3): the indices of
// its two halves as floats.
inline __m256i fast_double_lanes(__m128i v) {
    const __m256i twice = _mm256_slli_epi64(_mm256_cvtepi32_epi64(v), 1);
    return _mm256_or_si256(twice, _mm256_slli_epi64(_mm256_add_epi64(twice, _mm256_set1_epi64x(1)), 32));
}

// ---- read bounds of the routes that sum frames in lanes -----------------
//
// Such a route fetches a tap's samples for all its lanes at once, from a
// window of the staging area, and lets a lane whose walk has ended go on
// reading (its products are not added). Its bounds keep every read within
// what the frames' own walks read together, which staging guarantees, and
// every lane within the window it is picked from; past a window's end a
// permutation's index wraps to another lane's sample.

// The furthest a lane lies from its window's end: a window of 8 floats (the
// mono windows) and one of 4 doubles (the mono window in double).
constexpr int kFastFloatWindowReach = 7;
constexpr int kFastDoubleWindowReach = 3;

// Whether every lane lies within `reach` of the lowest left start (lo) and
// of the highest right start (ro): four lanes, and eight (AVX-512 routes).
inline bool fast_lanes_within(__m128i lo, __m128i ro, int reach) {
    return _mm_movemask_epi8(_mm_cmpgt_epi32(_mm_max_epi32(lo, ro), _mm_set1_epi32(reach))) == 0;
}

inline bool fast_lanes_within(__m256i lo, __m256i ro, int reach) {
    return _mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_max_epi32(lo, ro), _mm256_set1_epi32(reach))) == 0;
}

// One mono lane within a window of 8 floats: lo samples from the left one's
// start, ro from the right one's end.
inline bool fast_mono_lane_in_window(long lo, long ro) {
    return lo <= kFastFloatWindowReach && ro <= kFastFloatWindowReach;
}

// Whether four mono frames may share windows of 8 floats, a cheap test
// before their walks are set up: their walks start where their positions
// do, give or take the one stride by which walks of one stride can differ.
inline bool fast_mono_frames_close(FastFrames f) {
    return f[3].buf_pos - f[0].buf_pos <= kFastFloatWindowReach + 1;
}

// Whether windows of 8 floats for m taps, the left ones rising from the
// lowest left start and the right ones falling to the highest right start,
// stay within what the four mono walks read together: span samples from the
// one to the other.
inline bool fast_mono_windows_within(long span, int m) {
    return span >= m + kFastFloatWindowReach - 1;
}
#endif

}  // namespace

#endif
