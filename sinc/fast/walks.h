// The two walks of a frame as the plain kernel takes them, set up for the
// fast kernel: where each starts in the table and in the staging area and
// how many taps it has, without a division per frame.
#ifndef QUILVANE_SINC_FAST_WALKS_H
#define QUILVANE_SINC_FAST_WALKS_H

#if !defined(QUILVANE_SINC_FAST_ISA_H) || !defined(QUILVANE_SINC_FAST_FRAMES_H)
#error "include sinc/fast/isa.h and sinc/fast/frames.h first"
#endif

namespace {

struct FastWalk {
    int tap_index;        // table position of the next tap to sum
    const float *sample;  // its sample (channel 0)
    int taps;             // taps still to sum
    int dropped;          // left walk: outer taps dropped at the start of the buffer
};

// tap_limit split by a stride: tap_limit = whole x fixed_step + rest. Both
// walks' stride counts follow from it without a division per frame, since
// tap_offset lies in [0, fixed_step] and rest in [0, fixed_step).
struct FastStride {
    int fixed_step = 0;
    int whole = 0;
    int rest = 0;
    void set(const SINC_FRAME &f) {
        if (f.fixed_step != fixed_step) {
            fixed_step = f.fixed_step;
            whole = f.tap_limit / f.fixed_step;
            rest = f.tap_limit - whole * f.fixed_step;
        }
    }
};

// The walks of the plain kernel (left: outermost tap inward over rising
// samples; right: outermost tap inward over falling samples). st is set for
// the frame's stride.
inline FastWalk fast_left_walk(const SINC_FRAME &f, int C, const FastStride &st) {
    // (tap_limit - tap_offset) / fixed_step
    int strides = st.whole - (f.tap_offset > st.rest);
    int sample_index = f.buf_pos - C * strides;
    int dropped = 0;
    if (sample_index < 0) {
        dropped = (C - 1 - sample_index) / C;
        strides -= dropped;
        sample_index += dropped * C;
    }
    const int tap_index = f.tap_offset + strides * f.fixed_step;
    // tap_index / fixed_step + 1, tap_index being 0 or more here.
    const int taps = strides + (f.tap_offset == f.fixed_step) + 1;
    return {tap_index, f.buffer + sample_index, taps, dropped};
}

inline FastWalk fast_right_walk(const SINC_FRAME &f, int C, const FastStride &st) {
    const int first = f.fixed_step - f.tap_offset;
    // (tap_limit - first) / fixed_step
    const int strides = st.whole - 1 + (st.rest + f.tap_offset >= f.fixed_step);
    const int tap_index = first + strides * f.fixed_step;
    const int sample_index = f.buf_pos + C * (strides + 1);
    // tap_index / fixed_step rounded up, and at least one tap.
    const int taps = tap_index > 0 ? strides + (first > 0) : 1;
    return {tap_index, f.buffer + sample_index, taps, 0};
}

}  // namespace

#endif
