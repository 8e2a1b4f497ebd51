// The routes header of a unit that has no routes of its own instruction set
// (the portable unit on x86-64 without AVX2): no FastEntry of its own, so
// the batch's steps try the generic entries alone. sinc/fast/x86/routes.h
// is the x86 units' routes header, and a unit includes one of the two; a
// routes header that needs only some of the defaults here
// (sinc/fast/arm/routes.h) defines its own first, each announced by its
// QUILVANE_SINC_FAST_ROUTE_ macro, and includes this one for the rest.
#ifndef QUILVANE_SINC_FAST_GENERIC_ROUTES_H
#define QUILVANE_SINC_FAST_GENERIC_ROUTES_H
#define QUILVANE_SINC_FAST_HAS_ROUTES 1

#if !defined(QUILVANE_SINC_FAST_WALKS_H)
#error "include sinc/fast/isa.h and sinc/fast/walks.h first"
#endif

#include "sinc/fast/route_steps.h"

namespace {

// What the routes keep for a whole batch: nothing.
struct FastNoScratch {};
#if !defined(QUILVANE_SINC_FAST_ROUTE_SCRATCH)
template <int N>
using FastBatchScratch = FastNoScratch;
#endif

#if !defined(QUILVANE_SINC_FAST_ROUTE_WALK_WEIGHTS)
// A walk's weights computed in the unit's own way (taps weights into w,
// which has room for them rounded up to 8); false where it has none.
inline bool fast_route_walk_weights(const SINC_WEIGHTS *, const float *, int, int, int, double *) { return false; }
#endif

}  // namespace

#endif
