// The route hooks of a unit that has no routes of its own instruction set
// (the portable unit, where it lacks AVX2): none is taken, and the batch
// goes the generic routes of sinc/fast/batch.h. sinc/fast/x86/routes.h
// fills the same hooks; a unit includes one of the two.
#ifndef QUILVANE_SINC_FAST_GENERIC_ROUTES_H
#define QUILVANE_SINC_FAST_GENERIC_ROUTES_H
#define QUILVANE_SINC_FAST_HAS_ROUTES 1

#if !defined(QUILVANE_SINC_FAST_WALKS_H)
#error "include sinc/fast/isa.h and sinc/fast/walks.h first"
#endif

namespace {

// What the routes keep for a whole batch: nothing.
struct FastNoScratch {};
template <int N>
using FastBatchScratch = FastNoScratch;

// Eight frames at once (fast_batch).
template <int N>
inline bool fast_route_eight(const SINC_FRAME *, SINC_WEIGHTS *, float *, double *, double *, FastStride &) {
    return false;
}

// Four frames whose quad row is filled, before anything else (fast_batch).
template <int N>
inline bool fast_route_filled_quad(const SINC_FRAME *, SINC_WEIGHTS *, float *, double *, double *, FastStride &,
                                   FastBatchScratch<N> &) {
    return false;
}

// Eight frames whose weights are computed, not looked up (fast_batch).
template <int N>
inline bool fast_route_computed_eight(const SINC_FRAME *, SINC_WEIGHTS *, float *, double *, double *, FastStride &) {
    return false;
}

// Four frames whose weights are computed, not looked up (fast_batch).
template <int N>
inline bool fast_route_computed_quad(const SINC_FRAME *, SINC_WEIGHTS *, float *, double *, double *, FastStride &,
                                     FastBatchScratch<N> &) {
    return false;
}

// Four frames of one stride from the quad row alone, before their rows are
// looked up; sets walked when it has set up l and r (fast_quad).
template <int N>
inline bool fast_route_quad_row_first(const SINC_FRAME *, SINC_WEIGHTS *, FastStride &, FastWalk *, FastWalk *,
                                      bool &, float *, double *, double *) {
    return false;
}

// Four frames in vector lanes, from the quad row or their rows (fast_quad).
template <int N>
inline bool fast_route_quad_lanes(const SINC_FRAME *, SINC_WEIGHTS *, const FastWalk *, const FastWalk *,
                                  const double *const *, float *, double *, double *) {
    return false;
}

// A walk's weights computed in the unit's own way (taps weights into w,
// which has room for them rounded up to 8); false where it has none.
inline bool fast_route_walk_weights(const SINC_WEIGHTS *, const float *, int, int, int, double *) { return false; }

}  // namespace

#endif
