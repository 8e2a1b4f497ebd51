// What one output frame of a sinc converter depends on (SINC_FRAME), the
// fixed-point table positions it is given in, and the functions that make
// frames: the driver and the tests build every frame through these, so
// that both make the same frames from the same ratio and position. A batch
// of frames goes to the kernel as what its frames share and an entry for
// each (SINC_BATCH).
#ifndef QUILVANE_SINC_SINC_FRAME_H
#define QUILVANE_SINC_SINC_FRAME_H

#include "frame/arith.h"

// Fraction bits of a fixed-point table position: a position is the index of
// a table entry times SINC_FIXED_ONE, plus the fraction of the way to the
// next entry in units of 1 / SINC_FIXED_ONE.
inline constexpr int SHIFT_BITS = 12;
inline constexpr int SINC_FIXED_ONE = 1 << SHIFT_BITS;               // 4096: one table entry
inline constexpr int SINC_FIXED_FRACTION = SINC_FIXED_ONE - 1;       // 4095: the fraction's bits
inline constexpr double SINC_FIXED_SCALE = SINC_FIXED_ONE;           // a position in entries, to fixed point
inline constexpr double SINC_FIXED_UNIT = 1.0 / SINC_FIXED_ONE;      // exact: the fraction's unit

// Everything one output frame depends on, apart from the channel count.
struct SINC_FRAME {
    const float *buffer;   // staging area
    const float *coeffs;   // the table, half_len + 2 entries
    int buf_pos;           // channel 0 of the input frame at or before the position
    int tap_offset;        // table position of the innermost left tap: fraction x scaled step
    int fixed_step;        // table positions between neighbouring taps
    int tap_limit;         // half_len << SHIFT_BITS: no tap lies beyond it
    double out_scale;      // gain that undoes the stretch of the filter below ratio 1
};

// A frame's entry in a batch: all that is not the same for every frame of
// every batch of a converter.
struct SINC_ENTRY {
    double out_scale;  // as in SINC_FRAME
    int buf_pos;       // as in SINC_FRAME
    int tap_offset;    // as in SINC_FRAME
    int fixed_step;    // as in SINC_FRAME
};

// Frames handed to a kernel at once: what they share, and an entry for each.
struct SINC_BATCH {
    const float *buffer;        // staging area
    const float *coeffs;        // the table, half_len + 2 entries
    int tap_limit;              // half_len << SHIFT_BITS
    const SINC_ENTRY *entries;  // one per frame
};

// The frame of an entry of a batch, whole. (static: the fast kernel's
// units, compiled for different instruction sets, each keep their own.)
[[gnu::always_inline]]
static inline SINC_FRAME sinc_batch_frame(const SINC_BATCH &b, const SINC_ENTRY &e) {
    return {b.buffer, b.coeffs, e.buf_pos, e.tap_offset, e.fixed_step, b.tap_limit, e.out_scale};
}

// A frame of a converter's filter and staging area; its ratio and position
// are still to be set.
inline SINC_FRAME sinc_frame_for(const float *buffer, const float *coeffs, int half_len) {
    SINC_FRAME f{};
    f.buffer = buffer;
    f.coeffs = coeffs;
    f.tap_limit = half_len << SHIFT_BITS;
    return f;
}

// Table entries per input frame at a ratio, for a table of `step` entries
// per period: below ratio 1 the filter stretches (and its gain drops).
inline double sinc_scaled_step(double ratio, int step) {
    return ratio < 1.0 ? ratio * step : 1.0 * step;
}

// Sets what depends on the ratio alone: the stride between taps and the gain.
inline void sinc_frame_set_ratio(SINC_FRAME &f, double scaled_step, int step) {
    f.fixed_step = static_cast<int>(rint_to_long(scaled_step * SINC_FIXED_SCALE));
    f.out_scale = scaled_step / step;
}

// The table position of the innermost left tap of a position frac past the
// frame's input frame.
inline int sinc_tap_offset(double frac, double scaled_step) {
    return static_cast<int>(rint_to_long((frac * scaled_step) * SINC_FIXED_SCALE));
}

// Whether every fraction in [0, 1] has an offset below 2^30, where
// sinc_tap_offset_in_range may stand for sinc_tap_offset.
inline bool sinc_tap_offsets_in_range(double scaled_step) {
    return scaled_step * SINC_FIXED_SCALE < 1073741824.0;
}

// sinc_tap_offset for 0 <= frac <= 1 where sinc_tap_offsets_in_range holds:
// the same value without the range test.
inline int sinc_tap_offset_in_range(double frac, double scaled_step) {
    return static_cast<int>(rint_to_long_in_range((frac * scaled_step) * SINC_FIXED_SCALE));
}

#endif
