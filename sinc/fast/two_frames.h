// Two frames of 4, 6 or 8 channels in one loop, the route of those counts
// before one frame at a time.
#ifndef QUILVANE_SINC_FAST_TWO_FRAMES_H
#define QUILVANE_SINC_FAST_TWO_FRAMES_H

#if !defined(QUILVANE_SINC_FAST_ONE_FRAME_H) || !defined(QUILVANE_SINC_FAST_HAS_ROUTES)
#error "include sinc/fast/one_frame.h and the unit's routes first"
#endif

namespace {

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
    if (!fast_route_walk_weights(cache, f.coeffs, l.tap_index, l.taps, f.fixed_step, w))
        fast_weights(f.coeffs, l.tap_index, f.fixed_step, l.taps, w);
    if (!fast_route_walk_weights(cache, f.coeffs, r.tap_index, r.taps, f.fixed_step, w + FAST_PAIR_TAPS))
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
inline bool fast_kernel_pair(FastFrames f, double *left_acc, double *right_acc, float *out,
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
