// Linear interpolator: a + f x (b - a) in double, rounded to float on store.
#include "simple/linear.h"

#include "simple/held_frame.h"

namespace {

// The product is rounded before the addition: the build never fuses them.
inline float interpolate(float a, float b, double weight) {
    const double da = a;
    const double d = static_cast<double>(b) - da;
    return static_cast<float>(da + weight * d);
}

struct LinearRule {
    // The frame after the position must lie in the block, so a position of
    // exactly in_frames waits for the next call, where it is the held frame.
    static bool past_end(double ahead, double in_total) { return ahead >= in_total; }
    static constexpr bool kWritesEndPosition = false;

    template <int N>
    static void early(float *out, const float *held, const float *first, double weight, int channels) {
        const int count = N != held_frame::kAnyChannels ? N : channels;
        for (int c = 0; c < count; ++c)
            out[c] = interpolate(held[c], first[c], weight);
    }

    template <int N>
    static void frame(float *out, const float *at, double weight, int channels) {
        const int count = N != held_frame::kAnyChannels ? N : channels;
        const float *before = at - count;
        for (int c = 0; c < count; ++c)
            out[c] = interpolate(before[c], at[c], weight);
    }
};

}  // namespace

const SRC_OPS linear_ops = {linear_process, linear_process, linear_clear, linear_clone, linear_release};

const char *linear_name(int converter_type) {
    return converter_type == SRC_CONV_LINEAR ? "Linear Interpolator" : nullptr;
}

const char *linear_description(int converter_type) {
    return converter_type == SRC_CONV_LINEAR ? "Linear interpolator, very fast, poor quality." : nullptr;
}

SRC_STATE *linear_new(int channels, int *error) {
    return held_frame::create<LINEAR_STATE>(channels, error, LINEAR_MARKER, &linear_ops);
}

int linear_process(SRC_STATE *state, SRC_DATA *data) {
    return held_frame::process<LINEAR_STATE, LinearRule>(state, data);
}

int linear_process_plain(SRC_STATE *state, SRC_DATA *data) {
    return held_frame::process<LINEAR_STATE, LinearRule, true>(state, data);
}

void linear_clear(SRC_STATE *state) { held_frame::clear<LINEAR_STATE>(state); }

SRC_STATE *linear_clone(SRC_STATE *state) { return held_frame::clone<LINEAR_STATE>(state); }

void linear_release(SRC_STATE *state) { held_frame::release<LINEAR_STATE>(state); }
