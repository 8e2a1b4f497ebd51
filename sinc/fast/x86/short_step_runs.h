// Walks at a stride a little short of the table's step: a ratio just below
// 1, where the filter stretches by less than an entry per period. A tap's
// position then falls by step entries less `short_by` fraction units, so
// along a walk (outermost tap first) the fraction rises by short_by every
// tap and the entry falls by exactly step, except where the fraction wraps
// and the entry falls by one less. Between two wraps the taps' entries are
// consecutive floats of one phase row (as at a stride of exactly step, see
// x86/phase_runs.h), and after a wrap those of the next row: a walk is a
// few such runs, each with its own fraction per tap. The fractions are the
// plain kernel's (the positions' low bits, as integers), so the weights are
// its bits.
#ifndef QUILVANE_SINC_FAST_X86_SHORT_STEP_RUNS_H
#define QUILVANE_SINC_FAST_X86_SHORT_STEP_RUNS_H

#if !defined(QUILVANE_SINC_FAST_X86_PHASE_RUNS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The largest shortfall of the stride (in fraction units) taken this way:
// runs of at least 16 taps between wraps, on average (shorter ones cost
// more than they save); beyond it the taps' pairs of entries are loaded one
// by one.
constexpr int kFastMostShortBy = SINC_FIXED_ONE / 16;

// Whether a walk's stride is a little short of the step of the cache's
// phase rows, which are of the frame's table.
inline bool fast_walk_short_of_step(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps &w) {
    if (!sinc_weights_has_phases(cache) || sinc_weights_phases_of(cache) != coeffs)
        return false;
    const int short_by = (sinc_weights_phase_step(cache) << SHIFT_BITS) - w.fixed_step;
    return short_by > 0 && short_by <= kFastMostShortBy;
}

// Where table entry k lies in the phase rows: row k mod step, and the
// column of its period k / step (a row runs from its highest period down).
struct FastPhaseSpot {
    int row, column;
};

// One run of a walk between two wraps of its fraction: `taps` taps from the
// walk's tap `first` at table position p, their entries consecutive floats
// from entries.below (the first at `spot`), the entries above them from
// entries.above.
struct FastShortRun {
    int first;
    int taps;
    int p;
    FastPhaseSpot spot;
    FastPhaseRun entries;
};

// The phase-row floats of the entry at a spot and of the entry above it:
// in the next row, or one period up (one float back) in the first row.
inline FastPhaseRun fast_phase_floats(const SINC_WEIGHTS *cache, FastPhaseSpot s) {
    const float *below = sinc_weights_phase(cache, s.row) + s.column;
    const float *above = s.row + 1 < sinc_weights_phase_step(cache) ? below + sinc_weights_phase_len(cache)
                                                                   : sinc_weights_phase(cache, 0) + s.column - 1;
    return {below, above};
}

// Calls run(FastShortRun) for each run of a walk short of the step
// (fast_walk_short_of_step) or at the step, in the walk's order; together they cover its
// taps once. A run of n taps from entry k ends where the fraction has
// risen by less than short_by + one entry, so the next starts at entry
// k - n x step + 1: the next row, n periods down.
template <class Run>
inline void fast_short_step_runs(const SINC_WEIGHTS *cache, const FastWalkTaps &w, Run &&run) {
    const int step = sinc_weights_phase_step(cache);
    const int short_by = (step << SHIFT_BITS) - w.fixed_step;
    const int k = w.tap_index >> SHIFT_BITS;
    FastPhaseSpot at{k % step, sinc_weights_phase_len(cache) - 1 - k / step};
    for (int t = 0; t < w.taps;) {
        const int p = w.tap_index - t * w.fixed_step;
        // Taps up to the one whose fraction wraps past the entry's last (at
        // a stride of the step itself, none wraps).
        const int before_wrap =
            short_by == 0 ? w.taps : (SINC_FIXED_ONE - (p & SINC_FIXED_FRACTION) + short_by - 1) / short_by;
        const int taps = before_wrap < w.taps - t ? before_wrap : w.taps - t;
        run(FastShortRun{t, taps, p, at, fast_phase_floats(cache, at)});
        t += taps;
        at.column += taps;
        if (++at.row == step) {
            at.row = 0;
            at.column -= 1;
        }
    }
}

}  // namespace

#endif
