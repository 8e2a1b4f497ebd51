// The route hooks of a unit that has no routes of its own instruction set
// (the portable unit on x86-64 without AVX2): none is taken, and the batch
// goes the generic routes of sinc/fast/batch.h. sinc/fast/x86/routes.h
// fills the same hooks, and a unit includes one of the two; a routes header
// that fills only some of them (sinc/fast/arm/routes.h) defines them first,
// each announced by its QUILVANE_SINC_FAST_ROUTE_ macro, and includes this
// one for the rest.
#ifndef QUILVANE_SINC_FAST_GENERIC_ROUTES_H
#define QUILVANE_SINC_FAST_GENERIC_ROUTES_H
#define QUILVANE_SINC_FAST_HAS_ROUTES 1

#if !defined(QUILVANE_SINC_FAST_WALKS_H)
#error "include sinc/fast/isa.h and sinc/fast/walks.h first"
#endif

namespace {

// What the routes keep for a whole batch: nothing.
struct FastNoScratch {};
#if !defined(QUILVANE_SINC_FAST_ROUTE_SCRATCH)
template <int N>
using FastBatchScratch = FastNoScratch;
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_RUN)
// A long batch of one constant-ratio run, before anything else (fast_batch):
// the frames it made, from the first; fast_batch makes the rest.
template <int N>
inline int fast_route_run(FastFrames, int, SINC_WEIGHTS *, float *, double *, double *, FastStride &) {
    return 0;
}
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_EIGHT)
// Eight frames at once (fast_batch).
template <int N>
inline bool fast_route_eight(FastFrames, SINC_WEIGHTS *, float *, double *, double *, FastStride &) {
    return false;
}
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_FILLED_QUAD)
// Four frames whose quad row is filled, before anything else (fast_batch).
template <int N>
inline bool fast_route_filled_quad(FastFrames, SINC_WEIGHTS *, float *, double *, double *, FastStride &,
                                   FastBatchScratch<N> &) {
    return false;
}
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_COMPUTED_EIGHT)
// Eight frames whose weights are computed, not looked up (fast_batch).
template <int N>
inline bool fast_route_computed_eight(FastFrames, SINC_WEIGHTS *, float *, double *, double *, FastStride &) {
    return false;
}
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_COMPUTED_QUAD)
// Four frames whose weights are computed, not looked up (fast_batch).
template <int N>
inline bool fast_route_computed_quad(FastFrames, SINC_WEIGHTS *, float *, double *, double *, FastStride &,
                                     FastBatchScratch<N> &) {
    return false;
}
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_QUAD_ROW_FIRST)
// Four frames of one stride from the quad row alone, before their rows are
// looked up; sets walked when it has set up l and r (fast_quad).
template <int N>
inline bool fast_route_quad_row_first(FastFrames, SINC_WEIGHTS *, FastStride &, FastWalk *, FastWalk *,
                                      bool &, float *, double *, double *) {
    return false;
}
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_QUAD_LANES)
// Four frames in vector lanes, from the quad row or their rows (fast_quad).
template <int N>
inline bool fast_route_quad_lanes(FastFrames, SINC_WEIGHTS *, const FastWalk *, const FastWalk *,
                                  const double *const *, float *, double *, double *) {
    return false;
}
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_WALK_WEIGHTS)
// A walk's weights computed in the unit's own way (taps weights into w,
// which has room for them rounded up to 8); false where it has none.
inline bool fast_route_walk_weights(const SINC_WEIGHTS *, const float *, int, int, int, double *) { return false; }
#endif

}  // namespace

#endif
