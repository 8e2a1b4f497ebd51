// One output frame of the fast kernel, for any channel count: the route of
// every count but one and two, and the one every other route falls back to.
#ifndef QUILVANE_SINC_FAST_ONE_FRAME_H
#define QUILVANE_SINC_FAST_ONE_FRAME_H

#if !defined(QUILVANE_SINC_FAST_WEIGHTS_H) || !defined(QUILVANE_SINC_FAST_ACCUMULATE_H)
#error "include sinc/fast/weights.h and sinc/fast/accumulate.h first"
#endif

namespace {

// Taps whose weights are computed in one go; the weights of both walks fit
// in a few kilobytes of stack.
constexpr int FAST_CHUNK = 128;

// One output frame, frames[0], as sinc_kernel<N> computes it (N == 0:
// channels at run time). left_acc and right_acc receive the two sums of
// every channel. With a cache, the weights of the frame come from it
// (computed on a miss). (The frame is made here, from the batch, rather
// than copied into the caller's memory for the call.)
template <int N>
void fast_kernel(FastFrames frames, int channels, double *left_acc, double *right_acc, float *out,
                 SINC_WEIGHTS *cache, FastStride &st) {
    const SINC_FRAME f = frames[0];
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
        SINC_COUNT_ROUTE(SINC_ROUTE_ONE_FRAME_ROW, 1);
        fast_chunk<N>(row + l.dropped, l.sample, l.taps, row + l.dropped + l.taps, r.sample, r.taps, C, left_acc,
                      right_acc);
    } else {
        SINC_COUNT_ROUTE(SINC_ROUTE_ONE_FRAME_COMPUTED, 1);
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

}  // namespace

#endif
