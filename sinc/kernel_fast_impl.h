// The fast sinc kernel, written once and compiled once per instruction set
// (kernel_portable.cpp, kernel_avx2.cpp, kernel_avx512.cpp). It computes
// exactly what the plain kernel of sinc_kernel.h computes, bit for bit, and
// gains its speed only from doing the same operations in a better order and
// not repeating them:
//
// - a frame's weights depend only on its table offset and stride; at a
//   constant ratio the offsets cycle through a small set, so the weights of
//   a frame are kept as a row in the converter's cache (weight_cache.h)
//   and reused by every later frame at the same offset;
// - weights that must be computed are computed for a run of taps at once,
//   in vectors, once per tap for every channel;
// - each channel's two sums are kept in registers instead of memory, and the
//   left and the right walk advance together: two independent chains of
//   additions instead of one; one and two channels take four frames at once,
//   which makes eight (mono with AVX-512: eight frames, one per lane);
// - channels are summed in vectors, one lane per channel, each lane being
//   that channel's own sum, added in the same order as the plain kernel.
//
// No sum is reassociated and nothing is fused (-ffp-contract=off, and the
// AVX2 build does not enable FMA). Everything here has internal linkage, so
// that code compiled for one instruction set never stands in for another's
// at link time; for the same reason it calls no inline function of another
// header.
//
// Include only from a kernel_*.cpp, after all other headers.
#ifndef QUILVANE_SINC_KERNEL_FAST_IMPL_H
#define QUILVANE_SINC_KERNEL_FAST_IMPL_H

// The AVX2 build defines QUILVANE_FAST_AVX2 and includes <immintrin.h>
// itself; compilers differ in whether a target pragma defines __AVX2__.
#if defined(__AVX2__) && !defined(QUILVANE_FAST_AVX2)
#define QUILVANE_FAST_AVX2 1
#include <immintrin.h>
#elif defined(__SSE2__) && !defined(QUILVANE_FAST_AVX2)
#include <emmintrin.h>
#endif

