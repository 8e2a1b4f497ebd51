// The coefficient table in phase-major order, one per table and process:
// row p holds the entries p + j x step for j from len - 1 down to 0 (0 past
// the table's end), so that the taps of a walk of a whole-entry stride,
// outermost first, are consecutive floats of one row. It depends on the
// table alone, so every converter of a quality (and every clone) reads the
// same copy; it is built on first use and never written again.
#ifndef QUILVANE_SINC_TABLE_PHASES_H
#define QUILVANE_SINC_TABLE_PHASES_H

struct SINC_PHASES {
    const float *table;  // the table they are of
    int step;            // rows: the table's step
    int len;             // floats per row
    const float *rows;   // step rows of len floats, then kPhaseSlack zeros
};

// Zeros after the last phase row, so that a vector load that starts at a
// walk's last tap stays in the block.
inline constexpr int kPhaseSlack = 16;

// Whether this build's kernels read phase rows at all (the x86-64 routes
// only); elsewhere no converter asks for them.
#if defined(__x86_64__)
inline constexpr bool kSincHasPhases = true;
#else
inline constexpr bool kSincHasPhases = false;
#endif

// The phases of one of the three tables (half_len + 2 entries, `step` a
// period), built by the first caller; null when their block cannot be
// allocated (a later call tries again) or coeffs is no table of the
// library's. Safe to call from any number of threads at once: all of them
// get the same phases, and what they read is never written after.
const SINC_PHASES *sinc_phases_of(const float *coeffs, int half_len, int step);

#endif
