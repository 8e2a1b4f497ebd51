// Weights of the fast kernel: computed for a run of taps (partly in vector
// lanes where the unit's lanes compute them), and the rows and quad rows of
// the converter's cache (sinc/weight_cache.h) looked up and filled. A
// kernel that computes its weights as it goes needs only fast_weights.
#ifndef QUILVANE_SINC_FAST_WEIGHTS_H
#define QUILVANE_SINC_FAST_WEIGHTS_H

#if !defined(QUILVANE_SINC_FAST_HAS_LANES) || !defined(QUILVANE_SINC_FAST_WALKS_H)
#error "include sinc/fast/isa.h, the unit's lanes and sinc/fast/walks.h first"
#endif

namespace {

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
        int t = fast_whole_weight_lanes(c, stride, fraction, n, w);
        for (; t < n; ++t) {
            const float below = c[-t * stride];
            const float diff = c[-t * stride + 1] - below;
            w[t] = static_cast<double>(below) + fraction * static_cast<double>(diff);
        }
        return;
    }
    for (int t = fast_stepped_weight_lanes(coeffs, tap_index, fixed_step, n, w); t < n; ++t) {
        const int p = tap_index - t * fixed_step;
        const int k = p >> SHIFT_BITS;
        const double fraction = static_cast<double>(p & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT;
        const float below = coeffs[k];
        const float diff = coeffs[k + 1] - below;
        w[t] = static_cast<double>(below) + fraction * static_cast<double>(diff);
    }
}

// The row of weights of a frame in the cache: the left walk's taps from the
// outermost (before any are dropped at the start of the buffer), then the
// right walk's; *slot receives its index. A row is filled only into an
// empty slot: one that holds another offset's row is left alone, since
// offsets that do not repeat (a drift, a ramp) would only push out rows
// used again. Null when the row would not fit or its slot holds another's;
// then the caller computes the weights as it goes. Always inlined: most
// callers pass a frame of a batch (FastFrames), which would otherwise be
// copied into memory for the call, one per frame.
[[gnu::always_inline]]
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
        if (sinc_weights_row_current(cache, *slot))
            return nullptr;
        fast_weights(f.coeffs, l.tap_index + l.dropped * f.fixed_step, f.fixed_step, left_all, row);
        fast_weights(f.coeffs, r.tap_index, f.fixed_step, r.taps, row + left_all);
        sinc_weights_row_filled(cache, *slot, f.tap_offset);
    }
    return row;
}

// The quad row of four frames, filled from their rows on a miss: m taps of
// the left walks, lane by lane, then m of the right; a lane's weights past
// its walk's end are zero and never summed. Only where no tap was dropped
// (rows then start at the left walk's first tap) and the quad row fits its
// slot; null otherwise. Without rows (row null) only a quad row already
// filled is returned.
inline const double *fast_quad_row(FastFrames f, SINC_WEIGHTS *cache, const FastWalk *l, const FastWalk *r,
                                   const double *const *row, int m) {
    if (!sinc_weights_has_quads(cache) || !sinc_weights_taps_fit(cache, m, m) ||
        (l[0].dropped | l[1].dropped | l[2].dropped | l[3].dropped) != 0)
        return nullptr;
    const int qslot = sinc_weights_quad_slot(cache, f[0].tap_offset);
    if (!sinc_weights_quad_holds(cache, qslot, f[0].tap_offset, f[1].tap_offset, f[2].tap_offset,
                                 f[3].tap_offset)) {
        if (row == nullptr || !sinc_weights_quads_ready(cache))
            return nullptr;
        double *const q = sinc_weights_quad(cache, qslot);
        for (int i = 0; i < 4; ++i)
            for (int u = 0; u < m; ++u) {
                q[4 * u + i] = u < l[i].taps ? row[i][u] : 0.0;
                q[4 * (m + u) + i] = u < r[i].taps ? row[i][l[i].taps + u] : 0.0;
            }
        sinc_weights_quad_filled(cache, qslot, f[0].tap_offset, f[1].tap_offset, f[2].tap_offset,
                                 f[3].tap_offset);
        return q;
    }
    return sinc_weights_quad(cache, qslot);
}

}  // namespace

#endif
