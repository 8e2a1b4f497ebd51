// Two frames of one or two channels at once on 32-bit Arm (VFP, no NEON):
// their samples from the batch's window in double, their weights from
// their rows where the cache holds both (filled when an offset comes back),
// else computed as they are summed, once for both frames where they read
// the same table entries. Four walks' sums are in flight (eight in stereo).
#ifndef QUILVANE_SINC_FAST_ARM_TWO_FRAMES_H
#define QUILVANE_SINC_FAST_ARM_TWO_FRAMES_H

#if !defined(QUILVANE_SINC_FAST_ARM_SEGMENTS_H) || !defined(QUILVANE_SINC_FAST_WEIGHTS_H)
#error "include sinc/fast/weights.h and sinc/fast/arm/segments.h first"
#endif

namespace {

// The row of a frame in the cache, filled when the frame's offset comes
// back (sinc_weights_row_recurs) to an empty slot; null when there is none
// to read. A row is never replaced: where offsets take turns in a slot (a
// ratio whose offsets cycle through more slots than the cache has, as
// 1.001's 1001) each would push out the other's row before it is read
// again. The cache is laid out for the frame's stride already.
inline const double *fast_arm_row(SINC_WEIGHTS *cache, const SINC_FRAME &f, const FastWalk &l, const FastWalk &r,
                                  int *slot) {
    if (!sinc_weights_taps_fit(cache, 0, l.taps + r.taps))
        return nullptr;
    *slot = sinc_weights_row_slot(cache, f.tap_offset);
    double *row = sinc_weights_row(cache, *slot);
    if (sinc_weights_row_holds(cache, *slot, f.tap_offset))
        return row;
    if (sinc_weights_row_current(cache, *slot) || !sinc_weights_row_recurs(cache, *slot, f.tap_offset))
        return nullptr;
    fast_weights(f.coeffs, l.tap_index, f.fixed_step, l.taps, row);
    fast_weights(f.coeffs, r.tap_index, f.fixed_step, r.taps, row + l.taps);
    sinc_weights_row_filled(cache, *slot, f.tap_offset);
    return row;
}

// Two consecutive frames of a batch (N = 1 or 2); false (nothing written)
// where a walk drops taps at the start of the buffer, the walks' tap counts
// lie more than two apart (which frames of one stride that drop none never
// do) or their samples do not fit the window: the generic routes take
// those. Frames of two strides (a ramp below ratio 1) are computed, each at
// its own stride, and leave the cache, which holds rows of one stride, as
// it is. Below 1, strides whose fraction seldom wraps go in runs between
// the wraps (segments.h), the others tap by tap.
template <int N>
inline bool fast_arm_pair(const SINC_ENTRY *entries, const SINC_BATCH *batch, SINC_WEIGHTS *cache, float *out,
                          double *left_acc, double *right_acc, FastStride &st, FastArmWindow &window) {
    static_assert(N == 1 || N == 2, "one or two channels");
    const FastFrames f(entries, batch);
    const bool one_stride = f[1].fixed_step == f[0].fixed_step;
    st.set(f[0]);
    const FastWalk l0 = fast_left_walk(f[0], N, st), r0 = fast_right_walk(f[0], N, st);
    st.set(f[1]);
    const FastWalk l1 = fast_left_walk(f[1], N, st), r1 = fast_right_walk(f[1], N, st);
    if ((l0.dropped | l1.dropped) != 0)
        return false;
    const int fewest = fast_min(fast_min(l0.taps, r0.taps), fast_min(l1.taps, r1.taps));
    const int most = fast_max(fast_max(l0.taps, r0.taps), fast_max(l1.taps, r1.taps));
    if (!fast_arm_taps_close(fewest, most))
        return false;
    const float *const buffer = f[0].buffer;
    const int lo = static_cast<int>((l0.sample < l1.sample ? l0.sample : l1.sample) - buffer);
    const int hi = static_cast<int>((r0.sample > r1.sample ? r0.sample : r1.sample) - buffer) + N - 1;
    const double *const x = window.cover(buffer, lo, hi);
    if (x == nullptr)
        return false;
    const double *const base = x - lo;
    const FastArmWalks a{base + (l0.sample - buffer), base + (r0.sample - buffer), l0.taps, r0.taps};
    const FastArmWalks b{base + (l1.sample - buffer), base + (r1.sample - buffer), l1.taps, r1.taps};

    const double *row0 = nullptr, *row1 = nullptr;
    if (cache && one_stride) {
        sinc_weights_use_stride(cache, f[0].fixed_step, f[0].tap_limit);
        if (sinc_weights_has_rows(cache)) {
            int slot0 = 0, slot1 = 0;
            row0 = fast_arm_row(cache, f[0], l0, r0, &slot0);
            row1 = fast_arm_row(cache, f[1], l1, r1, &slot1);
        }
    }

    // Where one frame has a row and the other not (as an offset comes back
    // for the first time), both are computed: four sums in one loop.
    FastArmSums<N> sa, sb;
    const FastArmEntry *table = nullptr;
    if (row0 && row1) {
        SINC_COUNT_ROUTE(SINC_ROUTE_ARM_TWO_ROWS, 2);
        fast_arm_rows_two<N>(row0, a, row1, b, sa, sb);
    } else if ((table = fast_arm_entries(cache, f[0].coeffs)) == nullptr) {
        // No shared copy of the table (no cache): the generic routes.
        return false;
    } else if (one_stride && (f[0].fixed_step & SINC_FIXED_FRACTION) == 0) {
        const int entries = f[0].fixed_step >> SHIFT_BITS;
        if (fast_arm_same_entries(l0, r0, l1, r1)) {
            SINC_COUNT_ROUTE(SINC_ROUTE_ARM_TWO_SHARED, 2);
            fast_arm_shared_two<N>(table, entries, l0, r0, l1, r1, a, b, sa, sb);
        } else {
            SINC_COUNT_ROUTE(SINC_ROUTE_ARM_TWO_WHOLE, 2);
            if constexpr (N == 2)
                fast_arm_whole_two_called<N>(table, entries, l0, r0, l1, r1, a, b, sa, sb);
            else
                fast_arm_whole_two<N>(table, entries, l0, r0, l1, r1, a, b, sa, sb);
        }
    } else if (one_stride && fast_arm_segments_pay(f[0].fixed_step)) {
        SINC_COUNT_ROUTE(SINC_ROUTE_ARM_TWO_SEGMENTS, 2);
        fast_arm_segmented_two<N>(table, f[0].fixed_step, l0, r0, l1, r1, a, b, sa, sb);
    } else if (fast_arm_segments_pay(f[0].fixed_step) && fast_arm_segments_pay(f[1].fixed_step)) {
        SINC_COUNT_ROUTE(SINC_ROUTE_ARM_TWO_SEGMENTS_APART, 2);
        fast_arm_segmented_apart<N>(table, f, l0, r0, l1, r1, a, b, sa, sb);
    } else {
        SINC_COUNT_ROUTE(SINC_ROUTE_ARM_TWO_FRACTIONAL, 2);
        fast_arm_stepped_two<N>(table, f, l0, r0, l1, r1, a, b, sa, sb);
    }
    for (int c = 0; c < N; ++c) {
        out[c] = static_cast<float>(f[0].out_scale * (sa.l[c] + sa.r[c]));
        out[N + c] = static_cast<float>(f[1].out_scale * (sb.l[c] + sb.r[c]));
        left_acc[c] = sb.l[c];
        right_acc[c] = sb.r[c];
    }
    return true;
}

// Four consecutive frames of a batch as two pairs; false (nothing written)
// where fast_arm_pair refuses the first pair. Where it refuses the second,
// those two frames go the one-frame route.
template <int N>
inline bool fast_arm_four(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                          double *right_acc, FastStride &st, FastArmWindow &window) {
    if (!fast_arm_pair<N>(f.entries(), f.batch(), cache, out, left_acc, right_acc, st, window))
        return false;
    if (!fast_arm_pair<N>(f.entries() + 2, f.batch(), cache, out + 2 * N, left_acc, right_acc, st, window)) {
        fast_kernel<N>(f + 2, N, left_acc, right_acc, out + 2 * N, cache, st);
        fast_kernel<N>(f + 3, N, left_acc, right_acc, out + 3 * N, cache, st);
    }
    return true;
}

}  // namespace

#endif
