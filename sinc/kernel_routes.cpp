// The route counters of the sinc kernels: one set per thread, so that tests
// running at once (and ThreadSanitizer) see only their own.
#include "sinc/kernel_routes.h"

namespace {

thread_local long route_counts[SINC_ROUTES];

const char *const route_names[SINC_ROUTES] = {
    "plain",
    "one frame, row",
    "one frame, computed",
    "four chains",
    "four mono, quad row",
    "four mono, rows",
    "four stereo, quad row",
    "mono hit, stepped",
    "mono hit, doubles",
    "mono hit, floats",
    "stereo hit, pairs",
    "stereo hit, windows",
    "mono eight, narrow",
    "mono eight, wide",
    "arm two, rows",
    "arm two, same entries",
    "arm two, whole stride",
    "arm two, fractional stride",
    "arm two, fractional stride in runs",
    "arm two, two fractional strides in runs",
    "period lanes",
    "period lanes, wide",
    "computed four, mono",
    "computed four, stereo",
    "computed eight, mono",
    "shared entries four, mono",
    "shared entries four, stereo",
    "shared entries eight, mono",
    "two frames, row",
    "two frames, computed",
    "short step eight, mono",
};

bool known(int route) { return route >= 0 && route < SINC_ROUTES; }

}  // namespace

const char *sinc_route_name(int route) { return known(route) ? route_names[route] : nullptr; }

void sinc_route_taken(int route, int frames) {
    if (known(route))
        route_counts[route] += frames;
}

long sinc_route_count(int route) { return known(route) ? route_counts[route] : 0; }

void sinc_route_counts_clear() {
    for (long &c : route_counts)
        c = 0;
}
