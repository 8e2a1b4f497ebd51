// The batch routine of the fast kernel (sinc_kernel_fn) and the choice of
// one per channel count. The routes a batch takes, in the order they are
// tried (N: the channel count; every route gives the plain kernel's bits):
//
// | route       | function (in sinc/fast/)          | taken for                              | else        |
// |-------------|-----------------------------------|----------------------------------------|-------------|
// | period      | fast_period_run                   | AVX2; N = 1, 2, 4, 8; a long batch of  | eight mono  |
// | lanes       | (x86/period_lanes.h)              | one ratio whose tap offsets repeat     |             |
// |             |                                   | every P frames: frames P apart share a |             |
// |             |                                   | row, in lanes; the rest go on down the |             |
// |             |                                   | table                                  |             |
// | eight mono  | fast_mono_octo                    | AVX-512; N = 1; 8 frames left whose 2  | computed    |
// |             | (x86/avx512/mono_eight.h)         | quad rows are filled; lanes within 31  | eight       |
// |             |                                   | samples; reads within the walks'       |             |
// | short step  | fast_short_step_octo              | AVX-512; N = 1; 8 frames left, a quad  | computed    |
// | eight       | (x86/avx512/short_step_eight.h),  | row not filled, strides not one whole  | eight       |
// |             | first in fast_computed_octo       | number of entries (below 1, a ramp):   |             |
// |             |                                   | each lane picks its entry of the four  |             |
// |             |                                   | above the lowest walk's, no tap dropped|             |
// | computed    | fast_computed_octo                | AVX-512; N = 1; 8 frames left, a quad  | quad hit    |
// | eight       | (x86/avx512/computed_eight.h)     | row not filled: weights computed (as   |             |
// |             |                                   | they are summed where the walks share  |             |
// |             |                                   | their entries); walks within the       |             |
// |             |                                   | scratch; lanes within 31 samples       |             |
// | quad hit    | fast_quad_hit (x86/quad_hit.h)    | AVX2; N = 1 or 2; 4 frames whose quad  | computed    |
// |             |                                   | row is filled; mono lanes within 7     | four        |
// |             |                                   | samples; reads within the walks'       |             |
// | computed    | fast_computed_quad                | AVX2; N = 1 or 2; 4 frames, weights    | four frames |
// | four        | (x86/computed_quad.h)             | computed into the empty slot or the    |             |
// |             |                                   | scratch (or as summed: shared entries);|             |
// |             |                                   | walks within the scratch; mono lanes   |             |
// |             |                                   | within 7 samples                       |             |
// | arm pairs   | fast_arm_four (arm/two_frames.h)  | 32-bit Arm; N = 1 or 2; 4 frames, two  | four frames |
// |             |                                   | at a time: one stride, no tap dropped, |             |
// |             |                                   | samples within a window of 2048; rows  |             |
// |             |                                   | where held, else weights computed (in  |             |
// |             |                                   | runs between the fraction's wraps at a |             |
// |             |                                   | stride just short of whole entries)    |             |
// | four frames | fast_quad (four_frames.h), with   | N = 1 or 2; 4 frames of one stride     | one frame,  |
// |             | fast_quad_mono_windows or         | whose rows fit the cache: in vector    | 4 times     |
// |             | fast_quad_stereo (x86/) first     | lanes (x86), else in 8 chains          |             |
// | two frames  | fast_kernel_pair (two_frames.h)   | N = 4, 6 or 8; 2 frames of one stride, | one frame,  |
// |             |                                   | walks of up to 256 taps; weights from  | twice       |
// |             |                                   | their rows, else computed              |             |
// | one frame   | fast_kernel (one_frame.h)         | any other frame; weights from its row, | -           |
// |             |                                   | or computed 128 taps at a time         |             |
//
// The routes of an instruction set come in through the hooks
// fast_route_run, fast_route_eight, fast_route_computed_eight,
// fast_route_filled_quad and fast_route_computed_quad (here) and
// fast_route_quad_row_first and fast_route_quad_lanes (in fast_quad), which
// sinc/fast/generic_routes.h leaves empty, sinc/fast/x86/routes.h fills and
// sinc/fast/arm/routes.h fills in part (fast_route_filled_quad).
// A new route goes into its instruction set's folder, behind a hook (a new
// hook gets an empty default in generic_routes.h), with a row here and a
// counter in sinc/kernel_routes.h.
#ifndef QUILVANE_SINC_FAST_BATCH_H
#define QUILVANE_SINC_FAST_BATCH_H

#if !defined(QUILVANE_SINC_FAST_FOUR_FRAMES_H)
#error "include sinc/fast/four_frames.h first"
#endif

namespace {

// Frames i = 0 .. n - 1, frame i's samples at out + i x channels; the sums
// of the last frame are left in left_acc and right_acc.
template <int N>
void fast_batch(const SINC_FRAME *f, int n, int channels, double *left_acc, double *right_acc, float *out,
                SINC_WEIGHTS *cache) {
    const int C = N > 0 ? N : channels;
    FastStride st;
    int i = cache ? fast_route_run<N>(f, n, cache, out, left_acc, right_acc, st) : 0;
    if constexpr (N == 1 || N == 2) {
        if (cache)
            fast_quads_for_batch(cache, f + i, n - i);
        FastBatchScratch<N> scratch;  // what the unit's routes keep for the whole batch
        if (cache)
            for (; i + 4 <= n; i += 4) {
                if (i + 8 <= n && (fast_route_eight<N>(f + i, cache, out + i * N, left_acc, right_acc, st) ||
                                   fast_route_computed_eight<N>(f + i, cache, out + i * N, left_acc, right_acc, st))) {
                    i += 4;
                    continue;
                }
                if (fast_route_filled_quad<N>(f + i, cache, out + i * N, left_acc, right_acc, st, scratch) ||
                    fast_route_computed_quad<N>(f + i, cache, out + i * N, left_acc, right_acc, st, scratch))
                    continue;
                if (!fast_quad<N>(f + i, cache, out + i * N, left_acc, right_acc, st))
                    for (int j = i; j < i + 4; ++j)
                        fast_kernel<N>(f[j], N, left_acc, right_acc, out + j * N, cache, st);
            }
    }
    if constexpr (N >= 4)
        for (; i + 2 <= n; i += 2)
            if (!fast_kernel_pair<N>(f + i, left_acc, right_acc, out + i * N, cache, st)) {
                fast_kernel<N>(f[i], N, left_acc, right_acc, out + i * N, cache, st);
                fast_kernel<N>(f[i + 1], N, left_acc, right_acc, out + (i + 1) * N, cache, st);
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