namespace {

typedef double fast_v2d __attribute__((vector_size(16)));
typedef float fast_v2f __attribute__((vector_size(8)));
#if defined(QUILVANE_FAST_AVX2)
typedef double fast_v4d __attribute__((vector_size(32)));
#endif

// Taps whose weights are computed in one go; the weights of both walks fit
// in a few kilobytes of stack.
constexpr int FAST_CHUNK = 128;

struct FastWalk {
    int tap_index;        // table position of the next tap to sum
    const float *sample;  // its sample (channel 0)
    int taps;             // taps still to sum
    int dropped;          // left walk: outer taps dropped at the start of the buffer
};

// tap_limit split by a stride: tap_limit = whole x fixed_step + rest. Both
// walks' stride counts follow from it without a division per frame, since
// tap_offset lies in [0, fixed_step] and rest in [0, fixed_step).
struct FastStride {
    int fixed_step = 0;
    int whole = 0;
    int rest = 0;
    void set(const SINC_FRAME &f) {
        if (f.fixed_step != fixed_step) {
            fixed_step = f.fixed_step;
            whole = f.tap_limit / f.fixed_step;
            rest = f.tap_limit - whole * f.fixed_step;
        }
    }
};

// The walks of the plain kernel (left: outermost tap inward over rising
// samples; right: outermost tap inward over falling samples). st is set for
// the frame's stride.
inline FastWalk fast_left_walk(const SINC_FRAME &f, int C, const FastStride &st) {
    // (tap_limit - tap_offset) / fixed_step
    int strides = st.whole - (f.tap_offset > st.rest);
    int sample_index = f.buf_pos - C * strides;
    int dropped = 0;
    if (sample_index < 0) {
        dropped = (C - 1 - sample_index) / C;
        strides -= dropped;
        sample_index += dropped * C;
    }
    const int tap_index = f.tap_offset + strides * f.fixed_step;
    // tap_index / fixed_step + 1, tap_index being 0 or more here.
    const int taps = strides + (f.tap_offset == f.fixed_step) + 1;
    return {tap_index, f.buffer + sample_index, taps, dropped};
}

inline FastWalk fast_right_walk(const SINC_FRAME &f, int C, const FastStride &st) {
    const int first = f.fixed_step - f.tap_offset;
    // (tap_limit - first) / fixed_step
    const int strides = st.whole - 1 + (st.rest + f.tap_offset >= f.fixed_step);
    const int tap_index = first + strides * f.fixed_step;
    const int sample_index = f.buf_pos + C * (strides + 1);
    // tap_index / fixed_step rounded up, and at least one tap.
    const int taps = tap_index > 0 ? strides + (first > 0) : 1;
    return {tap_index, f.buffer + sample_index, taps, 0};
}

#if defined(__SSE2__) || defined(QUILVANE_FAST_AVX2)
// The entry at a and the one above it, then those at b: four floats in one
// register, loaded 8 bytes at a time (the pairs need not be aligned).
inline __m128d fast_pairs(const float *a, const float *b) {
    double lo, hi;
    __builtin_memcpy(&lo, a, sizeof lo);
    __builtin_memcpy(&hi, b, sizeof hi);
    return _mm_set_pd(hi, lo);
}
#endif

// Weights of n consecutive taps of a walk, from position tap_index down in
// strides of fixed_step: entry k plus the fraction times the difference to
// entry k + 1, the difference in single precision, the rest in double.
inline void fast_weights(const float *coeffs, int tap_index, int fixed_step, int n, double *w) {
    if ((fixed_step & SINC_FIXED_FRACTION) == 0) {
        // The stride is a whole number of entries (always so at ratios of 1
        // or more): every tap has the same fraction, and the entries step by
        // a fixed count.
        const double fraction = static_cast<double>(tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT;
        const int stride = fixed_step >> SHIFT_BITS;
        const float *c = coeffs + (tap_index >> SHIFT_BITS);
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
#if defined(__SSE2__) || defined(QUILVANE_FAST_AVX2)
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
#endif
        for (; t < n; ++t) {
            const float below = c[-t * stride];
            const float diff = c[-t * stride + 1] - below;
            w[t] = static_cast<double>(below) + fraction * static_cast<double>(diff);
        }
        return;
    }
    for (int t = 0; t < n; ++t) {
        const int p = tap_index - t * fixed_step;
        const int k = p >> SHIFT_BITS;
        const double fraction = static_cast<double>(p & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT;
        const float below = coeffs[k];
        const float diff = coeffs[k + 1] - below;
        w[t] = static_cast<double>(below) + fraction * static_cast<double>(diff);
    }
}

inline int fast_min(int a, int b) { return a < b ? a : b; }

inline fast_v2d fast_load2(const float *s) {
#if defined(__SSE2__) || defined(QUILVANE_FAST_AVX2)
    // One 8-byte load and one conversion (see fast_load4).
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
    return reinterpret_cast<fast_v2d>(_mm_cvtps_pd(_mm_castsi128_ps(pair)));
#else
    fast_v2f v;
    __builtin_memcpy(&v, s, sizeof v);
    return __builtin_convertvector(v, fast_v2d);
#endif
}

inline fast_v2d fast_splat2(double x) { return fast_v2d{x, x}; }

#if defined(QUILVANE_FAST_AVX2)
// One load and one conversion: GCC makes the generic conversion of four
// floats two conversions of two and an insertion.
inline fast_v4d fast_load4(const float *s) {
    return reinterpret_cast<fast_v4d>(_mm256_cvtps_pd(_mm_loadu_ps(s)));
}

inline fast_v4d fast_splat4(double x) { return fast_v4d{x, x, x, x}; }
#endif

// The sums of a block of B consecutive channels, one lane each; add() adds
// one tap's weight times the block's samples of one frame.
template <int B>
struct FastAcc;

template <>
struct FastAcc<1> {
    double a = 0.0;
    void add(double w, const float *s) { a += w * static_cast<double>(s[0]); }
    void load(const double *p) { a = p[0]; }
    void store(double *p) const { p[0] = a; }
};

template <>
struct FastAcc<2> {
    fast_v2d a = {0.0, 0.0};
    void add(double w, const float *s) { a += fast_splat2(w) * fast_load2(s); }
    void load(const double *p) { __builtin_memcpy(&a, p, sizeof a); }
    void store(double *p) const { __builtin_memcpy(p, &a, sizeof a); }
};

#if defined(QUILVANE_FAST_AVX2)
template <>
struct FastAcc<4> {
    fast_v4d a = {0.0, 0.0, 0.0, 0.0};
    void add(double w, const float *s) { a += fast_splat4(w) * fast_load4(s); }
    void load(const double *p) { __builtin_memcpy(&a, p, sizeof a); }
    void store(double *p) const { __builtin_memcpy(p, &a, sizeof a); }
};
#else
template <>
struct FastAcc<4> {
    FastAcc<2> a, b;
    void add(double w, const float *s) {
        a.add(w, s);
        b.add(w, s + 2);
    }
    void load(const double *p) {
        a.load(p);
        b.load(p + 2);
    }
    void store(double *p) const {
        a.store(p);
        b.store(p + 2);
    }
};
#endif

// Wider blocks: a block of 4 and one of the rest, summed tap by tap.
template <int B>
struct FastAccPair {
    FastAcc<4> a;
    FastAcc<B - 4> b;
    void add(double w, const float *s) {
        a.add(w, s);
        b.add(w, s + 4);
    }
    void load(const double *p) {
        a.load(p);
        b.load(p + 4);
    }
    void store(double *p) const {
        a.store(p);
        b.store(p + 4);
    }
};

template <>
struct FastAcc<6> : FastAccPair<6> {};
#if defined(QUILVANE_FAST_AVX512)
// Eight channels in one 512-bit vector.
template <>
struct FastAcc<8> {
    __m512d a;  // always loaded before the first add
    void add(double w, const float *s) {
        a = _mm512_add_pd(a, _mm512_mul_pd(_mm512_set1_pd(w), _mm512_cvtps_pd(_mm256_loadu_ps(s))));
    }
    void load(const double *p) { a = _mm512_loadu_pd(p); }
    void store(double *p) const { _mm512_storeu_pd(p, a); }
};
#else
template <>
struct FastAcc<8> : FastAccPair<8> {};
#endif

// Both walks of a frame for one block of B channels, over the taps whose
// weights are given, carrying on from the sums in left and right. The left
// and the right sums advance in the same loop: two independent chains.
template <int B>
inline void fast_block(const double *wl, const float *sl, int nl, const double *wr, const float *sr, int nr,
                       int C, double *left, double *right) {
    FastAcc<B> l, r;
    l.load(left);
    r.load(right);
    const int both = fast_min(nl, nr);
    int t = 0;
    for (; t < both; ++t) {
        l.add(wl[t], sl + t * C);
        r.add(wr[t], sr - t * C);
    }
    for (int u = t; u < nl; ++u) l.add(wl[u], sl + u * C);
    for (int u = t; u < nr; ++u) r.add(wr[u], sr - u * C);
    l.store(left);
    r.store(right);
}

// Both walks of a frame for every channel: in one block for the counts that
// have one, else in blocks of 8, 4, 2 and 1 channels.
template <int N>
inline void fast_chunk(const double *wl, const float *sl, int nl, const double *wr, const float *sr, int nr,
                       int C, double *left, double *right) {
    if constexpr (N == 1 || N == 2 || N == 4 || N == 6 || N == 8) {
        fast_block<N>(wl, sl, nl, wr, sr, nr, C, left, right);
    } else {
        int c = 0;
        for (; c + 8 <= C; c += 8) fast_block<8>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
        if (c + 4 <= C) {
            fast_block<4>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
            c += 4;
        }
        if (c + 2 <= C) {
            fast_block<2>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
            c += 2;
        }
        if (c < C) fast_block<1>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
    }
}

// The row of weights of a frame in the cache: the left walk's taps from the
// outermost (before any are dropped at the start of the buffer), then the
// right walk's; *slot receives its index. Null when the row would not fit;
// then the caller computes the weights as it goes.
inline const double *fast_row(SINC_WEIGHTS *cache, const SINC_FRAME &f, const FastWalk &l, const FastWalk &r,
                              int *slot) {
    sinc_weights_use_stride(cache, f.fixed_step, f.tap_limit);
    if (!sinc_weights_has_rows(cache))
        return nullptr;
    const int left_all = l.taps + l.dropped;
    if (!sinc_weights_taps_fit(cache, 0, left_all + r.taps))
        return nullptr;
    *slot = sinc_weights_row_slot(cache, f.tap_offset);
    double *row = sinc_weights_row(cache, *slot);
    if (!sinc_weights_row_holds(cache, *slot, f.tap_offset)) {
        fast_weights(f.coeffs, l.tap_index + l.dropped * f.fixed_step, f.fixed_step, left_all, row);
        fast_weights(f.coeffs, r.tap_index, f.fixed_step, r.taps, row + left_all);
        sinc_weights_row_filled(cache, *slot, f.tap_offset);
    }
    return row;
}

// One output frame, as sinc_kernel<N> computes it (N == 0: channels at run
// time). left_acc and right_acc receive the two sums of every channel. With
// a cache, the weights of the frame come from it (computed on a miss).
template <int N>
void fast_kernel(const SINC_FRAME &f, int channels, double *left_acc, double *right_acc, float *out,
                 SINC_WEIGHTS *cache, FastStride &st) {
    const int C = N > 0 ? N : channels;
    st.set(f);
    FastWalk l = fast_left_walk(f, C, st);
    FastWalk r = fast_right_walk(f, C, st);
    for (int c = 0; c < C; ++c) {
        left_acc[c] = 0.0;
        right_acc[c] = 0.0;
    }
    int slot = 0;
    const double *row = cache ? fast_row(cache, f, l, r, &slot) : nullptr;
    if (row) {
        fast_chunk<N>(row + l.dropped, l.sample, l.taps, row + l.dropped + l.taps, r.sample, r.taps, C, left_acc,
                      right_acc);
    } else {
        double wl[FAST_CHUNK], wr[FAST_CHUNK];
        while (l.taps > 0 || r.taps > 0) {
            const int nl = fast_min(FAST_CHUNK, l.taps);
            const int nr = fast_min(FAST_CHUNK, r.taps);
            fast_weights(f.coeffs, l.tap_index, f.fixed_step, nl, wl);
            fast_weights(f.coeffs, r.tap_index, f.fixed_step, nr, wr);
            fast_chunk<N>(wl, l.sample, nl, wr, r.sample, nr, C, left_acc, right_acc);
            l.taps -= nl;
            l.tap_index -= nl * f.fixed_step;
            l.sample += nl * C;
            r.taps -= nr;
            r.tap_index -= nr * f.fixed_step;
            r.sample -= nr * C;
        }
    }
    for (int c = 0; c < C; ++c) out[c] = static_cast<float>(f.out_scale * (left_acc[c] + right_acc[c]));
}

#if defined(QUILVANE_FAST_AVX2)
// The quad row of four frames, filled from their rows on a miss: m taps of
// the left walks, lane by lane, then m of the right; a lane's weights past
// its walk's end are zero and never summed. Only where no tap was dropped
// (rows then start at the left walk's first tap) and the quad row fits its
// slot; null otherwise. Without rows (row null) only a quad row already
// filled is returned.
inline const double *fast_quad_row(const SINC_FRAME *f, SINC_WEIGHTS *cache, const FastWalk *l, const FastWalk *r,
                                   const double *const *row, int m) {
    if (!sinc_weights_has_quads(cache) || !sinc_weights_taps_fit(cache, m, m) ||
        (l[0].dropped | l[1].dropped | l[2].dropped | l[3].dropped) != 0)
        return nullptr;
    const int qslot = sinc_weights_quad_slot(cache, f[0].tap_offset);
    double *q = sinc_weights_quad(cache, qslot);
    if (!sinc_weights_quad_holds(cache, qslot, f[0].tap_offset, f[1].tap_offset, f[2].tap_offset,
                                 f[3].tap_offset)) {
        if (row == nullptr)
            return nullptr;
        for (int i = 0; i < 4; ++i)
            for (int u = 0; u < m; ++u) {
                q[4 * u + i] = u < l[i].taps ? row[i][u] : 0.0;
                q[4 * (m + u) + i] = u < r[i].taps ? row[i][l[i].taps + u] : 0.0;
            }
        sinc_weights_quad_filled(cache, qslot, f[0].tap_offset, f[1].tap_offset, f[2].tap_offset,
                                 f[3].tap_offset);
    }
    return q;
}

// Two frames' two samples of a tap, a's then b's, in one register.
inline __m128 fast_two_pairs(const float *a, const float *b) {
    const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(a));
    return _mm_loadh_pi(lo, reinterpret_cast<const __m64 *>(b));
}

// The weights of a tap of four stereo frames, each twice (once per channel),
// from the four rows: frames 0 and 2 in one vector, 1 and 3 in the other.
struct FastStereoRowWeights {
    const double *left[4], *right[4];
    static __m256d two(const double *a, const double *b) {
        return _mm256_set_m128d(_mm_loaddup_pd(b), _mm_loaddup_pd(a));
    }
    void at(int t, __m256d &l02, __m256d &l13, __m256d &r02, __m256d &r13) const {
        l02 = two(left[0] + t, left[2] + t);
        l13 = two(left[1] + t, left[3] + t);
        r02 = two(right[0] + t, right[2] + t);
        r13 = two(right[1] + t, right[3] + t);
    }
};

// Both walks of four stereo frames to the end, n taps in every walk, m in
// the longest. Frames 0 and 2 share one vector per walk, 1 and 3 another,
// each frame a lane per channel: a frame's two samples of a tap come in one
// 8-byte load wherever the frames lie. (That beat one window of 8 floats
// shared by the four frames, which also needed them within 3 input frames.)
// Each lane's sums are its frame's and channel's, in their order; a lane past
// its walk's last tap keeps its sum (a blend). The last frame's sums go to
// left_acc and right_acc.
// a and b: the walks' first samples (left, right); left_taps and
// right_taps: their tap counts, a lane per frame.
template <class W>
inline void fast_stereo_sums(const SINC_FRAME *f, const float *const *a, const float *const *b, __m128i left_taps,
                             __m128i right_taps, int n, int m, const W &w, float *out, double *left_acc,
                             double *right_acc) {
    const float *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
    const float *b0 = b[0], *b1 = b[1], *b2 = b[2], *b3 = b[3];
    __m256d l02 = _mm256_setzero_pd(), l13 = l02, r02 = l02, r13 = l02;
    __m256d wl02, wl13, wr02, wr13;
    int t = 0;
    for (; t < n; ++t) {
        w.at(t, wl02, wl13, wr02, wr13);
        l02 = _mm256_add_pd(l02, _mm256_mul_pd(wl02, _mm256_cvtps_pd(fast_two_pairs(a0 + 2 * t, a2 + 2 * t))));
        l13 = _mm256_add_pd(l13, _mm256_mul_pd(wl13, _mm256_cvtps_pd(fast_two_pairs(a1 + 2 * t, a3 + 2 * t))));
        r02 = _mm256_add_pd(r02, _mm256_mul_pd(wr02, _mm256_cvtps_pd(fast_two_pairs(b0 - 2 * t, b2 - 2 * t))));
        r13 = _mm256_add_pd(r13, _mm256_mul_pd(wr13, _mm256_cvtps_pd(fast_two_pairs(b1 - 2 * t, b3 - 2 * t))));
    }
    if (t < m) {
        const __m256i lt02 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(left_taps, _MM_SHUFFLE(2, 2, 0, 0)));
        const __m256i lt13 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(left_taps, _MM_SHUFFLE(3, 3, 1, 1)));
        const __m256i rt02 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(right_taps, _MM_SHUFFLE(2, 2, 0, 0)));
        const __m256i rt13 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(right_taps, _MM_SHUFFLE(3, 3, 1, 1)));
        for (; t < m; ++t) {
            const __m256i tt = _mm256_set1_epi64x(t);
            w.at(t, wl02, wl13, wr02, wr13);
            const __m256d p = _mm256_mul_pd(wl02, _mm256_cvtps_pd(fast_two_pairs(a0 + 2 * t, a2 + 2 * t)));
            const __m256d q = _mm256_mul_pd(wl13, _mm256_cvtps_pd(fast_two_pairs(a1 + 2 * t, a3 + 2 * t)));
            const __m256d u = _mm256_mul_pd(wr02, _mm256_cvtps_pd(fast_two_pairs(b0 - 2 * t, b2 - 2 * t)));
            const __m256d v = _mm256_mul_pd(wr13, _mm256_cvtps_pd(fast_two_pairs(b1 - 2 * t, b3 - 2 * t)));
            l02 = _mm256_blendv_pd(l02, _mm256_add_pd(l02, p), _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt02, tt)));
            l13 = _mm256_blendv_pd(l13, _mm256_add_pd(l13, q), _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt13, tt)));
            r02 = _mm256_blendv_pd(r02, _mm256_add_pd(r02, u), _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt02, tt)));
            r13 = _mm256_blendv_pd(r13, _mm256_add_pd(r13, v), _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt13, tt)));
        }
    }
    const __m256d s02 = _mm256_setr_pd(f[0].out_scale, f[0].out_scale, f[2].out_scale, f[2].out_scale);
    const __m256d s13 = _mm256_setr_pd(f[1].out_scale, f[1].out_scale, f[3].out_scale, f[3].out_scale);
    const __m128d y02 = _mm_castps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(s02, _mm256_add_pd(l02, r02))));
    const __m128d y13 = _mm_castps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(s13, _mm256_add_pd(l13, r13))));
    // Back to the frames in order.
    _mm_storeu_ps(out, _mm_castpd_ps(_mm_unpacklo_pd(y02, y13)));
    _mm_storeu_ps(out + 4, _mm_castpd_ps(_mm_unpackhi_pd(y02, y13)));
    _mm_storeu_pd(left_acc, _mm256_extractf128_pd(l13, 1));
    _mm_storeu_pd(right_acc, _mm256_extractf128_pd(r13, 1));
}

