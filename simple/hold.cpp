// Zero-order hold: plain copies of input frames, no arithmetic on samples.
#include "simple/hold.h"

#include <cstring>

#include "simple/held_frame.h"

namespace {

struct HoldRule {
    // A position of exactly in_frames is the block's last frame and is still
    // written in this call (or, when the output is full, in the next one).
    static constexpr bool kWritesEndPosition = true;
    static bool past_end(double ahead, double in_total) { return ahead > in_total; }

    template <int N>
    static void early(float *out, const float *held, const float *, double, int channels) {
        copy<N>(out, held, channels);
    }

    template <int N>
    static void frame(float *out, const float *at, double, int channels) {
        copy<N>(out, at - channels, channels);
    }

    // A fixed size lets the compiler turn the copy into a few moves.
    template <int N>
    static void copy(float *out, const float *from, int channels) {
        if constexpr (N != held_frame::kAnyChannels)
            std::memcpy(out, from, static_cast<std::size_t>(N) * sizeof(float));
        else
            std::memcpy(out, from, static_cast<std::size_t>(channels) * sizeof(float));
    }
};

}  // namespace

const SRC_OPS hold_ops = {hold_process, hold_process, hold_clear, hold_clone, hold_release};

const char *hold_name(int converter_type) {
    return converter_type == SRC_CONV_ZOH ? "ZOH Interpolator" : nullptr;
}

const char *hold_description(int converter_type) {
    return converter_type == SRC_CONV_ZOH ? "Zero order hold interpolator, very fast, poor quality."
                                          : nullptr;
}

SRC_STATE *hold_new(int channels, int *error) {
    return held_frame::create<HOLD_STATE>(channels, error, HOLD_MARKER, &hold_ops);
}

int hold_process(SRC_STATE *state, SRC_DATA *data) {
    return held_frame::process<HOLD_STATE, HoldRule>(state, data);
}

int hold_process_plain(SRC_STATE *state, SRC_DATA *data) {
    return held_frame::process<HOLD_STATE, HoldRule, true>(state, data);
}

void hold_clear(SRC_STATE *state) { held_frame::clear<HOLD_STATE>(state); }

SRC_STATE *hold_clone(SRC_STATE *state) { return held_frame::clone<HOLD_STATE>(state); }

void hold_release(SRC_STATE *state) { held_frame::release<HOLD_STATE>(state); }
