// The route counters of the sinc kernels: one set per thread, so that tests
// running at once (and ThreadSanitizer) see only their own.
#include "sinc/kernel_routes.h"

namespace {

thread_local long route_counts[SINC_ROUTES];

#define QUILVANE_ROUTE_NAME(id, name, ...) name,
const char *const route_names[SINC_ROUTES] = {
    QUILVANE_SINC_ROUTE_TABLE(QUILVANE_ROUTE_SKIP, QUILVANE_ROUTE_NAME, QUILVANE_ROUTE_SKIP)};
#undef QUILVANE_ROUTE_NAME

// Guards each array access by route; SINC_ROUTES itself, one past the last entry, is refused.
bool known(int route) { return route >= 0 && route < SINC_ROUTES; }

}  // namespace

const char *sinc_route_name(int route) { return known(route) ? route_names[route] : nullptr; }

// Adds frames, not calls: two calls with 4 frames each raise the count by 8.
void sinc_route_taken(int route, int frames) {
    if (known(route))
        route_counts[route] += frames;
}

long sinc_route_count(int route) { return known(route) ? route_counts[route] : 0; }

void sinc_route_counts_clear() {
    for (long &c : route_counts)
        c = 0;
}