// One tap of two stereo frames a and b as doubles, lanes a0 b0 a1 b1
// (channel 0 of both, then channel 1).
inline __m256d fast_two_frames(const float *a, const float *b) {
    const __m128 pa = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(a)));
    const __m128 pb = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(b)));
    return _mm256_cvtps_pd(_mm_unpacklo_ps(pa, pb));
}

// fast_stereo_sums with the weights from a quad row (left: m taps of the
// left walks, lane by lane, then right: those of the right walks), laid out
// so that the quad row's weights need no shuffle: frames 0 and 1 share one
// vector per walk, 2 and 3 another, lanes frame 0 and 1 of channel 0, then of
// channel 1; a tap's weights of frames 0 and 1 (2 and 3) are then one
// 16-byte broadcast of the quad row. Same products and sums per lane.
inline void fast_stereo_quad_sums(const SINC_FRAME *f, const float *const *a, const float *const *b,
                                  __m128i left_taps, __m128i right_taps, int n, int m, const double *left,
                                  const double *right, float *out, double *left_acc, double *right_acc) {
    const float *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
    const float *b0 = b[0], *b1 = b[1], *b2 = b[2], *b3 = b[3];
    __m256d l01 = _mm256_setzero_pd(), l23 = l01, r01 = l01, r23 = l01;
    int t = 0;
    // Two taps a pass: a frame's four samples of taps t and t + 1 come in
    // one 16-byte load (left walks rise, right walks fall).
#if defined(QUILVANE_FAST_AVX512)
    // The four frames in one 512-bit vector per walk: the lanes of the two
    // 256-bit ones side by side, the weights of two taps in one load.
    {
        __m512d lw = _mm512_setzero_pd(), rw = lw;
        const __m512i tap0 = _mm512_setr_epi64(0, 1, 0, 1, 2, 3, 2, 3);
        const __m512i tap1 = _mm512_setr_epi64(4, 5, 4, 5, 6, 7, 6, 7);
        for (; t + 2 <= n; t += 2) {
            const __m128 x0 = _mm_loadu_ps(a0 + 2 * t), x1 = _mm_loadu_ps(a1 + 2 * t);
            const __m128 x2 = _mm_loadu_ps(a2 + 2 * t), x3 = _mm_loadu_ps(a3 + 2 * t);
            const __m128 y0 = _mm_loadu_ps(b0 - 2 * t - 2), y1 = _mm_loadu_ps(b1 - 2 * t - 2);
            const __m128 y2 = _mm_loadu_ps(b2 - 2 * t - 2), y3 = _mm_loadu_ps(b3 - 2 * t - 2);
            const __m512d wl = _mm512_loadu_pd(left + 4 * t), wr = _mm512_loadu_pd(right + 4 * t);
            const __m512d sl0 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpacklo_ps(x2, x3), _mm_unpacklo_ps(x0, x1)));
            const __m512d sr0 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpackhi_ps(y2, y3), _mm_unpackhi_ps(y0, y1)));
            lw = _mm512_add_pd(lw, _mm512_mul_pd(_mm512_permutexvar_pd(tap0, wl), sl0));
            rw = _mm512_add_pd(rw, _mm512_mul_pd(_mm512_permutexvar_pd(tap0, wr), sr0));
            const __m512d sl1 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpackhi_ps(x2, x3), _mm_unpackhi_ps(x0, x1)));
            const __m512d sr1 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpacklo_ps(y2, y3), _mm_unpacklo_ps(y0, y1)));
            lw = _mm512_add_pd(lw, _mm512_mul_pd(_mm512_permutexvar_pd(tap1, wl), sl1));
            rw = _mm512_add_pd(rw, _mm512_mul_pd(_mm512_permutexvar_pd(tap1, wr), sr1));
        }
        l01 = _mm512_castpd512_pd256(lw);
        l23 = _mm512_extractf64x4_pd(lw, 1);
        r01 = _mm512_castpd512_pd256(rw);
        r23 = _mm512_extractf64x4_pd(rw, 1);
    }
#else
    for (; t + 2 <= n; t += 2) {
        const __m128 x0 = _mm_loadu_ps(a0 + 2 * t), x1 = _mm_loadu_ps(a1 + 2 * t);
        const __m128 x2 = _mm_loadu_ps(a2 + 2 * t), x3 = _mm_loadu_ps(a3 + 2 * t);
        const __m128 y0 = _mm_loadu_ps(b0 - 2 * t - 2), y1 = _mm_loadu_ps(b1 - 2 * t - 2);
        const __m128 y2 = _mm_loadu_ps(b2 - 2 * t - 2), y3 = _mm_loadu_ps(b3 - 2 * t - 2);
        l01 = _mm256_add_pd(l01, _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t)),
                                               _mm256_cvtps_pd(_mm_unpacklo_ps(x0, x1))));
        l23 = _mm256_add_pd(l23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 2)),
                                          _mm256_cvtps_pd(_mm_unpacklo_ps(x2, x3))));
        r01 = _mm256_add_pd(r01, _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t)),
                                               _mm256_cvtps_pd(_mm_unpackhi_ps(y0, y1))));
        r23 = _mm256_add_pd(r23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 2)),
                                          _mm256_cvtps_pd(_mm_unpackhi_ps(y2, y3))));
        l01 = _mm256_add_pd(l01,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 4)),
                                          _mm256_cvtps_pd(_mm_unpackhi_ps(x0, x1))));
        l23 = _mm256_add_pd(l23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 6)),
                                          _mm256_cvtps_pd(_mm_unpackhi_ps(x2, x3))));
        r01 = _mm256_add_pd(r01,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 4)),
                                          _mm256_cvtps_pd(_mm_unpacklo_ps(y0, y1))));
        r23 = _mm256_add_pd(r23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 6)),
                                          _mm256_cvtps_pd(_mm_unpacklo_ps(y2, y3))));
    }
