// The routes of the x86 units and their entries (FastEntry, in the order
// of sinc/kernel_route_table.h): the quad-row routes of AVX2 and, in the
// AVX-512 unit, the 512-bit ones. A unit includes this header or
// sinc/fast/generic_routes.h, which has none.
#ifndef QUILVANE_SINC_FAST_X86_ROUTES_H
#define QUILVANE_SINC_FAST_X86_ROUTES_H
#define QUILVANE_SINC_FAST_HAS_ROUTES 1

#if !defined(QUILVANE_SINC_FAST_ISA_H)
#error "include sinc/fast/isa.h first"
#endif
#if !defined(QUILVANE_FAST_AVX2)
#error "the x86 routes need the AVX2 unit (or a build for a CPU with AVX2)"
#endif
#if !defined(QUILVANE_SINC_FAST_X86_LANES_H) || !defined(QUILVANE_SINC_FAST_ONE_FRAME_H)
#error "include sinc/fast/x86/lanes.h and the generic parts up to sinc/fast/one_frame.h first"
#endif

#include "sinc/fast/route_steps.h"

// The routes, in the order of their dependencies.
#include "sinc/fast/x86/vectors.h"
#include "sinc/fast/x86/read_bounds.h"
#include "sinc/fast/x86/lane_sums.h"
#include "sinc/fast/x86/stereo_four.h"
#include "sinc/fast/x86/mono_four.h"
#if defined(QUILVANE_FAST_AVX512)
#include "sinc/fast/x86/avx512/lanes.h"
#include "sinc/fast/x86/avx512/stereo_windows.h"
#else
#include "sinc/fast/x86/wide_only.h"
#endif
#include "sinc/fast/x86/stereo_hit.h"
#include "sinc/fast/x86/mono_hit.h"
#include "sinc/fast/x86/quad_hit.h"
#if defined(QUILVANE_FAST_AVX512)
#include "sinc/fast/x86/avx512/mono_eight.h"
#endif
#include "sinc/fast/x86/period_lanes.h"
#include "sinc/fast/x86/period_batch.h"
#include "sinc/fast/x86/phase_runs.h"
#include "sinc/fast/x86/short_step_runs.h"
#include "sinc/fast/x86/computed_weights.h"
#include "sinc/fast/x86/computed_walks.h"
#include "sinc/fast/x86/picked_entries.h"
#if defined(QUILVANE_FAST_AVX512)
#include "sinc/fast/x86/avx512/shared_stereo.h"
#include "sinc/fast/x86/avx512/short_step_eight.h"
#endif
#include "sinc/fast/x86/shared_lanes.h"
#include "sinc/fast/x86/computed_quad.h"
#if defined(QUILVANE_FAST_AVX512)
#include "sinc/fast/x86/avx512/computed_eight.h"
#endif

namespace {

// What the routes keep for a whole batch: the mono batches' window of
// samples in double (FastMonoWindow), nothing for stereo.
template <int N>
using FastBatchScratch = typename FastWindowFor<N>::type;

// The window of a mono batch, null for stereo.
template <int N>
inline FastMonoWindow *fast_mono_window(FastBatchScratch<N> &scratch) {
    if constexpr (N == 1)
        return &scratch;
    else
        return nullptr;
}

// A long batch of mono or stereo frames of one constant ratio: frames a
// period of offsets apart in vector lanes (512-bit ones with AVX-512).
template <>
struct FastEntry<FAST_ENTRY_period_lanes> {
    static constexpr bool present = true;
    template <int N>
    static int take([[maybe_unused]] FastFrames f, [[maybe_unused]] int n,
                    [[maybe_unused]] SINC_WEIGHTS *cache, [[maybe_unused]] float *out,
                    [[maybe_unused]] double *left_acc, [[maybe_unused]] double *right_acc,
                    [[maybe_unused]] FastStride &st) {
        if constexpr (N == 1 || N == 2 || N == 4 || N == 8) {
            return fast_period_run<FastUnitVectors, N>(f, n, cache, out, left_acc, right_acc, st);
        }
        return 0;
    }
};

// Walks short of the step shorter than this take their weights from the
// table one tap at a time: their tables are small enough to stay in the
// cache, and the runs cost more than they save there.
constexpr int kFastShortRunsFewestTaps = 64;

// A walk's weights from the phase rows, four (eight) taps a vector, where
// the cache has them and the stride is the table's step (or a little short
// of it, in a long walk): consecutive floats rather than one cache line a
// tap across the whole table. w has room for the taps rounded up to 8.
// (The weights themselves in a call of their own, so that the tests stay
// small enough to inline where they decline.)
[[gnu::noinline]] inline void fast_route_walk_weights_of(const SINC_WEIGHTS *cache, const float *coeffs,
                                                        const FastWalkTaps &walk, double *w) {
    fast_walk_weights(cache, coeffs, walk, fast_round_up_lanes(walk.taps), w);
}

inline bool fast_route_walk_weights(const SINC_WEIGHTS *cache, const float *coeffs, int tap_index, int taps,
                                    int fixed_step, double *w) {
    const FastWalkTaps walk = {tap_index, taps, fixed_step};
    if (cache == nullptr || taps <= 0 ||
        !(fast_walk_in_phases(cache, coeffs, walk) ||
          (taps >= kFastShortRunsFewestTaps && fast_walk_short_of_step(cache, coeffs, walk))))
        return false;
    fast_route_walk_weights_of(cache, coeffs, walk, w);
    return true;
}

#if defined(QUILVANE_FAST_AVX512)
// Eight mono frames at once, from their two filled quad rows.
template <>
struct FastEntry<FAST_ENTRY_mono_eight> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                     FastStride &st) {
        if constexpr (N == 1)
            return fast_mono_octo(f, cache, out, left_acc, right_acc, st);
        return false;
    }
};

