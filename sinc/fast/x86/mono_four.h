// Four mono frames at once (AVX2), one frame per lane, their samples from
// windows of 8 floats and their weights from the quad row.
#ifndef QUILVANE_SINC_FAST_X86_MONO_FOUR_H
#define QUILVANE_SINC_FAST_X86_MONO_FOUR_H

#if !defined(QUILVANE_SINC_FAST_X86_LANE_SUMS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The taps of four mono frames' walks, a lane each, worked out only where
// the sums need them.
struct FastMonoWalkTaps {
    const FastWalk *l, *r;
    FastYmm::L left() const { return FastYmm::longs_of([this](int i) { return l[i].taps; }); }
    FastYmm::L right() const { return FastYmm::longs_of([this](int i) { return r[i].taps; }); }
};

// Both walks of four mono frames, one frame per lane, to the end: the four
// frames' samples of a tap lie within 8 floats of each other when the frames
// are close, so one load and one permutation fetch them all. Each lane's sums
// are its frame's, in its frame's order: once a lane's walk has run out of
// taps, its sum is kept as it stands (a blend, no arithmetic), so the walks
// of different lengths finish in the same loop, and the four frames are
// scaled and rounded to float in one vector (fast_lane_walk_sums). The last
// frame's sums go to left_acc and right_acc. False when the frames are too
// far apart or a read would leave what the walks themselves read (nothing
// written).
inline bool fast_quad_mono_windows(FastFrames f, SINC_WEIGHTS *cache, const FastWalk *l,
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
        if (!fast_mono_lane_in_window(lo[i], ro[i]))
            return false;
        // The lanes read up to m weights of each walk from the row.
        if (!sinc_weights_taps_fit(cache, l[i].dropped + l[i].taps, m))
            return false;
    }
    if (!fast_mono_windows_within(high - low, m))
        return false;
    const __m256i left_lanes = _mm256_setr_epi32(static_cast<int>(lo[0]), static_cast<int>(lo[1]),
                                                 static_cast<int>(lo[2]), static_cast<int>(lo[3]), 0, 0, 0, 0);
    const __m256i right_lanes =
        _mm256_setr_epi32(static_cast<int>(7 - ro[0]), static_cast<int>(7 - ro[1]), static_cast<int>(7 - ro[2]),
                          static_cast<int>(7 - ro[3]), 0, 0, 0, 0);
    const double *quad = fast_quad_row(f, cache, l, r, row, m);
    if (quad == nullptr)
        return false;
    // Left: lane i takes the sample at sl_i + t; right: at sr_i - t.
    const FastWindowFloats<FastYmm> fetch{low, high - 7, left_lanes, right_lanes};
    const int n = fast_min(nl, nr);
    const FastMonoWalkTaps taps{l, r};
    fast_lane_walk_sums<FastYmm>(fetch, FastMonoQuadWeights{quad, quad + 4 * m}, n, m, taps, f, out, left_acc,
                                 right_acc);
    SINC_COUNT_ROUTE(SINC_ROUTE_FOUR_MONO_QUAD_ROW, 4);
    return true;
}

}  // namespace

#endif
