// The plain sinc kernel: one output frame from the staged input, for a fixed
// channel count (N > 0) or a count given at run time (N == 0). It is the
// reference that any faster kernel must match bit for bit.
//
// The filter is symmetric, so the table holds one half and an output frame is
// the sum of two walks over it: the left walk covers the input frames at and
// before the input position, the right walk those after it. Each walk starts
// at its outermost tap and moves inward, so the small terms are added first.
// Table positions are fixed point with SHIFT_BITS fraction bits; a tap's
// weight is interpolated linearly between two neighbouring table entries and
// shared by every channel of the frame.
#ifndef QUILVANE_SINC_SINC_KERNEL_H
#define QUILVANE_SINC_SINC_KERNEL_H

#include "sinc/sinc_frame.h"

// Table entry at a fixed-point position, interpolated between the entry at
// or below it and the next one. The difference of the two entries is formed
// in single precision, the interpolation in double.
inline double sinc_weight(const float *coeffs, int tap_index) {
    const int k = tap_index >> SHIFT_BITS;
    const double fraction = static_cast<double>(tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT;
    const float diff = coeffs[k + 1] - coeffs[k];
    return static_cast<double>(coeffs[k]) + fraction * static_cast<double>(diff);
}

// Writes one frame of `channels` samples (N of them when N > 0) to out. The
// per-channel sums live in left_acc and right_acc (at least that many entries
// each), wherever the caller keeps them; the left sums are cleared before the
// left walk, the right sums after it.
//
// Always inlined: the plain kernel makes each frame from its batch entry for
// the call (sinc_batch_frame), which a call would copy into memory.
template <int N>
[[gnu::always_inline]]
inline void sinc_kernel(const SINC_FRAME &frame, int channels, double *left_acc, double *right_acc,
                        float *out) {
    const int C = N > 0 ? N : channels;
    const float *const buffer = frame.buffer;
    const float *const coeffs = frame.coeffs;
    const int fixed_step = frame.fixed_step;

    // Left walk: the outermost tap lies whole strides beyond the innermost.
    int tap_count = (frame.tap_limit - frame.tap_offset) / fixed_step;
    int tap_index = frame.tap_offset + tap_count * fixed_step;
    int sample_index = frame.buf_pos - channels * tap_count;
    if (sample_index < 0) {
        // The ratio has dropped since the stream started, so the reach is
        // wider than the history staged before the first frame: drop the taps
        // that fall before the buffer (the count is rounded up to frames).
        const int dropped = (C - 1 - sample_index) / C;
        tap_index -= dropped * fixed_step;
        sample_index += dropped * C;
    }
    for (int c = 0; c < C; ++c)
        left_acc[c] = 0.0;
    while (tap_index >= 0) {
        const double weight = sinc_weight(coeffs, tap_index);
        for (int c = 0; c < C; ++c)
            left_acc[c] += weight * static_cast<double>(buffer[sample_index + c]);
        sample_index += C;
        tap_index -= fixed_step;
    }

    // Right walk: mirrored, starting one stride past the position, so its
    // innermost tap is fixed_step - tap_offset and at least one tap is summed.
    const int first = fixed_step - frame.tap_offset;
    tap_count = (frame.tap_limit - first) / fixed_step;
    tap_index = first + tap_count * fixed_step;
    sample_index = frame.buf_pos + C * (tap_count + 1);
    for (int c = 0; c < C; ++c)
        right_acc[c] = 0.0;
    do {
        const double weight = sinc_weight(coeffs, tap_index);
        for (int c = 0; c < C; ++c)
            right_acc[c] += weight * static_cast<double>(buffer[sample_index + c]);
        sample_index -= C;
        tap_index -= fixed_step;
    } while (tap_index > 0);

    for (int c = 0; c < C; ++c)
        out[c] = static_cast<float>(frame.out_scale * (left_acc[c] + right_acc[c]));
}

#endif
