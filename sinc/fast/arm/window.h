// The samples of a batch in double, converted once for all its frames: on
// 32-bit Arm a conversion is an instruction of its own, and the frames of a
// batch lie within a few input frames of each other, so their walks read
// mostly the same samples.
#ifndef QUILVANE_SINC_FAST_ARM_WINDOW_H
#define QUILVANE_SINC_FAST_ARM_WINDOW_H

#if !defined(QUILVANE_SINC_FAST_ISA_H)
#error "include sinc/fast/isa.h first"
#endif

namespace {

struct FastArmWindow {
    static constexpr int kSize = 2048;  // doubles: 16 KiB of the batch's stack

    const float *buffer = nullptr;
    int first = 0, end = 0;  // d[k] holds buffer[first + k] for first + k < end
    double d[kSize];

    // Samples a to b (inclusive) of buf, the one at a first, converting only
    // those not held yet; null when they cannot all be held at once. The
    // batches of a call move forward, so the window grows at its end and
    // starts afresh when it would overflow.
    const double *cover(const float *buf, int a, int b) {
        if (b - a >= kSize)
            return nullptr;
        if (buf != buffer || a < first || a > end || b - first >= kSize) {
            buffer = buf;
            first = end = a;
        }
        double *to = d + (end - first);
        for (const float *s = buf + end, *stop = buf + b + 1; s < stop; ++s, ++to)
            *to = static_cast<double>(*s);
        if (b + 1 > end)
            end = b + 1;
        return d + (a - first);
    }
};

}  // namespace

#endif
