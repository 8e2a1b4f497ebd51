// Eight mono frames at once (AVX-512) where their two quad rows are not
// both filled, summed as eight frames of filled quad rows are
// (fast_octo_lane_sums): at a stride short of whole entries, with each
// lane's entries picked in the sum loop (x86/picked_entries.h); where
// the eight walks of each side share their
// entries (a drift), with the weights computed in the sum loop itself, a
// tap's eight from one entry and one difference; else each four's quad row
// from the cache where it is filled, or computed (x86/computed_quad.h: into
// the cache's empty slot or the scratch).
#ifndef QUILVANE_SINC_FAST_X86_AVX512_COMPUTED_EIGHT_H
#define QUILVANE_SINC_FAST_X86_AVX512_COMPUTED_EIGHT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512) || \
    !defined(QUILVANE_SINC_FAST_X86_COMPUTED_QUAD_H) || !defined(QUILVANE_SINC_FAST_X86_AVX512_MONO_EIGHT_H) || \
    !defined(QUILVANE_SINC_FAST_X86_AVX512_SHARED_STEREO_H) || !defined(QUILVANE_SINC_FAST_X86_AVX512_SHORT_STEP_EIGHT_H)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// The walks of one side of eight frames, the first four's and the others'.
inline bool fast_eight_walks_share(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps *a,
                                   const FastWalkTaps *b) {
    const FastWalkTaps w[8] = {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
    return fast_walks_share(cache, coeffs, w, 8);
}

// Eight frames whose left walks share their entries and whose right walks
// do (c: the walks of each four): the entries and differences of each side
// in double once, into the scratch.
inline int fast_shared_octo(FastFrames f, const SINC_WEIGHTS *cache, const FastComputedWalks *c, float *out,
                            double *left_acc, double *right_acc) {
    const int m = c[0].m > c[1].m ? c[0].m : c[1].m;
    const int m4 = (m + 3) & ~3;
    double *const tmp = sinc_weights_scratch(cache, 2);
    fast_shared_entries(cache, c[0].left[0], m, tmp, tmp + m4);
    fast_shared_entries(cache, c[0].right[0], m, tmp + 2 * m4, tmp + 3 * m4);
    const __m512d lf = _mm512_insertf64x4(_mm512_castpd256_pd512(fast_walk_fractions(c[0].left)),
                                          fast_walk_fractions(c[1].left), 1);
    const __m512d rf = _mm512_insertf64x4(_mm512_castpd256_pd512(fast_walk_fractions(c[0].right)),
                                          fast_walk_fractions(c[1].right), 1);
    const FastSharedWeights<FastZmm> w{tmp, tmp + m4, tmp + 2 * m4, tmp + 3 * m4, lf, rf};
    // Every tap of the arrays is there: no quad row bounds the reads.
    return fast_octo_lane_sums(f, c[0].w, c[1].w, 2 * m, [&w](int, int) { return w; }, out, left_acc, right_acc);
}

// Where the weights of four mono frames (c: their walks) come from: their
// filled quad row (the cache's, *computed false), else the cache's empty
// slot or scratch unit `unit`, to be computed (the second four's never lays
// the cache out anew, which would move the first four's).
inline double *fast_octo_quad(FastFrames f, SINC_WEIGHTS *cache, FastStride &st, int unit,
                              const FastComputedWalks &c, FastQuadWalks &w, int &lane_len, bool &computed) {
    computed = !fast_quad_walks<1>(f, cache, st, w);
    if (!computed) {
        lane_len = sinc_weights_quad_lane(cache);
        return sinc_weights_quad(cache, w.qslot);
    }
    w = c.w;
    return fast_computed_home(f, cache, c, unit == 0, sinc_weights_scratch(cache, unit), &lane_len);
}

// Eight mono frames of which at least one four's quad row is not filled.
// False (nothing written, though quad rows may have been filled) where the
// eight lie too far apart, the walks are too long for the scratch, or the
// lane sums decline; the fours then go on their own.
inline bool fast_computed_octo(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                               double *right_acc, FastStride &st) {
    // A cheap test first: the walks of eight frames of one stride start
    // where their positions do, give or take a stride (the lane sums check
    // it exactly).
    if (f[7].buf_pos - f[0].buf_pos > kFastOctoWideReach + 1)
        return false;
    FastComputedWalks c[2];
    fast_computed_walks<1>(f, st, c[0]);
    fast_computed_walks<1>(f + 4, st, c[1]);
    if (!fast_computed_fits(cache, c[0].m > c[1].m ? c[0].m : c[1].m))
        return false;
    // A stride short of whole entries: the walks' entries picked per lane,
    // before any quad row is claimed (none would be read again).
    const int short_route = fast_short_step_octo(f, cache, c, out, left_acc, right_acc);
    if (short_route >= 0) {
        SINC_COUNT_ROUTE(SINC_ROUTE_SHORT_STEP_EIGHT_MONO, 8);
        return true;
    }
    FastQuadWalks a, b;
    int la = 0, lb = 0;
    bool ca = false, cb = false;
    double *const qa = fast_octo_quad(f, cache, st, 0, c[0], a, la, ca);
    double *const qb = fast_octo_quad(f + 4, cache, st, 1, c[1], b, lb, cb);
    // Weights that no slot keeps, of walks that share their entries (a
    // drift), are computed as they are summed.
    const bool kept = qa != sinc_weights_scratch(cache, 0) || qb != sinc_weights_scratch(cache, 1);
    if (!kept && fast_eight_walks_share(cache, f[0].coeffs, c[0].left, c[1].left) &&
        fast_eight_walks_share(cache, f[0].coeffs, c[0].right, c[1].right) &&
        fast_shared_octo(f, cache, c, out, left_acc, right_acc) >= 0) {
        SINC_COUNT_ROUTE(SINC_ROUTE_SHARED_EIGHT_MONO, 8);
        return true;
    }
    int route = -1;
    {
        if (ca)
            fast_computed_weights(f, cache, c[0], qa);
        if (cb)
            fast_computed_weights(f + 4, cache, c[1], qb);
        route = fast_octo_lane_sums(f, a, b, la < lb ? la : lb, fast_octo_quads(qa, qb), out, left_acc, right_acc);
    }
    if (route < 0)
        return false;
    SINC_COUNT_ROUTE(SINC_ROUTE_COMPUTED_EIGHT_MONO, 8);
    return true;
}

}  // namespace

#endif