#endif
    for (; t < n; ++t) {
        const __m256d wl01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t));
        const __m256d wl23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 2));
        const __m256d wr01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t));
        const __m256d wr23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 2));
        l01 = _mm256_add_pd(l01, _mm256_mul_pd(wl01, fast_two_frames(a0 + 2 * t, a1 + 2 * t)));
        l23 = _mm256_add_pd(l23, _mm256_mul_pd(wl23, fast_two_frames(a2 + 2 * t, a3 + 2 * t)));
        r01 = _mm256_add_pd(r01, _mm256_mul_pd(wr01, fast_two_frames(b0 - 2 * t, b1 - 2 * t)));
        r23 = _mm256_add_pd(r23, _mm256_mul_pd(wr23, fast_two_frames(b2 - 2 * t, b3 - 2 * t)));
    }
    if (t < m) {
        const __m256i lt01 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(left_taps, _MM_SHUFFLE(1, 0, 1, 0)));
        const __m256i lt23 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(left_taps, _MM_SHUFFLE(3, 2, 3, 2)));
        const __m256i rt01 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(right_taps, _MM_SHUFFLE(1, 0, 1, 0)));
        const __m256i rt23 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(right_taps, _MM_SHUFFLE(3, 2, 3, 2)));
        for (; t < m; ++t) {
            const __m256i tt = _mm256_set1_epi64x(t);
            const __m256d wl01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t));
            const __m256d wl23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 2));
            const __m256d wr01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t));
            const __m256d wr23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 2));
            const __m256d p = _mm256_mul_pd(wl01, fast_two_frames(a0 + 2 * t, a1 + 2 * t));
            const __m256d q = _mm256_mul_pd(wl23, fast_two_frames(a2 + 2 * t, a3 + 2 * t));
            const __m256d u = _mm256_mul_pd(wr01, fast_two_frames(b0 - 2 * t, b1 - 2 * t));
            const __m256d v = _mm256_mul_pd(wr23, fast_two_frames(b2 - 2 * t, b3 - 2 * t));
            l01 = _mm256_blendv_pd(l01, _mm256_add_pd(l01, p), _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt01, tt)));
            l23 = _mm256_blendv_pd(l23, _mm256_add_pd(l23, q), _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt23, tt)));
            r01 = _mm256_blendv_pd(r01, _mm256_add_pd(r01, u), _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt01, tt)));
            r23 = _mm256_blendv_pd(r23, _mm256_add_pd(r23, v), _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt23, tt)));
        }
    }
    const __m256d s01 = _mm256_setr_pd(f[0].out_scale, f[1].out_scale, f[0].out_scale, f[1].out_scale);
    const __m256d s23 = _mm256_setr_pd(f[2].out_scale, f[3].out_scale, f[2].out_scale, f[3].out_scale);
    const __m128 y01 = _mm256_cvtpd_ps(_mm256_mul_pd(s01, _mm256_add_pd(l01, r01)));
    const __m128 y23 = _mm256_cvtpd_ps(_mm256_mul_pd(s23, _mm256_add_pd(l23, r23)));
    // Back to the frames in order.
    _mm_storeu_ps(out, _mm_shuffle_ps(y01, y01, _MM_SHUFFLE(3, 1, 2, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y23, y23, _MM_SHUFFLE(3, 1, 2, 0)));
    const __m128d l3 = _mm256_extractf128_pd(l23, 1), r3 = _mm256_extractf128_pd(r23, 1);
    _mm_storeu_pd(left_acc, _mm_unpackhi_pd(_mm256_castpd256_pd128(l23), l3));
    _mm_storeu_pd(right_acc, _mm_unpackhi_pd(_mm256_castpd256_pd128(r23), r3));
}

// Both walks of four stereo frames to the end, with their weights from the
// quad row, else from the rows (row null: only from a quad row filled
// already). False (nothing written) when there are neither or a read would
// leave what the walks read.
inline bool fast_quad_stereo(const SINC_FRAME *f, SINC_WEIGHTS *cache, const FastWalk *l, const FastWalk *r,
                             const double *const *row, float *out, double *left_acc, double *right_acc) {
    const float *low = l[0].sample, *lmax = l[0].sample, *high = r[0].sample, *rmin = r[0].sample;
    int n = fast_min(l[0].taps, r[0].taps), m = l[0].taps > r[0].taps ? l[0].taps : r[0].taps;
    for (int i = 1; i < 4; ++i) {
        if (l[i].sample < low) low = l[i].sample;
        if (l[i].sample > lmax) lmax = l[i].sample;
        if (r[i].sample > high) high = r[i].sample;
        if (r[i].sample < rmin) rmin = r[i].sample;
        n = fast_min(n, fast_min(l[i].taps, r[i].taps));
        m = l[i].taps > m ? l[i].taps : m;
        m = r[i].taps > m ? r[i].taps : m;
    }
    // A frame reads [l.sample, r.sample + 1] whole; when the four share a
    // sample, together they read [low, high + 1] whole, and the reads of a
    // lane past its walk's end must lie within it.
    if (lmax > rmin + 1 || lmax + 2 * (m - 1) > high || rmin - 2 * (m - 1) < low)
        return false;
    const float *const a[4] = {l[0].sample, l[1].sample, l[2].sample, l[3].sample};
    const float *const b[4] = {r[0].sample, r[1].sample, r[2].sample, r[3].sample};
    const __m128i left_taps = _mm_setr_epi32(l[0].taps, l[1].taps, l[2].taps, l[3].taps);
    const __m128i right_taps = _mm_setr_epi32(r[0].taps, r[1].taps, r[2].taps, r[3].taps);
    if (const double *quad = fast_quad_row(f, cache, l, r, row, m)) {
        fast_stereo_quad_sums(f, a, b, left_taps, right_taps, n, m, quad, quad + 4 * m, out, left_acc, right_acc);
        return true;
    }
    if (row == nullptr)
        return false;
    // The lanes read up to m weights of each walk from the rows, past a
    // walk's end into what follows it in the cache.
    FastStereoRowWeights w;
    for (int i = 0; i < 4; ++i) {
        if (!sinc_weights_taps_fit(cache, l[i].dropped + l[i].taps, m))
            return false;
        w.left[i] = row[i] + l[i].dropped;
        w.right[i] = w.left[i] + l[i].taps;
    }
    fast_stereo_sums(f, a, b, left_taps, right_taps, n, m, w, out, left_acc, right_acc);
    return true;
}
#endif

