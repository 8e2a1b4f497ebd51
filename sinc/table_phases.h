// The coefficient table in the form this build's kernels read it, one copy
// per table and process. On x86-64, phase-major order: row p holds the
// entries p + j x step for j from len - 1 down to 0 (0 past the table's
// end), so that the taps of a walk of a whole-entry stride, outermost
// first, are consecutive floats of one row. On 32-bit Arm, each entry in
// double beside its difference to the next (formed in single precision),
// so that a weight there costs two loads and a multiply-add instead of two
// loads, a subtraction and two conversions. It depends on the table alone,
// so every converter of a quality (and every clone) reads the same copy; it
// is built on first use and never written again.
#ifndef QUILVANE_SINC_TABLE_PHASES_H
#define QUILVANE_SINC_TABLE_PHASES_H

// Entry k of a table in double, and entry k + 1 less entry k in single
// precision (widened): a weight at fraction f is below + f x diff, the
// plain kernel's to the bit.
struct SINC_WIDE_ENTRY {
    double below;
    double diff;
};

struct SINC_PHASES {
    const float *table;  // the table they are of
    int step;            // rows: the table's step
    int len;             // floats per row
    const float *rows;   // step rows of len floats, then kPhaseSlack zeros (x86-64 only)
    // Entries 0 .. half_len of the table (32-bit Arm only), after step + 2
    // entries never read, so that a walk's pointer stepped one stride (at
    // most step entries) past its innermost tap stays in the block.
    const SINC_WIDE_ENTRY *wide;
};

// Zeros after the last phase row, so that a vector load that starts at a
// walk's last tap stays in the block.
inline constexpr int kPhaseSlack = 16;

// Whether this build's kernels read a shared copy at all (the x86-64 and
// 32-bit Arm routes only); elsewhere no converter asks for one.
#if defined(__x86_64__) || defined(__arm__)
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
