// Eight mono frames at once (AVX-512) where their two quad rows are not
// both filled: each four's quad row from the cache where it is filled, else
// computed (x86/computed_quad.h: into the cache's empty slot or the
// scratch), then summed as eight frames of filled quad rows are
// (fast_octo_lane_sums).
#ifndef QUILVANE_SINC_FAST_X86_AVX512_COMPUTED_EIGHT_H
#define QUILVANE_SINC_FAST_X86_AVX512_COMPUTED_EIGHT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512) || \
    !defined(QUILVANE_SINC_FAST_X86_COMPUTED_QUAD_H) || !defined(QUILVANE_SINC_FAST_X86_AVX512_MONO_EIGHT_H)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// The quad row of four mono frames: the cache's, filled, or computed into
// the cache's empty slot or scratch unit `unit` (the second four's never
// lays the cache out anew, which would move the first four's). Null where
// the walks are too long for the scratch.
inline const double *fast_octo_quad(const SINC_FRAME *f, SINC_WEIGHTS *cache, FastStride &st, int unit,
                                    FastQuadWalks &w, int &lane_len) {
    if (fast_quad_walks<1>(f, cache, st, w)) {
        lane_len = sinc_weights_quad_lane(cache);
        return sinc_weights_quad(cache, w.qslot);
    }
    FastComputedWalks c;
    fast_computed_walks<1>(f, st, c);
    if (!fast_computed_fits(cache, c.m))
        return nullptr;
    double *const q = fast_computed_home(f, cache, c, unit == 0, sinc_weights_scratch(cache, unit), &lane_len);
    fast_computed_weights(f, cache, c, q);
    w = c.w;
    return q;
}

// Eight mono frames of which at least one four's quad row is not filled.
// False (nothing written, though quad rows may have been filled) where the
// eight lie too far apart, the walks are too long for the scratch, or the
// lane sums decline; the fours then go on their own.
inline bool fast_computed_octo(const SINC_FRAME *f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                               double *right_acc, FastStride &st) {
    // A cheap test first: the walks of eight frames of one stride start
    // where their positions do, give or take a stride (the lane sums check
    // it exactly).
    if (f[7].buf_pos - f[0].buf_pos > kFastOctoWideReach + 1)
        return false;
    FastQuadWalks a, b;
    int la = 0, lb = 0;
    const double *const qa = fast_octo_quad(f, cache, st, 0, a, la);
    if (qa == nullptr)
        return false;
    const double *const qb = fast_octo_quad(f + 4, cache, st, 1, b, lb);
    if (qb == nullptr)
        return false;
    if (fast_octo_lane_sums(f, a, b, qa, qb, la < lb ? la : lb, out, left_acc, right_acc) < 0)
        return false;
    SINC_COUNT_ROUTE(SINC_ROUTE_COMPUTED_EIGHT_MONO, 8);
    return true;
}

}  // namespace

#endif