#if defined(QUILVANE_FAST_AVX2)
// Both walks of four mono frames, one frame per lane, to the end: the four
// frames' samples of a tap lie within 8 floats of each other when the frames
// are close, so one load and one permutation fetch them all. Each lane's sums
// are its frame's, in its frame's order: once a lane's walk has run out of
// taps, its sum is kept as it stands (a blend, no arithmetic), so the walks
// of different lengths finish in the same loop, and the four frames are
// scaled and rounded to float in one vector. The last frame's sums go to
// left_acc and right_acc. False when the frames are too far apart or a read
// would leave what the walks themselves read (nothing written).
inline bool fast_quad_mono_windows(const SINC_FRAME *f, SINC_WEIGHTS *cache, const FastWalk *l,
                                   const FastWalk *r, const double *const *row, float *out, double *left_acc,
                                   double *right_acc) {
    // Left walks rise from their starts: the window starts at the lowest.
    const float *low = l[0].sample;
    for (int i = 1; i < 4; ++i)
        if (l[i].sample < low) low = l[i].sample;
    // Right walks fall from their starts: the window ends at the highest.
    const float *high = r[0].sample;
    for (int i = 1; i < 4; ++i)
        if (r[i].sample > high) high = r[i].sample;
    int nl = l[0].taps, ml = l[0].taps, nr = r[0].taps, mr = r[0].taps;
    for (int i = 1; i < 4; ++i) {
        nl = fast_min(nl, l[i].taps);
        ml = l[i].taps > ml ? l[i].taps : ml;
        nr = fast_min(nr, r[i].taps);
        mr = r[i].taps > mr ? r[i].taps : mr;
    }
    const int m = ml > mr ? ml : mr;
    long lo[4], ro[4];
    for (int i = 0; i < 4; ++i) {
        lo[i] = l[i].sample - low;
        ro[i] = high - r[i].sample;
        if (lo[i] > 7 || ro[i] > 7)
            return false;
        // The lanes read up to m weights of each walk from the row.
        if (!sinc_weights_taps_fit(cache, l[i].dropped + l[i].taps, m))
            return false;
    }
    // Every window lies within [low, high]: what the walks read together.
    if (low + (m - 1) + 7 > high || high - 7 - (m - 1) < low)
        return false;
    const __m256i left_lanes = _mm256_setr_epi32(static_cast<int>(lo[0]), static_cast<int>(lo[1]),
                                                 static_cast<int>(lo[2]), static_cast<int>(lo[3]), 0, 0, 0, 0);
    const __m256i right_lanes =
        _mm256_setr_epi32(static_cast<int>(7 - ro[0]), static_cast<int>(7 - ro[1]), static_cast<int>(7 - ro[2]),
                          static_cast<int>(7 - ro[3]), 0, 0, 0, 0);
    const double *quad = fast_quad_row(f, cache, l, r, row, m);
    if (quad == nullptr && row == nullptr)
        return false;
    // The rows, where there is no quad row.
    const double *const *wrow = quad ? nullptr : row;
    const double *wl0 = wrow ? wrow[0] + l[0].dropped : nullptr, *wl1 = wrow ? wrow[1] + l[1].dropped : nullptr;
    const double *wl2 = wrow ? wrow[2] + l[2].dropped : nullptr, *wl3 = wrow ? wrow[3] + l[3].dropped : nullptr;
    const double *wr0 = wrow ? wl0 + l[0].taps : nullptr, *wr1 = wrow ? wl1 + l[1].taps : nullptr;
    const double *wr2 = wrow ? wl2 + l[2].taps : nullptr, *wr3 = wrow ? wl3 + l[3].taps : nullptr;
    __m256d left = _mm256_setzero_pd(), right = _mm256_setzero_pd();
    const int n = fast_min(nl, nr);
    int t = 0;
    if (quad) {
        const double *qr = quad + 4 * m;
        for (; t < n; ++t) {
            const __m256 lw = _mm256_loadu_ps(low + t);
            const __m256 rw = _mm256_loadu_ps(high - 7 - t);
            const __m128 ls = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(lw, left_lanes));
            const __m128 rs = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(rw, right_lanes));
            const __m256d lwt = _mm256_loadu_pd(quad + 4 * t);
            const __m256d rwt = _mm256_loadu_pd(qr + 4 * t);
            left = _mm256_add_pd(left, _mm256_mul_pd(lwt, _mm256_cvtps_pd(ls)));
            right = _mm256_add_pd(right, _mm256_mul_pd(rwt, _mm256_cvtps_pd(rs)));
        }
    }
    for (; t < n; ++t) {
        // Left: lane i takes the sample at sl_i + t; right: at sr_i - t.
        const __m256 lw = _mm256_loadu_ps(low + t);
        const __m256 rw = _mm256_loadu_ps(high - 7 - t);
        const __m128 ls = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(lw, left_lanes));
        const __m128 rs = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(rw, right_lanes));
        const __m256d lwt = _mm256_setr_pd(wl0[t], wl1[t], wl2[t], wl3[t]);
        const __m256d rwt = _mm256_setr_pd(wr0[t], wr1[t], wr2[t], wr3[t]);
        left = _mm256_add_pd(left, _mm256_mul_pd(lwt, _mm256_cvtps_pd(ls)));
        right = _mm256_add_pd(right, _mm256_mul_pd(rwt, _mm256_cvtps_pd(rs)));
    }
    // The taps that only some walks still have: a lane past its last tap
    // keeps its sum.
    const __m256i left_taps = _mm256_setr_epi64x(l[0].taps, l[1].taps, l[2].taps, l[3].taps);
    const __m256i right_taps = _mm256_setr_epi64x(r[0].taps, r[1].taps, r[2].taps, r[3].taps);
    for (; t < m; ++t) {
        const __m256i tt = _mm256_set1_epi64x(t);
        const __m256d lmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(left_taps, tt));
        const __m256d rmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(right_taps, tt));
        const __m256 lw = _mm256_loadu_ps(low + t);
        const __m256 rw = _mm256_loadu_ps(high - 7 - t);
        const __m128 ls = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(lw, left_lanes));
        const __m128 rs = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(rw, right_lanes));
        const __m256d lwt =
            quad ? _mm256_loadu_pd(quad + 4 * t) : _mm256_setr_pd(wl0[t], wl1[t], wl2[t], wl3[t]);
        const __m256d rwt =
            quad ? _mm256_loadu_pd(quad + 4 * (m + t)) : _mm256_setr_pd(wr0[t], wr1[t], wr2[t], wr3[t]);
        left = _mm256_blendv_pd(left, _mm256_add_pd(left, _mm256_mul_pd(lwt, _mm256_cvtps_pd(ls))), lmask);
        right = _mm256_blendv_pd(right, _mm256_add_pd(right, _mm256_mul_pd(rwt, _mm256_cvtps_pd(rs))), rmask);
    }
    const __m256d scale = _mm256_setr_pd(f[0].out_scale, f[1].out_scale, f[2].out_scale, f[3].out_scale);
    _mm_storeu_ps(out, _mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_add_pd(left, right))));
    _mm_store_sd(left_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(left, 0xFF), 0));
    _mm_store_sd(right_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(right, 0xFF), 0));
    return true;
}
#endif

#if defined(QUILVANE_FAST_AVX2)
// Lane-wise minimum and maximum of four ints, in every lane.
inline __m128i fast_all_min(__m128i v) {
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

inline __m128i fast_all_max(__m128i v) {
    v = _mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

#if defined(QUILVANE_FAST_AVX512)
// Eight floats picked by the lanes of i from the 16 at p (32 when Wide), as
// doubles.
template <bool Wide>
inline __m512d fast_window_samples(const float *p, __m512i i) {
    const __m512 v = Wide ? _mm512_permutex2var_ps(_mm512_loadu_ps(p), i, _mm512_loadu_ps(p + 16))
                          : _mm512_permutexvar_ps(i, _mm512_loadu_ps(p));
    return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
}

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
#endif

// Four stereo frames whose quad row is filled, their walks set up in
// fast_quad_hit (first samples and tap counts, a lane per frame), summed as
// fast_quad_stereo sums them: 8-byte loads wherever the frames lie. False
// (nothing written) when a read would leave what the walks read.
inline bool fast_stereo_hit(const SINC_FRAME *f, const SINC_WEIGHTS *cache, int qslot, __m128i left_start,
                            __m128i right_start, __m128i left_taps, __m128i right_taps, float *out,
                            double *left_acc, double *right_acc) {
    const int n = _mm_cvtsi128_si32(fast_all_min(_mm_min_epi32(left_taps, right_taps)));
    const int m = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(left_taps, right_taps)));
    const int low = _mm_cvtsi128_si32(fast_all_min(left_start));
    const int lmax = _mm_cvtsi128_si32(fast_all_max(left_start));
    const int high = _mm_cvtsi128_si32(fast_all_max(right_start));
    const int rmin = _mm_cvtsi128_si32(fast_all_min(right_start));
    // As in fast_quad_stereo: the four frames share a sample, and every
    // lane's reads lie within [low, high + 1].
    if (!sinc_weights_taps_fit(cache, m, m) || lmax > rmin + 1 || lmax + 2 * (m - 1) > high ||
        rmin - 2 * (m - 1) < low)
        return false;
    const double *const quad = sinc_weights_quad(cache, qslot);
#if defined(QUILVANE_FAST_AVX512)
    // Frames within 7 input frames of each other (15 when Wide) in each
    // walk: from windows, when they lie within what the walks read,
    // [low, high + 1].
    {
        const __m128i lo = _mm_sub_epi32(left_start, _mm_set1_epi32(low));
        const __m128i ro = _mm_sub_epi32(_mm_set1_epi32(high), right_start);
        const __m128i apart = _mm_max_epi32(lo, ro);
        const bool narrow = _mm_movemask_epi8(_mm_cmpgt_epi32(apart, _mm_set1_epi32(14))) == 0;
        const bool near = _mm_movemask_epi8(_mm_cmpgt_epi32(apart, _mm_set1_epi32(30))) == 0;
        const int window = narrow ? 16 : 32;
        if (near && high - low >= 2 * m + window - 4) {
            // Lane 2i + c: frame i's channel c, at offset lo_i + c in the
            // left window; at window - 2 - ro_i + c in the right one.
            const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
            const __m256i channel = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
            const __m256i rs = _mm256_castsi128_si256(_mm_sub_epi32(_mm_set1_epi32(window - 2), ro));
            const __m512i li = _mm512_castsi256_si512(
                _mm256_add_epi32(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(lo), pairs), channel));
            const __m512i ri =
                _mm512_castsi256_si512(_mm256_add_epi32(_mm256_permutevar8x32_epi32(rs, pairs), channel));
            const float *const left = f[0].buffer + low;
            const float *const right = f[0].buffer + high - (window - 2);
            if (narrow)
                fast_stereo_window_sums<false>(f, left, right, li, ri, left_taps, right_taps, n, m, quad,
                                               quad + 4 * m, out, left_acc, right_acc);
            else
                fast_stereo_window_sums<true>(f, left, right, li, ri, left_taps, right_taps, n, m, quad,
                                              quad + 4 * m, out, left_acc, right_acc);
            return true;
        }
    }
