// The walks whose weights the lane routes compute rather than take from
// the cache (x86/computed_*.h), and where a walk's taps lie in the phase
// rows of the cache (sinc_weights_phase): at a stride of `step` entries
// (every ratio of 1 or more) the taps of a walk, outermost first, are
// consecutive floats of one row, and the entries above them those of the
// next row.
#ifndef QUILVANE_SINC_FAST_X86_PHASE_RUNS_H
#define QUILVANE_SINC_FAST_X86_PHASE_RUNS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// One walk of a frame: its outermost tap's table position, its taps and the
// frame's stride (the taps run inward from there).
struct FastWalkTaps {
    int tap_index;
    int taps;
    int fixed_step;
};

// Where a walk's taps lie in the phase rows: its first (outermost) entry's
// row from `below`, the entries above them from `above`, consecutive.
struct FastPhaseRun {
    const float *below, *above;
};

// Whether a walk's weights can come from the phase rows: the cache has
// them, of the frame's table, and the stride is the table's step.
inline bool fast_walk_in_phases(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps &w) {
    return sinc_weights_has_phases(cache) && sinc_weights_phases_of(cache) == coeffs &&
           w.fixed_step == sinc_weights_phase_step(cache) << SHIFT_BITS;
}

// The phase rows of a walk of stride `step` entries (fast_walk_in_phases).
// Its innermost tap lies at most a stride past entry 0: entry b, row b mod
// step, period b / step (0, or 1 when b is step itself); the outermost lies
// taps - 1 periods further, and a row runs from the highest period down.
inline FastPhaseRun fast_phase_run(const SINC_WEIGHTS *cache, const FastWalkTaps &w) {
    const int step = sinc_weights_phase_step(cache);
    const int len = sinc_weights_phase_len(cache);
    const int innermost = w.tap_index - (w.taps - 1) * w.fixed_step;
    const int b = innermost >> SHIFT_BITS;
    const int row = b == step ? 0 : b;
    const int first = len - 1 - ((b == step) + w.taps - 1);
    const float *below = sinc_weights_phase(cache, row) + first;
    // Entry k + 1 is in the next row, one period up (one float back) from
    // the last row to the first.
    const float *above = row + 1 < step ? below + len : sinc_weights_phase(cache, 0) + first - 1;
    return {below, above};
}

}  // namespace

#endif
