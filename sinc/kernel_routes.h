// The routes by which the sinc kernels make frames (their table is
// sinc/kernel_route_table.h), and their counters. A build of the kernel
// units with QUILVANE_ROUTE_COUNTERS defined (the test program's copy)
// counts, per thread, the frames each route makes, so that a test can tell
// which route it exercised; every other build compiles the counting away.
#ifndef QUILVANE_SINC_KERNEL_ROUTES_H
#define QUILVANE_SINC_KERNEL_ROUTES_H

#include "sinc/kernel_route_table.h"

// A route's id: SINC_ROUTE_ and its row's id, in the table's order.
#define QUILVANE_ROUTE_ID(id, ...) SINC_ROUTE_##id,
enum SincRoute {
    QUILVANE_SINC_ROUTE_TABLE(QUILVANE_ROUTE_SKIP, QUILVANE_ROUTE_ID, QUILVANE_ROUTE_SKIP) SINC_ROUTES
};
#undef QUILVANE_ROUTE_ID

// A short name of a route ("four chains"), null when unknown.
const char *sinc_route_name(int route);

// Adds `frames` to the calling thread's count of a route.
void sinc_route_taken(int route, int frames);

// The calling thread's count of a route since its last
// sinc_route_counts_clear, which sets all of them to 0.
long sinc_route_count(int route);
void sinc_route_counts_clear();

// Whether this build's kernels count their routes (defined beside them).
bool sinc_routes_counted();

#if defined(QUILVANE_ROUTE_COUNTERS)
#define SINC_COUNT_ROUTE(route, frames) sinc_route_taken((route), (frames))
#else
#define SINC_COUNT_ROUTE(route, frames) static_cast<void>(0)
#endif

#endif
