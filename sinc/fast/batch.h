// The batch routine of the fast kernel (sinc_kernel_fn) and the choice of
// one per channel count. A batch goes through the steps of the route table
// (sinc/kernel_route_table.h, which says what each route takes): a long run
// first, then, for one or two channels, eight frames or four at a time, for
// four or more channels two at a time, and one frame at a time for what is
// left. Each step tries its entries in the table's order (fast_step); every
// route gives the plain kernel's bits.
#ifndef QUILVANE_SINC_FAST_BATCH_H
#define QUILVANE_SINC_FAST_BATCH_H

#if !defined(QUILVANE_SINC_FAST_FOUR_FRAMES_H) || !defined(QUILVANE_SINC_FAST_TWO_FRAMES_H)
#error "include sinc/fast/four_frames.h and sinc/fast/two_frames.h first"
#endif

namespace {

// The generic entries, in every unit.
template <>
struct FastEntry<FAST_ENTRY_four_frames> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                     FastStride &st, FastBatchScratch<N> &) {
        return fast_quad<N>(f, cache, out, left_acc, right_acc, st);
    }
};

template <>
struct FastEntry<FAST_ENTRY_two_frames> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, double *left_acc, double *right_acc, float *out, SINC_WEIGHTS *cache,
                     FastStride &st) {
        return fast_kernel_pair<N>(f, left_acc, right_acc, out, cache, st);
    }
};

// Frames i = 0 .. n - 1, frame i's samples at out + i x channels; the sums
// of the last frame are left in left_acc and right_acc.
template <int N>
void fast_batch(const SINC_BATCH *batch, int n, int channels, double *left_acc, double *right_acc, float *out,
                SINC_WEIGHTS *cache) {
    const int C = N > 0 ? N : channels;
    const FastFrames f(batch);
    FastStride st;
    int i = cache ? fast_step<FastStep::RUN, N, int>(f, n, cache, out, left_acc, right_acc, st) : 0;
    if constexpr (N == 1 || N == 2) {
        FastBatchScratch<N> scratch;  // what the unit's routes keep for the whole batch
        if (cache)
            for (; i + 4 <= n; i += 4) {
                if (i + 8 <= n &&
                    fast_step<FastStep::EIGHT, N, bool>(f + i, cache, out + i * N, left_acc, right_acc, st)) {
                    i += 4;
                    continue;
                }
                if (!fast_step<FastStep::FOUR, N, bool>(f + i, cache, out + i * N, left_acc, right_acc, st, scratch))
                    for (int j = i; j < i + 4; ++j)
                        fast_kernel<N>(f + j, N, left_acc, right_acc, out + j * N, cache, st);
            }
    }
    if constexpr (N >= 4)
        for (; i + 2 <= n; i += 2)
            if (!fast_step<FastStep::TWO, N, bool>(f + i, left_acc, right_acc, out + i * N, cache, st)) {
                fast_kernel<N>(f + i, N, left_acc, right_acc, out + i * N, cache, st);
                fast_kernel<N>(f + (i + 1), N, left_acc, right_acc, out + (i + 1) * N, cache, st);
            }
    for (; i < n; ++i) fast_kernel<N>(f + i, C, left_acc, right_acc, out + i * C, cache, st);
}

// The batch routine for a channel count: a fixed-count one for the counts
// of UnrolledChannelCounts, the general one for the rest.
inline sinc_kernel_fn fast_batch_for(int channels) {
    return with_channel_count(UnrolledChannelCounts{}, channels,
                              []<int N>() -> sinc_kernel_fn { return fast_batch<N>; });
}

}  // namespace

#endif