#endif
    alignas(16) int ls[4], rs[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(ls), left_start);
    _mm_store_si128(reinterpret_cast<__m128i *>(rs), right_start);
    const float *const buffer = f[0].buffer;
    const float *const a[4] = {buffer + ls[0], buffer + ls[1], buffer + ls[2], buffer + ls[3]};
    const float *const b[4] = {buffer + rs[0], buffer + rs[1], buffer + rs[2], buffer + rs[3]};
    fast_stereo_quad_sums(f, a, b, left_taps, right_taps, n, m, quad, quad + 4 * m, out, left_acc, right_acc);
    return true;
}

// The samples of a tap of four mono frames, a lane per frame, from windows
// of 8 floats (lane i at left + t + li_i, right - t + ri_i).
struct FastMonoFloats {
    const float *left, *right;
    __m256i li, ri;
    __m256d at_left(int t) const {
        return _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_loadu_ps(left + t), li)));
    }
    __m256d at_right(int t) const {
        return _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_loadu_ps(right - t), ri)));
    }
};

// The same from a window already in double, each lane within 4 samples.
struct FastMonoDoubles {
    const double *left, *right;
    __m256i li, ri;
    static __m256d pick(const double *p, __m256i lanes) {
        return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(p)), lanes));
    }
    __m256d at_left(int t) const { return pick(left + t, li); }
    __m256d at_right(int t) const { return pick(right - t, ri); }
};

// The same where lane i's sample lies i after lane 0's on the left and i
// before it on the right: one plain load per walk and tap (left: the
// samples from left + t up, right: from right - t up).
struct FastMonoStepped {
    const double *left, *right;
    __m256d at_left(int t) const { return _mm256_loadu_pd(left + t); }
    __m256d at_right(int t) const { return _mm256_loadu_pd(right - t); }
};

// Samples of the staging buffer in double, for the mono batches of four
// frames of one call: they read nearly the same samples (a few frames
// further on each), so each sample is converted once per call, not once
// per batch. The buffer does not change during a call.
struct FastMonoWindow {
    static constexpr int kSize = 2048;
    const float *buffer = nullptr;
    int first = 0, end = 0;  // d[k] holds buffer[first + k] for first + k < end
    alignas(32) double d[kSize];

    // Samples a to b (inclusive) of buf, with d[0] the sample at a; b - a
    // below kSize.
    const double *cover(const float *buf, int a, int b) {
        if (buf != buffer || a < first || a > end || b - first >= kSize) {
            buffer = buf;
            first = end = a;
        }
        int k = end;
        for (; k + 4 <= b + 1; k += 4) _mm256_storeu_pd(d + (k - first), _mm256_cvtps_pd(_mm_loadu_ps(buf + k)));
        for (; k <= b; ++k) d[k - first] = buf[k];
        if (k > end)
            end = k;
        return d + (a - first);
    }
};

// Only mono batches have a window.
template <int N>
struct FastWindowFor {
    struct type {};
};
template <>
struct FastWindowFor<1> {
    using type = FastMonoWindow;
};

inline bool fast_all_equal(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_shuffle_epi32(v, 0))) == 0xFFFF;
}

// Lane i of four doubles taken from element v_i (0 to 3): the indices of
// its two halves as floats.
inline __m256i fast_double_lanes(__m128i v) {
    const __m256i twice = _mm256_slli_epi64(_mm256_cvtepi32_epi64(v), 1);
    return _mm256_or_si256(twice, _mm256_slli_epi64(_mm256_add_epi64(twice, _mm256_set1_epi64x(1)), 32));
}

// Both walks of four mono frames, a lane each, weights from the quad row
// (left: m taps lane by lane, then right at qr), n taps in every walk and m
// in the longest; a lane past its walk's last tap keeps its sum. Writes the
// four outputs and the last frame's sums.
template <class F>
inline void fast_mono_quad_sums(const F &fetch, const double *quad, const double *qr, int n, int m, __m256i lt,
                                __m256i rt, __m256d scale, float *out, double *left_acc, double *right_acc) {
    __m256d left = _mm256_setzero_pd(), right = _mm256_setzero_pd();
    int t = 0;
#pragma GCC unroll 4
    for (; t < n; ++t) {
        left = _mm256_add_pd(left, _mm256_mul_pd(_mm256_loadu_pd(quad + 4 * t), fetch.at_left(t)));
        right = _mm256_add_pd(right, _mm256_mul_pd(_mm256_loadu_pd(qr + 4 * t), fetch.at_right(t)));
    }
    for (; t < m; ++t) {
        const __m256i tt = _mm256_set1_epi64x(t);
        const __m256d lmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt, tt));
        const __m256d rmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt, tt));
        const __m256d a = _mm256_add_pd(left, _mm256_mul_pd(_mm256_loadu_pd(quad + 4 * t), fetch.at_left(t)));
        const __m256d b = _mm256_add_pd(right, _mm256_mul_pd(_mm256_loadu_pd(qr + 4 * t), fetch.at_right(t)));
        left = _mm256_blendv_pd(left, a, lmask);
        right = _mm256_blendv_pd(right, b, rmask);
    }
    _mm_storeu_ps(out, _mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_add_pd(left, right))));
    _mm_store_sd(left_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(left, 0xFF), 0));
    _mm_store_sd(right_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(right, 0xFF), 0));
}

// The walks of four frames of one or two channels whose quad row is filled,
// the case of nearly every batch at a constant ratio, set up together, one
// lane per frame, with the arithmetic of fast_left_walk and
// fast_right_walk. No row is looked up.
struct FastQuadWalks {
    int qslot;
    __m128i left_start, right_start;  // first samples, from the buffer's start
    __m128i left_taps, right_taps;
};

// False when the frames differ in stride from the cache's layout, the quad
// row is not there, or a walk drops taps at the start of the buffer.
template <int N>
inline bool fast_quad_walks(const SINC_FRAME *f, const SINC_WEIGHTS *cache, FastStride &st, FastQuadWalks &w) {
    static_assert(N == 1 || N == 2, "one or two channels");
    const int fs = sinc_weights_stride(cache);
    if (!sinc_weights_has_quads(cache) ||
        ((f[0].fixed_step ^ fs) | (f[1].fixed_step ^ fs) | (f[2].fixed_step ^ fs) | (f[3].fixed_step ^ fs)) != 0)
        return false;
    // The key first: a miss needs nothing else.
    const __m128i offset = _mm_setr_epi32(f[0].tap_offset, f[1].tap_offset, f[2].tap_offset, f[3].tap_offset);
    const int qslot = sinc_weights_quad_slot(cache, f[0].tap_offset);
    const __m128i keyed = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sinc_weights_quad_offsets(cache, qslot)));
    if (!sinc_weights_quad_current(cache, qslot) || _mm_movemask_epi8(_mm_cmpeq_epi32(keyed, offset)) != 0xFFFF)
        return false;
    st.set(f[0]);
    const __m128i pos = _mm_setr_epi32(f[0].buf_pos, f[1].buf_pos, f[2].buf_pos, f[3].buf_pos);
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i step = _mm_set1_epi32(fs);
    // Left walks (a comparison is -1 where it holds): strides = whole -
    // (offset > rest), taps = strides + (offset == fixed_step) + 1.
    const __m128i left_strides =
        _mm_add_epi32(_mm_set1_epi32(st.whole), _mm_cmpgt_epi32(offset, _mm_set1_epi32(st.rest)));
    const __m128i left_start = _mm_sub_epi32(pos, _mm_slli_epi32(left_strides, N - 1));
    if (_mm_movemask_ps(_mm_castsi128_ps(left_start)) != 0)
        return false;  // taps to drop
    // Right walks: strides = whole - 1 + (rest + offset >= fixed_step),
    // first = fixed_step - offset, tap_index = first + strides x fixed_step,
    // taps = tap_index > 0 ? strides + (first > 0) : 1.
    const __m128i right_strides =
        _mm_sub_epi32(_mm_set1_epi32(st.whole - 1), _mm_cmpgt_epi32(offset, _mm_set1_epi32(fs - st.rest - 1)));
    const __m128i first = _mm_sub_epi32(step, offset);
    const __m128i right_index = _mm_add_epi32(first, _mm_mullo_epi32(right_strides, step));
    w.qslot = qslot;
    w.left_start = left_start;
    w.right_start = _mm_add_epi32(pos, _mm_slli_epi32(_mm_add_epi32(right_strides, one), N - 1));
    w.left_taps = _mm_sub_epi32(_mm_add_epi32(left_strides, one), _mm_cmpeq_epi32(offset, step));
    w.right_taps = _mm_blendv_epi8(one, _mm_sub_epi32(right_strides, _mm_cmpgt_epi32(first, zero)),
                                   _mm_cmpgt_epi32(right_index, zero));
    return true;
}

