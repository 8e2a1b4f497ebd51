// Four frames of one or two channels whose quad row is not in the cache
// (x86): their weights computed straight into the quad-row layout
// (x86/computed_weights.h, at the unit's width), then summed as a filled
// quad row is (fast_quad_lane_sums). The quad row goes into the cache's
// slot for the frames when that slot is empty, so that frames at the same
// offsets later find it (a constant ratio: its offsets cycle through a few
// values); a slot holding another quad is left alone and the weights go to
// the cache's scratch, used once (a drift or a ramp: offsets that do not
// repeat, which would only push out quads that may be used again). No
// weight row is filled either way.
#ifndef QUILVANE_SINC_FAST_X86_COMPUTED_QUAD_H
#define QUILVANE_SINC_FAST_X86_COMPUTED_QUAD_H

#if !defined(QUILVANE_SINC_FAST_X86_SHARED_LANES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// Where the four frames' computed quad row goes: the cache's slot for them
// when it is empty in the current layout (the slot is then keyed), else
// `scratch`. A quad row of the cache holds the walks of its offsets as they
// are away from the start of the buffer, at the cache's stride, and fits
// its slot; frames that drop taps or differ in stride use the scratch. The
// cache is laid out anew for the frames' stride only where lay_out is set
// (not while another quad row of the cache is in use).
inline double *fast_computed_home(FastFrames f, SINC_WEIGHTS *cache, const FastComputedWalks &c,
                                  bool lay_out, double *scratch, int *lane_len) {
    *lane_len = sinc_weights_scratch_lane(cache);
    if (c.dropped || !c.one_stride || (!lay_out && f[0].fixed_step != sinc_weights_stride(cache)))
        return scratch;
    sinc_weights_use_stride(cache, f[0].fixed_step, f[0].tap_limit);
    if (!sinc_weights_has_quads(cache))
        return scratch;
    const int qslot = sinc_weights_quad_slot(cache, f[0].tap_offset);
    if (!sinc_weights_taps_fit(cache, c.m, c.m) || sinc_weights_quad_current(cache, qslot) ||
        !sinc_weights_quads_ready(cache))
        return scratch;
    sinc_weights_quad_filled(cache, qslot, f[0].tap_offset, f[1].tap_offset, f[2].tap_offset, f[3].tap_offset);
    *lane_len = sinc_weights_quad_lane(cache);
    return sinc_weights_quad(cache, qslot);
}

// The weights of four frames' walks (c) into the quad-row layout at q: m
// taps of the left walks lane by lane, then m of the right.
inline void fast_computed_weights(FastFrames f, const SINC_WEIGHTS *cache, const FastComputedWalks &c,
                                  double *q) {
    double *const tmp = sinc_weights_scratch(cache, 2);
    fast_quad_weights(cache, f[0].coeffs, c.left, c.m, tmp, q);
    fast_quad_weights(cache, f[0].coeffs, c.right, c.m, tmp, q + 4 * c.m);
}

// Whether the cache can hold the computed weights of walks of up to m taps
// (its workspace allocated on the first need).
inline bool fast_computed_fits(SINC_WEIGHTS *cache, int m) {
    return sinc_weights_workspace_ready(cache) && sinc_weights_has_scratch(cache) &&
           sinc_weights_scratch_fits(cache, m);
}

// Four frames of one or two channels whose quad row is not filled (the
// hits have declined them), from computed weights. False (nothing written, though a quad row may have
// been filled) where the lane sums decline, or the walks are too long for
// the scratch, or mono frames lie too far apart for one window.
template <int N>
inline bool fast_computed_quad(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                               double *right_acc, FastStride &st, FastMonoWindow *window) {
    if (N == 1 && !fast_mono_frames_close(f))
        return false;
    FastComputedWalks c;
    fast_computed_walks<N>(f, st, c);
    if (!fast_computed_fits(cache, c.m))
        return false;
    [[maybe_unused]] constexpr int route = N == 1 ? SINC_ROUTE_COMPUTED_FOUR_MONO : SINC_ROUTE_COMPUTED_FOUR_STEREO;
    int lane_len = 0;
    double *const scratch = sinc_weights_scratch(cache, 0);
    double *const q = fast_computed_home(f, cache, c, true, scratch, &lane_len);
    // Weights that no slot keeps, of walks that share their entries (a
    // drift), are computed as they are summed, where the unit has lanes
    // for it.
    if (q == scratch && fast_walks_share(cache, f[0].coeffs, c.left) &&
        fast_walks_share(cache, f[0].coeffs, c.right) &&
        fast_shared_lanes<N>(f, cache, c, out, left_acc, right_acc, window) >= 0) {
        SINC_COUNT_ROUTE(N == 1 ? SINC_ROUTE_SHARED_FOUR_MONO : SINC_ROUTE_SHARED_FOUR_STEREO, 4);
        return true;
    }
    fast_computed_weights(f, cache, c, q);
    if (fast_quad_lane_sums<N>(f, c.w, q, lane_len, out, left_acc, right_acc, window) < 0)
        return false;
    SINC_COUNT_ROUTE(route, 4);
    return true;
}

}  // namespace

#endif
