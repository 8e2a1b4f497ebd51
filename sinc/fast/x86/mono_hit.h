// Four mono frames whose quad row is filled (AVX2), one per lane: how a
// tap's four samples are fetched (from windows of floats, from a window
// already converted to double, or by one plain load when the frames' walks
// start a sample apart) and the sums over both walks.
#ifndef QUILVANE_SINC_FAST_X86_MONO_HIT_H
#define QUILVANE_SINC_FAST_X86_MONO_HIT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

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

    // Whether the window can hold span + 1 samples for every batch of a
    // call: a batch extends it by the few samples it reaches beyond the last.
    static bool holds(int span) { return span < kSize / 2; }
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

// The weights of a tap of four mono frames from their quad row (left: m
// taps lane by lane, then right at qr).
struct FastMonoQuadWeights {
    const double *quad, *qr;
    __m256d at_left(int t) const { return _mm256_loadu_pd(quad + 4 * t); }
    __m256d at_right(int t) const { return _mm256_loadu_pd(qr + 4 * t); }
};

// Both walks of four mono frames, a lane each, weights from w (the quad row,
// or computed), n taps in every walk and m in the longest; a lane past its
// walk's last tap keeps its sum. Writes the four outputs and the last
// frame's sums.
template <class F, class W>
inline void fast_mono_quad_sums(const F &fetch, const W &w, int n, int m, __m256i lt, __m256i rt, __m256d scale,
                                float *out, double *left_acc, double *right_acc) {
    __m256d left = _mm256_setzero_pd(), right = _mm256_setzero_pd();
    int t = 0;
#pragma GCC unroll 4
    for (; t < n; ++t) {
        left = _mm256_add_pd(left, _mm256_mul_pd(w.at_left(t), fetch.at_left(t)));
        right = _mm256_add_pd(right, _mm256_mul_pd(w.at_right(t), fetch.at_right(t)));
    }
    for (; t < m; ++t) {
        const __m256i tt = _mm256_set1_epi64x(t);
        const __m256d lmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt, tt));
        const __m256d rmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt, tt));
        const __m256d a = _mm256_add_pd(left, _mm256_mul_pd(w.at_left(t), fetch.at_left(t)));
        const __m256d b = _mm256_add_pd(right, _mm256_mul_pd(w.at_right(t), fetch.at_right(t)));
        left = _mm256_blendv_pd(left, a, lmask);
        right = _mm256_blendv_pd(right, b, rmask);
    }
    _mm_storeu_ps(out, _mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_add_pd(left, right))));
    _mm_store_sd(left_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(left, 0xFF), 0));
    _mm_store_sd(right_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(right, 0xFF), 0));
}

}  // namespace

#endif
