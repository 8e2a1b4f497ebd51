// The routes of the 32-bit Arm build (VFP, no NEON) and their entry
// (FastEntry, in the order of sinc/kernel_route_table.h): frames of one or
// two channels, two at a time, from the batch's samples in double, before
// the generic routes. The other defaults come from
// sinc/fast/generic_routes.h, included last.
#ifndef QUILVANE_SINC_FAST_ARM_ROUTES_H
#define QUILVANE_SINC_FAST_ARM_ROUTES_H

#if !defined(__arm__)
#error "the Arm routes are for 32-bit Arm builds"
#endif
#if !defined(QUILVANE_SINC_FAST_LANES_H) || !defined(QUILVANE_SINC_FAST_ONE_FRAME_H)
#error "include sinc/fast/lanes.h and the generic parts up to sinc/fast/one_frame.h first"
#endif

#include "sinc/fast/route_steps.h"

// The routes, in the order of their dependencies.
#include "sinc/fast/arm/window.h"
#include "sinc/fast/arm/sums.h"
#include "sinc/fast/arm/computed.h"
#include "sinc/fast/arm/segments.h"
#include "sinc/fast/arm/two_frames.h"

namespace {

// What the routes keep for a whole batch: its samples in double, for one
// and two channels.
template <int N>
struct FastArmScratchFor {
    struct type {};
};
template <>
struct FastArmScratchFor<1> {
    using type = FastArmWindow;
};
template <>
struct FastArmScratchFor<2> {
    using type = FastArmWindow;
};
#define QUILVANE_SINC_FAST_ROUTE_SCRATCH 1
template <int N>
using FastBatchScratch = typename FastArmScratchFor<N>::type;

// Four frames, before the other entries of the step: the Arm route takes
// every four it can, with rows or without.
template <>
struct FastEntry<FAST_ENTRY_arm_pairs> {
    static constexpr bool present = true;
    template <int N>
    static bool take(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                     FastStride &st, FastBatchScratch<N> &scratch) {
        if constexpr (N == 1 || N == 2)
            return fast_arm_four<N>(f, cache, out, left_acc, right_acc, st, scratch);
        return false;
    }
};

}  // namespace

#include "sinc/fast/generic_routes.h"

#endif