// Four frames of one or two channels whose quad row is filled, summed with
// it: mono as the window routine above sums them, stereo as
// fast_quad_stereo does (fast_stereo_hit), at any ratio. False (nothing
// written) where fast_quad_walks is, or when mono frames lie too far apart
// for one window; the general routes then take the frames.
template <int N>
inline bool fast_quad_hit(const SINC_FRAME *f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                          double *right_acc, FastStride &st, FastMonoWindow *window) {
    FastQuadWalks w;
    if (!fast_quad_walks<N>(f, cache, st, w))
        return false;
    // Stereo: 8-byte loads per frame, wherever the frames lie.
    if constexpr (N == 2)
        return fast_stereo_hit(f, cache, w.qslot, w.left_start, w.right_start, w.left_taps, w.right_taps, out,
                               left_acc, right_acc);
    // The window: from the lowest left start to the highest right start.
    const __m128i low = fast_all_min(w.left_start);
    const __m128i high = fast_all_max(w.right_start);
    const __m128i lo = _mm_sub_epi32(w.left_start, low);
    const __m128i ro = _mm_sub_epi32(high, w.right_start);
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(_mm_max_epi32(lo, ro), _mm_set1_epi32(7))) != 0)
        return false;
    const int n = _mm_cvtsi128_si32(fast_all_min(_mm_min_epi32(w.left_taps, w.right_taps)));
    const int m = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(w.left_taps, w.right_taps)));
    const int span = _mm_cvtsi128_si32(high) - _mm_cvtsi128_si32(low);
    // Every window within what the walks read (see the window routines).
    if (!sinc_weights_taps_fit(cache, m, m) || span < m + 6)
        return false;
    const float *const lw0 = f[0].buffer + _mm_cvtsi128_si32(low);
    const float *const hw0 = f[0].buffer + _mm_cvtsi128_si32(high);
    const double *const quad = sinc_weights_quad(cache, w.qslot);
    const double *const qr = quad + 4 * m;
    const __m256i lt = _mm256_cvtepi32_epi64(w.left_taps);
    const __m256i rt = _mm256_cvtepi32_epi64(w.right_taps);
    const __m256d scale = _mm256_setr_pd(f[0].out_scale, f[1].out_scale, f[2].out_scale, f[3].out_scale);
    // The window in double (converted once per call, instead of every
    // sample once per tap and frame) where its lanes can be fed from it
    // cheaply: by one plain load per walk and tap when the frames' walks
    // start one sample apart (lane i of a load at p holds the sample at
    // p + i), else by one permutation when each walk's lanes lie within 4
    // samples of each other. The products and sums are the same.
    const __m128i iota = _mm_setr_epi32(0, 1, 2, 3);
    const bool stepped = fast_all_equal(_mm_sub_epi32(lo, iota)) && fast_all_equal(_mm_add_epi32(ro, iota));
    if ((stepped || _mm_movemask_epi8(_mm_cmpgt_epi32(_mm_max_epi32(lo, ro), _mm_set1_epi32(3))) == 0) &&
        span < FastMonoWindow::kSize / 2) {
        const double *const d = window->cover(f[0].buffer, _mm_cvtsi128_si32(low), _mm_cvtsi128_si32(high));
        if (stepped) {
            const FastMonoStepped fetch{d + _mm_cvtsi128_si32(lo), d + span - _mm_cvtsi128_si32(ro)};
            fast_mono_quad_sums(fetch, quad, qr, n, m, lt, rt, scale, out, left_acc, right_acc);
        } else {
            const FastMonoDoubles fetch{d, d + span - 3, fast_double_lanes(lo),
                                        fast_double_lanes(_mm_sub_epi32(_mm_set1_epi32(3), ro))};
            fast_mono_quad_sums(fetch, quad, qr, n, m, lt, rt, scale, out, left_acc, right_acc);
        }
        return true;
    }
    // Else lane i takes the left sample at low + lo_i + t, the right one at
    // high - ro_i - t, from windows of 8 floats.
    const FastMonoFloats fetch{lw0, hw0 - 7, _mm256_castsi128_si256(lo),
                               _mm256_castsi128_si256(_mm_sub_epi32(_mm_set1_epi32(7), ro))};
    fast_mono_quad_sums(fetch, quad, qr, n, m, lt, rt, scale, out, left_acc, right_acc);
    return true;
}

#if defined(QUILVANE_FAST_AVX512)
// Four ints of each of two vectors side by side, a's first.
inline __m256i fast_join(__m128i a, __m128i b) { return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1); }

// Two quad rows' four weights, x's in the lower half.
inline __m512d fast_octo_weights(const double *x, const double *y) {
    return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(x)), _mm256_loadu_pd(y), 1);
}

// The samples of a tap of eight mono frames, a lane per frame, as doubles:
// lane i from left + t + li_i and from right - t + ri_i, picked from
// windows of 16 floats (one load and one permutation each) or, for frames
// further apart, of 32 (two loads) by fast_window_samples.
template <bool Wide>
struct FastOctoSamples {
    const float *left, *right;
    __m512i li, ri;
    __m512d at_left(int t) const { return fast_window_samples<Wide>(left + t, li); }
    __m512d at_right(int t) const { return fast_window_samples<Wide>(right - t, ri); }
};

// Both walks of eight mono frames to the end, weights from the quads'
// rows (left walks at qa and qb, right walks at ra and rb), n taps in every
// walk and m in the longest, the walks' tap counts in lt and rt.
template <class F>
inline void fast_octo_sums(const F &fetch, const double *qa, const double *qb, const double *ra,
                           const double *rb, int n, int m, __m512i lt, __m512i rt, const SINC_FRAME *f, float *out,
                           double *left_acc, double *right_acc) {
    __m512d l = _mm512_setzero_pd(), r = l;
    int t = 0;
#pragma GCC unroll 2
    for (; t < n; ++t) {
        l = _mm512_add_pd(l, _mm512_mul_pd(fast_octo_weights(qa + 4 * t, qb + 4 * t), fetch.at_left(t)));
        r = _mm512_add_pd(r, _mm512_mul_pd(fast_octo_weights(ra + 4 * t, rb + 4 * t), fetch.at_right(t)));
    }
    for (; t < m; ++t) {
        const __m512i tt = _mm512_set1_epi64(t);
        l = _mm512_mask_add_pd(l, _mm512_cmpgt_epi64_mask(lt, tt), l,
                               _mm512_mul_pd(fast_octo_weights(qa + 4 * t, qb + 4 * t), fetch.at_left(t)));
        r = _mm512_mask_add_pd(r, _mm512_cmpgt_epi64_mask(rt, tt), r,
                               _mm512_mul_pd(fast_octo_weights(ra + 4 * t, rb + 4 * t), fetch.at_right(t)));
    }
    const __m512d scale = _mm512_setr_pd(f[0].out_scale, f[1].out_scale, f[2].out_scale, f[3].out_scale,
                                         f[4].out_scale, f[5].out_scale, f[6].out_scale, f[7].out_scale);
    _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_mul_pd(scale, _mm512_add_pd(l, r))));
    _mm_storeh_pd(left_acc, _mm512_extractf64x2_pd(l, 3));
    _mm_storeh_pd(right_acc, _mm512_extractf64x2_pd(r, 3));
}

