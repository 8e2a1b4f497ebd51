// Four mono frames whose quad row is filled (AVX2), one per lane: how a
// tap's four samples are fetched (from windows of floats, from a window
// already converted to double, or by one plain load when the frames' walks
// start a sample apart), and their weights from the quad row; the sums over
// both walks are fast_lane_walk_sums (x86/lane_sums.h).
#ifndef QUILVANE_SINC_FAST_X86_MONO_HIT_H
#define QUILVANE_SINC_FAST_X86_MONO_HIT_H

#if !defined(QUILVANE_SINC_FAST_X86_LANE_SUMS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The samples of a tap of four mono frames, a lane per frame, from a
// window already in double, each lane within 4 samples (from windows of
// floats: FastWindowFloats).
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
    __m256d at_left(int t) const { return FastYmm::loadu(left + t); }
    __m256d at_right(int t) const { return FastYmm::loadu(right - t); }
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

}  // namespace

#endif
