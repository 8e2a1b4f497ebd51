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

// Taps of a walk that the two-frame route takes; longer walks (ratios well
// below 1) go frame by frame.
constexpr int FAST_PAIR_TAPS = 256;

// A frame's weights for the two-frame route: its row from the cache where
// one holds it, else computed into w (left walk, then right at w +
// FAST_PAIR_TAPS).
template <int N>
inline void fast_pair_weights(const SINC_FRAME &f, const FastWalk &l, const FastWalk &r, SINC_WEIGHTS *cache,
                              double *w, const double **wl, const double **wr) {
    int slot = 0;
    const double *row = cache ? fast_row(cache, f, l, r, &slot) : nullptr;
    if (row) {
        SINC_COUNT_ROUTE(SINC_ROUTE_TWO_FRAMES_ROW, 1);
        *wl = row + l.dropped;
        *wr = row + l.dropped + l.taps;
        return;
    }
    SINC_COUNT_ROUTE(SINC_ROUTE_TWO_FRAMES_COMPUTED, 1);
    fast_weights(f.coeffs, l.tap_index, f.fixed_step, l.taps, w);
    fast_weights(f.coeffs, r.tap_index, f.fixed_step, r.taps, w + FAST_PAIR_TAPS);
    *wl = w;
    *wr = w + FAST_PAIR_TAPS;
}

// Two frames of N channels (a block of its own, N of 4 or more) in one
// loop: four independent chains of sums where one frame has two, each
// lane's sum in the plain kernel's order. False (nothing done) where the
// strides differ (a new stride may empty the cache under the first frame's
// row) or a walk is longer than FAST_PAIR_TAPS.
template <int N>
inline bool fast_kernel_pair(const SINC_FRAME *f, double *left_acc, double *right_acc, float *out,
                             SINC_WEIGHTS *cache, FastStride &st) {
    if (f[0].fixed_step != f[1].fixed_step)
        return false;
    st.set(f[0]);
    const FastWalk l0 = fast_left_walk(f[0], N, st), r0 = fast_right_walk(f[0], N, st);
    const FastWalk l1 = fast_left_walk(f[1], N, st), r1 = fast_right_walk(f[1], N, st);
    if (l0.taps > FAST_PAIR_TAPS || r0.taps > FAST_PAIR_TAPS || l1.taps > FAST_PAIR_TAPS || r1.taps > FAST_PAIR_TAPS)
        return false;
    alignas(64) double w0[2 * FAST_PAIR_TAPS], w1[2 * FAST_PAIR_TAPS];
    const double *wl0, *wr0, *wl1, *wr1;
    fast_pair_weights<N>(f[0], l0, r0, cache, w0, &wl0, &wr0);
    fast_pair_weights<N>(f[1], l1, r1, cache, w1, &wl1, &wr1);
    static constexpr double zeros[N] = {};
    FastAcc<N> a, b, c, d;
    a.load(zeros);
    b.load(zeros);
    c.load(zeros);
    d.load(zeros);
    const int both = fast_min(fast_min(l0.taps, r0.taps), fast_min(l1.taps, r1.taps));
    int t = 0;
    for (; t < both; ++t) {
        a.add(wl0[t], l0.sample + t * N);
        b.add(wr0[t], r0.sample - t * N);
        c.add(wl1[t], l1.sample + t * N);
        d.add(wr1[t], r1.sample - t * N);
    }
    for (int u = t; u < l0.taps; ++u) a.add(wl0[u], l0.sample + u * N);
    for (int u = t; u < r0.taps; ++u) b.add(wr0[u], r0.sample - u * N);
    for (int u = t; u < l1.taps; ++u) c.add(wl1[u], l1.sample + u * N);
    for (int u = t; u < r1.taps; ++u) d.add(wr1[u], r1.sample - u * N);
    a.store(left_acc);
    b.store(right_acc);
    for (int k = 0; k < N; ++k) out[k] = static_cast<float>(f[0].out_scale * (left_acc[k] + right_acc[k]));
    c.store(left_acc);
    d.store(right_acc);
    for (int k = 0; k < N; ++k) out[N + k] = static_cast<float>(f[1].out_scale * (left_acc[k] + right_acc[k]));
    return true;
}

}  // namespace

#endif