// Eight mono frames whose two quad rows are filled (fast_quad_walks), one
// frame per lane of a 512-bit vector: lanes 0 to 3 the first four, 4 to 7
// the others, each lane's sums its frame's, in its order (a lane past its
// walk's last tap keeps its sum). Half the instructions per tap of two
// quads. The sums of the last frame go to left_acc and right_acc. False
// (nothing written) when a walk's lanes lie more than 31 samples apart or
// the loads would leave what the walks read; the quads then go one by one.
inline bool fast_mono_octo(const SINC_FRAME *f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                           double *right_acc, FastStride &st) {
    FastQuadWalks a, b;
    if (!fast_quad_walks<1>(f, cache, st, a) || !fast_quad_walks<1>(f + 4, cache, st, b))
        return false;
    const int ma = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(a.left_taps, a.right_taps)));
    const int mb = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(b.left_taps, b.right_taps)));
    const int n = _mm_cvtsi128_si32(fast_all_min(
        _mm_min_epi32(_mm_min_epi32(a.left_taps, a.right_taps), _mm_min_epi32(b.left_taps, b.right_taps))));
    const int m = ma > mb ? ma : mb;
    const int low = _mm_cvtsi128_si32(fast_all_min(_mm_min_epi32(a.left_start, b.left_start)));
    const int high = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(a.right_start, b.right_start)));
    const __m256i lo = _mm256_sub_epi32(fast_join(a.left_start, b.left_start), _mm256_set1_epi32(low));
    const __m256i ro = _mm256_sub_epi32(_mm256_set1_epi32(high), fast_join(a.right_start, b.right_start));
    const __m256i apart = _mm256_max_epi32(lo, ro);
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(apart, _mm256_set1_epi32(31))) != 0)
        return false;
    const bool wide = _mm256_movemask_epi8(_mm256_cmpgt_epi32(apart, _mm256_set1_epi32(15))) != 0;
    const int window = wide ? 32 : 16;
    // Each quad row holds its own m taps of the left walks, then of the
    // right; the lanes read m taps of both, the reads past a walk's end
    // within the quad's slot. The windows lie within what the walks read,
    // [low, high].
    if (!sinc_weights_taps_fit(cache, m, m) || !sinc_weights_taps_fit(cache, ma, m) ||
        !sinc_weights_taps_fit(cache, mb, m) || high - low < m + window - 2)
        return false;
    const double *const qa = sinc_weights_quad(cache, a.qslot);
    const double *const qb = sinc_weights_quad(cache, b.qslot);
    const __m512i lt = _mm512_cvtepi32_epi64(fast_join(a.left_taps, b.left_taps));
    const __m512i rt = _mm512_cvtepi32_epi64(fast_join(a.right_taps, b.right_taps));
    const float *const left = f[0].buffer + low;
    const float *const right = f[0].buffer + high - (window - 1);
    const __m512i li = _mm512_castsi256_si512(lo);
    const __m512i ri = _mm512_castsi256_si512(_mm256_sub_epi32(_mm256_set1_epi32(window - 1), ro));
    if (wide)
        fast_octo_sums(FastOctoSamples<true>{left, right, li, ri}, qa, qb, qa + 4 * ma, qb + 4 * mb, n, m, lt, rt,
                       f, out, left_acc, right_acc);
    else
        fast_octo_sums(FastOctoSamples<false>{left, right, li, ri}, qa, qb, qa + 4 * ma, qb + 4 * mb, n, m, lt,
                       rt, f, out, left_acc, right_acc);
    return true;
}
#endif
#endif

// Four frames at once (one or two channels): eight independent chains of
// additions (the two walks of each frame) instead of two, which the latency
// of the additions otherwise bounds. Each chain is summed in its own order,
// as the plain kernel sums it. Needs the four rows in the cache at the same
// time; false (nothing written) when they are not.
template <int N>
inline bool fast_quad(const SINC_FRAME *f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                      FastStride &st) {
    // The cache holds the rows of one stride; frames of a ramp across ratio 1
    // differ in it, and a later frame's layout would hand an earlier frame a
    // row of the other stride at the same offset. Such frames go one by one.
    for (int i = 1; i < 4; ++i)
        if (f[i].fixed_step != f[0].fixed_step)
            return false;
    FastWalk l[4], r[4];
    const double *row[4];
    int slot[4];
    bool walked = false;  // l and r hold the walks already
#if defined(QUILVANE_FAST_AVX2)
    // The four frames' quad row, when it is filled already, is all they
    // need: one look-up instead of four rows'.
    // Mono frames further apart than 8 samples cannot share windows (a
    // cheap test first; the windows check it exactly); stereo frames need
    // none.
    if (sinc_weights_has_quads(cache) && (N == 2 || f[3].buf_pos - f[0].buf_pos <= 8) &&
        f[0].fixed_step == sinc_weights_stride(cache) && f[1].fixed_step == sinc_weights_stride(cache) &&
        f[2].fixed_step == sinc_weights_stride(cache) && f[3].fixed_step == sinc_weights_stride(cache)) {
        st.set(f[0]);
        for (int i = 0; i < 4; ++i) {
            l[i] = fast_left_walk(f[i], N, st);
            r[i] = fast_right_walk(f[i], N, st);
        }
        walked = true;
        if constexpr (N == 1)
            if (fast_quad_mono_windows(f, cache, l, r, nullptr, out, left_acc, right_acc))
                return true;
        if constexpr (N == 2)
            if (fast_quad_stereo(f, cache, l, r, nullptr, out, left_acc, right_acc))
                return true;
    }
#endif
    for (int i = 0; i < 4; ++i) {
        if (!walked) {
            st.set(f[i]);
            l[i] = fast_left_walk(f[i], N, st);
            r[i] = fast_right_walk(f[i], N, st);
        }
        row[i] = fast_row(cache, f[i], l[i], r[i], &slot[i]);
        if (row[i] == nullptr)
            return false;
    }
    // A later frame may have taken an earlier one's row, or laid the cache
    // out anew for another stride.
    for (int i = 0; i < 4; ++i)
        if (!sinc_weights_row_holds(cache, slot[i], f[i].tap_offset))
            return false;
    const double *wl0 = row[0] + l[0].dropped, *wl1 = row[1] + l[1].dropped;
    const double *wl2 = row[2] + l[2].dropped, *wl3 = row[3] + l[3].dropped;
    const double *wr0 = wl0 + l[0].taps, *wr1 = wl1 + l[1].taps, *wr2 = wl2 + l[2].taps, *wr3 = wl3 + l[3].taps;
    const float *sl0 = l[0].sample, *sl1 = l[1].sample, *sl2 = l[2].sample, *sl3 = l[3].sample;
    const float *sr0 = r[0].sample, *sr1 = r[1].sample, *sr2 = r[2].sample, *sr3 = r[3].sample;
    int n = l[0].taps;
    for (int i = 0; i < 4; ++i) n = fast_min(n, fast_min(l[i].taps, r[i].taps));
    double sums[4][2][N];
#if defined(QUILVANE_FAST_AVX2)
    if constexpr (N == 1)
        if (fast_quad_mono_windows(f, cache, l, r, row, out, left_acc, right_acc))
            return true;
    if constexpr (N == 2)
        if (fast_quad_stereo(f, cache, l, r, row, out, left_acc, right_acc))
            return true;
#endif
    {
        FastAcc<N> al0, al1, al2, al3, ar0, ar1, ar2, ar3;
        for (int t = 0; t < n; ++t) {
            al0.add(wl0[t], sl0 + t * N);
            ar0.add(wr0[t], sr0 - t * N);
            al1.add(wl1[t], sl1 + t * N);
            ar1.add(wr1[t], sr1 - t * N);
            al2.add(wl2[t], sl2 + t * N);
            ar2.add(wr2[t], sr2 - t * N);
            al3.add(wl3[t], sl3 + t * N);
            ar3.add(wr3[t], sr3 - t * N);
        }
        al0.store(sums[0][0]); ar0.store(sums[0][1]);
        al1.store(sums[1][0]); ar1.store(sums[1][1]);
        al2.store(sums[2][0]); ar2.store(sums[2][1]);
        al3.store(sums[3][0]); ar3.store(sums[3][1]);
    }
    for (int i = 0; i < 4; ++i) {
        // The taps left over by the longer walks.
        const double *wl = row[i] + l[i].dropped, *wr = wl + l[i].taps;
        fast_block<N>(wl + n, l[i].sample + n * N, l[i].taps - n, wr + n, r[i].sample - n * N, r[i].taps - n, N,
                      sums[i][0], sums[i][1]);
        for (int c = 0; c < N; ++c) {
            out[i * N + c] = static_cast<float>(f[i].out_scale * (sums[i][0][c] + sums[i][1][c]));
            left_acc[c] = sums[i][0][c];
            right_acc[c] = sums[i][1][c];
        }
    }
    return true;
}

// Frames i = 0 .. n - 1, frame i's samples at out + i x channels; the sums
// of the last frame are left in left_acc and right_acc.
template <int N>
void fast_batch(const SINC_FRAME *f, int n, int channels, double *left_acc, double *right_acc, float *out,
                SINC_WEIGHTS *cache) {
    const int C = N > 0 ? N : channels;
    FastStride st;
    int i = 0;
    if constexpr (N == 1 || N == 2) {
#if defined(QUILVANE_FAST_AVX2)
        typename FastWindowFor<N>::type window_storage;
        FastMonoWindow *window = nullptr;
        if constexpr (N == 1)
            window = &window_storage;
#endif
        if (cache)
            for (; i + 4 <= n; i += 4) {
#if defined(QUILVANE_FAST_AVX2)
#if defined(QUILVANE_FAST_AVX512)
                if constexpr (N == 1)
                    if (i + 8 <= n && fast_mono_octo(f + i, cache, out + i, left_acc, right_acc, st)) {
                        i += 4;
                        continue;
                    }
#endif
                if (fast_quad_hit<N>(f + i, cache, out + i * N, left_acc, right_acc, st, window))
                    continue;
#endif
                if (!fast_quad<N>(f + i, cache, out + i * N, left_acc, right_acc, st))
                    for (int j = i; j < i + 4; ++j)
                        fast_kernel<N>(f[j], N, left_acc, right_acc, out + j * N, cache, st);
            }
    }
    for (; i < n; ++i) fast_kernel<N>(f[i], C, left_acc, right_acc, out + i * C, cache, st);
}

// The batch routine for a channel count: a fixed-count one for the counts
// of UnrolledChannelCounts, the general one for the rest.
inline sinc_kernel_fn fast_batch_for(int channels) {
    return with_channel_count(UnrolledChannelCounts{}, channels,
                              []<int N>() -> sinc_kernel_fn { return fast_batch<N>; });
}

}  // namespace

#endif