// Eight mono frames whose quad rows are not both filled, from computed
// weights.
template <>
struct FastEntry<FAST_ENTRY_computed_eight> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                     FastStride &st) {
        if constexpr (N == 1)
            return fast_computed_octo(f, cache, out, left_acc, right_acc, st);
        return false;
    }
};
#endif

// Four frames whose quad row is filled, their walks set up together.
template <>
struct FastEntry<FAST_ENTRY_quad_hit> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                     FastStride &st, FastBatchScratch<N> &scratch) {
        return fast_quad_hit<N>(f, cache, out, left_acc, right_acc, st, fast_mono_window<N>(scratch));
    }
};

// Four frames whose quad row is not filled, from computed weights.
template <>
struct FastEntry<FAST_ENTRY_computed_four> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                     FastStride &st, FastBatchScratch<N> &scratch) {
        return fast_computed_quad<N>(f, cache, out, left_acc, right_acc, st, fast_mono_window<N>(scratch));
    }
};

// Four frames in vector lanes, from the quad row or (row not null) their
// rows: mono from windows of 8 floats, stereo from 8-byte loads.
template <int N>
inline bool fast_quad_lanes(FastFrames f, SINC_WEIGHTS *cache, const FastWalk *l, const FastWalk *r,
                            const double *const *row, float *out, double *left_acc, double *right_acc) {
    static_assert(N == 1 || N == 2, "one or two channels");
    if constexpr (N == 1)
        return fast_quad_mono_windows(f, cache, l, r, row, out, left_acc, right_acc);
    else
        return fast_quad_stereo(f, cache, l, r, row, out, left_acc, right_acc);
}

// The four frames' quad row, when it is filled already, is all they need:
// one look-up instead of four rows'. Mono frames far apart cannot share
// windows (a cheap test first; the windows check it exactly); stereo frames
// need none. Where the test passes, the walks are set up here for fast_quad
// (walked).
template <>
struct FastEntry<FAST_ENTRY_four_lanes_quad_row> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, FastStride &st, FastWalk *l, FastWalk *r,
                     bool &walked, float *out, double *left_acc, double *right_acc) {
        if (sinc_weights_has_quads(cache) && (N == 2 || fast_mono_frames_close(f)) &&
            f[0].fixed_step == sinc_weights_stride(cache) && f[1].fixed_step == sinc_weights_stride(cache) &&
            f[2].fixed_step == sinc_weights_stride(cache) && f[3].fixed_step == sinc_weights_stride(cache)) {
            st.set(f[0]);
            for (int i = 0; i < 4; ++i) {
                l[i] = fast_left_walk(f[i], N, st);
                r[i] = fast_right_walk(f[i], N, st);
            }
            walked = true;
            return fast_quad_lanes<N>(f, cache, l, r, nullptr, out, left_acc, right_acc);
        }
        return false;
    }
};

// Four frames whose rows are held, in vector lanes.
template <>
struct FastEntry<FAST_ENTRY_four_lanes_rows> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, const FastWalk *l, const FastWalk *r,
                     const double *const *row, float *out, double *left_acc, double *right_acc) {
        return fast_quad_lanes<N>(f, cache, l, r, row, out, left_acc, right_acc);
    }
};

}  // namespace

#endif
