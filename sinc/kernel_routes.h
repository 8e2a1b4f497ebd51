// The routes by which the sinc kernels make frames (the table is in
// sinc/fast/batch.h), and their counters. A build of the kernel units with
// QUILVANE_ROUTE_COUNTERS defined (the test program's copy) counts, per
// thread, the frames each route makes, so that a test can tell which route
// it exercised; every other build compiles the counting away.
#ifndef QUILVANE_SINC_KERNEL_ROUTES_H
#define QUILVANE_SINC_KERNEL_ROUTES_H

enum SincRoute {
    SINC_ROUTE_PLAIN,                  // the plain kernel
    SINC_ROUTE_ONE_FRAME_ROW,          // fast_kernel, weights from the frame's row
    SINC_ROUTE_ONE_FRAME_COMPUTED,     // fast_kernel, weights computed as it goes
    SINC_ROUTE_FOUR_CHAINS,            // fast_quad: four frames from their rows in eight chains
    SINC_ROUTE_FOUR_MONO_QUAD_ROW,     // fast_quad_mono_windows, weights from the quad row
    SINC_ROUTE_FOUR_MONO_ROWS,         // fast_quad_mono_windows, weights from the rows
    SINC_ROUTE_FOUR_STEREO_QUAD_ROW,   // fast_quad_stereo, weights from the quad row
    SINC_ROUTE_MONO_HIT_STEPPED,       // fast_quad_hit, mono walks a sample apart
    SINC_ROUTE_MONO_HIT_DOUBLES,       // fast_quad_hit, mono lanes within 4 samples
    SINC_ROUTE_MONO_HIT_FLOATS,        // fast_quad_hit, mono lanes within a window of 8 floats
    SINC_ROUTE_STEREO_HIT_PAIRS,       // fast_stereo_hit, 8-byte loads
    SINC_ROUTE_STEREO_HIT_WINDOWS,     // fast_stereo_hit, windows of 16 or 32 floats (AVX-512)
    SINC_ROUTE_MONO_EIGHT_NARROW,      // fast_mono_octo, windows of 16 floats (AVX-512)
    SINC_ROUTE_MONO_EIGHT_WIDE,        // fast_mono_octo, windows of 32 floats (AVX-512)
    SINC_ROUTE_ARM_TWO_ROWS,           // fast_arm_pair, two frames from their rows (32-bit Arm)
    SINC_ROUTE_ARM_TWO_SHARED,         // fast_arm_pair, computed, two frames that read the same entries
    SINC_ROUTE_ARM_TWO_WHOLE,          // fast_arm_pair, computed, a stride of whole entries
    SINC_ROUTE_ARM_TWO_FRACTIONAL,     // fast_arm_pair, computed, a stride of a fraction of an entry
    SINC_ROUTE_ARM_TWO_SEGMENTS,       // fast_arm_pair, computed, a fractional stride in runs between wraps
    SINC_ROUTE_ARM_TWO_SEGMENTS_APART, // fast_arm_pair, computed, two fractional strides in runs, each its own
    SINC_ROUTE_PERIOD_LANES,           // fast_period_run, frames a period apart, one vector a tap
    SINC_ROUTE_PERIOD_LANES_WIDE,      // fast_period_run, frames a period apart, two vectors a tap
    SINC_ROUTE_COMPUTED_FOUR_MONO,     // fast_computed_quad, mono: weights computed, not looked up
    SINC_ROUTE_COMPUTED_FOUR_STEREO,   // fast_computed_quad, stereo
    SINC_ROUTE_COMPUTED_EIGHT_MONO,    // fast_computed_octo: eight mono frames, weights computed (AVX-512)
    SINC_ROUTE_SHARED_FOUR_MONO,       // fast_computed_quad, mono walks sharing their entries: weights as summed
    SINC_ROUTE_SHARED_FOUR_STEREO,     // fast_computed_quad, stereo walks sharing their entries (AVX-512)
    SINC_ROUTE_SHARED_EIGHT_MONO,      // fast_computed_octo, eight mono walks sharing their entries (AVX-512)
    SINC_ROUTE_TWO_FRAMES_ROW,         // fast_kernel_pair, a frame's weights from its row
    SINC_ROUTE_TWO_FRAMES_COMPUTED,    // fast_kernel_pair, a frame's weights computed
    SINC_ROUTE_SHORT_STEP_EIGHT_MONO,  // fast_short_step_octo: eight mono frames, entries picked per lane (AVX-512)
    SINC_ROUTES
};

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
