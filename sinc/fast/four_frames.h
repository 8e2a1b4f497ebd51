// Four frames of one or two channels at once, from their rows in the cache:
// in the unit's vector lanes where it has an entry for them (the steps
// FOUR_QUAD_ROW and FOUR_ROWS, sinc/fast/route_steps.h), else in eight
// chains of additions.
#ifndef QUILVANE_SINC_FAST_FOUR_FRAMES_H
#define QUILVANE_SINC_FAST_FOUR_FRAMES_H

#if !defined(QUILVANE_SINC_FAST_ONE_FRAME_H) || !defined(QUILVANE_SINC_FAST_HAS_ROUTES)
#error "include sinc/fast/one_frame.h and the unit's routes (x86/routes.h or generic_routes.h) first"
#endif

namespace {

// Four frames at once (one or two channels): eight independent chains of
// additions (the two walks of each frame) instead of two, which the latency
// of the additions otherwise bounds. Each chain is summed in its own order,
// as the plain kernel sums it. Needs the four rows in the cache at the same
// time; false (nothing written) when they are not.
template <int N>
inline bool fast_quad(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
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
    // The quad row alone, where the unit has a route for it.
    if (fast_step<FastStep::FOUR_QUAD_ROW, N, bool>(f, cache, st, l, r, walked, out, left_acc, right_acc))
        return true;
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
    // Vector lanes of the unit, from the quad row or the rows.
    if (fast_step<FastStep::FOUR_ROWS, N, bool>(f, cache, l, r, row, out, left_acc, right_acc))
        return true;
    {
        FastAcc<N> al0, al1, al2, al3, ar0, ar1, ar2, ar3;
#if defined(QUILVANE_SINC_FAST_QUAD_IN_HALVES)
        // Two frames at a time, where the unit's lanes ask for it: half the
        // pointers live at once, four chains instead of eight.
        for (int t = 0; t < n; ++t) {
            al0.add(wl0[t], sl0 + t * N);
            ar0.add(wr0[t], sr0 - t * N);
            al1.add(wl1[t], sl1 + t * N);
            ar1.add(wr1[t], sr1 - t * N);
        }
        for (int t = 0; t < n; ++t) {
            al2.add(wl2[t], sl2 + t * N);
            ar2.add(wr2[t], sr2 - t * N);
            al3.add(wl3[t], sl3 + t * N);
            ar3.add(wr3[t], sr3 - t * N);
        }
#else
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
#endif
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
    SINC_COUNT_ROUTE(SINC_ROUTE_FOUR_CHAINS, 4);
    return true;
}

}  // namespace

#endif
