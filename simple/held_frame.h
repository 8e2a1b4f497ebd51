// The body shared by the zero-order hold and the linear converter. Both keep
// the last consumed input frame, walk a position through the block in the
// same way and differ only in a few named points, which each converter
// supplies as a Rule:
//
//   Rule::past_end(ahead, in_total)  the main loop's end test, in samples
//   Rule::early<N>(out, held, first, weight, channels)
//                                    an output frame below position 1
//   Rule::frame<N>(out, at, weight, channels)
//                                    an output frame from position 1 on;
//                                    `at` is the frame at position floor(P) + 1
//   Rule::kWritesEndPosition         whether a position of exactly in_frames
//                                    is written in the same call
//
// N is the channel count when it is fixed at compile time, else kAnyChannels
// (0), and then `channels` holds it.
//
// Record is the converter's private record; both have the same fields.
#ifndef QUILVANE_SIMPLE_HELD_FRAME_H
#define QUILVANE_SIMPLE_HELD_FRAME_H

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/arith.h"
#include "frame/channel_counts.h"
#include "frame/internal.h"
#include "frame/memory.h"

namespace held_frame {

// Whole frames that the position can lie beyond the start of a block: one
// step of at most 1 / SRC_RATIO_MIN frames from a carried position of less
// than two steps, with room to spare for rounding.
constexpr long kReach = 1024;

// Most channels whose position arithmetic fits a signed count even when a
// step carries the position kReach frames on (about a million on a 32-bit
// target; no limit where long has 64 bits).
constexpr long kMostChannels = LONG_MAX / (2 * kReach);
static_assert((kMostChannels < INT_MAX ? kMostChannels : INT_MAX) <= SIZE_MAX / sizeof(float),
              "the held frame's size in bytes fits an allocation size");

inline bool channels_fit(int channels) {
    if constexpr (kMostChannels < INT_MAX)
        return channels <= kMostChannels;
    else
        return true;
}

// Input frames taken in one call: frames x channels, plus the reach of one
// step, must fit a signed count. The caller sees fewer frames used and offers
// the rest again, so nothing is lost.
inline long input_frames(long frames, int channels) {
    const long most = LONG_MAX / channels - kReach;
    return frames < most ? frames : most;
}

inline float *new_frame(int channels, bool zeroed) {
    const std::size_t bytes = static_cast<std::size_t>(channels) * sizeof(float);
    return static_cast<float *>(zeroed ? mem_zalloc(bytes) : mem_alloc(bytes));
}

template <class Record>
void clear(SRC_STATE *state) {
    auto *record = static_cast<Record *>(state->priv);
    if (record == nullptr)
        return;
    record->primed = 0;
    for (int c = 0; c < state->channels; ++c)
        record->last_frame[c] = 0.0f;
}

template <class Record>
SRC_STATE *create(int channels, int *error, std::uint32_t marker, const SRC_OPS *ops) {
    if (channels < 1 || !channels_fit(channels)) {
        *error = SRC_E_CHANNELS;
        return nullptr;
    }
    auto *state = static_cast<SRC_STATE *>(mem_zalloc(sizeof(SRC_STATE)));
    if (state == nullptr) {
        *error = SRC_E_NOMEM;
        return nullptr;
    }
    state->channels = channels;
    auto *record = static_cast<Record *>(mem_zalloc(sizeof(Record)));
    if (record == nullptr) {
        mem_free(state);
        *error = SRC_E_NOMEM;
        return nullptr;
    }
    record->marker = marker;
    record->last_frame = new_frame(channels, true);
    if (record->last_frame == nullptr) {
        mem_free(record);
        mem_free(state);
        *error = SRC_E_NOMEM;
        return nullptr;
    }
    state->priv = record;
    state->ops = ops;
    // The reset condition: unprimed, a frame of zeros. The allocation is
    // zero-filled already, and writing it again would touch every page of
    // a wide frame (gigabytes at the widest counts) for nothing.
    record->primed = 0;
    *error = SRC_E_OK;
    return state;
}

template <class Record>
SRC_STATE *clone(SRC_STATE *state) {
    const auto *source = static_cast<const Record *>(state->priv);
    if (source == nullptr)
        return nullptr;
    auto *copy = static_cast<SRC_STATE *>(mem_zalloc(sizeof(SRC_STATE)));
    if (copy == nullptr)
        return nullptr;
    *copy = *state;
    auto *record = static_cast<Record *>(mem_zalloc(sizeof(Record)));
    if (record == nullptr) {
        mem_free(copy);
        return nullptr;
    }
    record->marker = source->marker;
    record->primed = source->primed;
    record->in_total = source->in_total;
    record->in_done = source->in_done;
    record->out_total = source->out_total;
    record->out_done = source->out_done;
    record->last_frame = new_frame(state->channels, false);
    if (record->last_frame == nullptr) {
        mem_free(record);
        mem_free(copy);
        return nullptr;
    }
    std::memcpy(record->last_frame, source->last_frame,
                static_cast<std::size_t>(state->channels) * sizeof(float));
    copy->priv = record;
    return copy;
}

template <class Record>
void release(SRC_STATE *state) {
    if (state == nullptr)
        return;
    auto *record = static_cast<Record *>(state->priv);
    if (record != nullptr) {
        mem_free(record->last_frame);
        mem_free(record);
    }
    mem_free(state);
}

// The counts of UnrolledChannelCounts have a loop of their own, so that the
// compiler unrolls the copy or the interpolation of a frame; any other
// count takes the loop for a count known only at run time (kAnyChannels).
constexpr int kAnyChannels = 0;

// Differences of ratio up to this are no ramp (ratio_ramps).
constexpr double kRampThreshold = 1e-20;

// What one call's loops work on and leave behind.
struct Walk {
    const float *in;
    float *out;
    const float *held;
    int channels;
    long in_total;
    long out_total;
    double cur;
    double target;
    bool ramping;
    // results
    double live_ratio;
    double frac;
    long in_done;
    long out_done;
};

// Position P counts input frames from the held frame (position 0); whole
// position k >= 1 is frame k - 1 of the block. Within the call it is kept as
// in_done (whole frames behind it, in samples) and frac, so that the fraction
// keeps full precision however long the block. N is the channel count, or
// kAnyChannels; Plain takes the library calls (std::lrint) as they stand.
template <class Rule, int N, bool Plain>
void walk(Walk &w, double pos) {
    const int channels = N != kAnyChannels ? N : w.channels;
    const float *in = w.in;
    float *out = w.out;
    const long out_total = w.out_total;
    double live_ratio = w.cur;
    // Without a ramp every step is the same quotient.
    double inc = 1.0 / live_ratio;
    long out_done = 0;

    // Below position 1 the output needs only the held frame and the block's
    // first frame; no input is consumed.
    while (pos < 1.0) {
        if (out_done >= out_total)
            break;
        if (w.ramping) {
            live_ratio = ramp_ratio(w.cur, w.target, out_done, out_total);
            inc = 1.0 / live_ratio;
        }
        Rule::template early<N>(out + out_done, w.held, in, pos, channels);
        out_done += channels;
        pos = pos + inc;
    }

    double frac = unit_fraction(pos);
    long in_done = channels * (Plain ? std::lrint(pos - frac) : rint_to_long(pos - frac));
    const double span = static_cast<double>(channels);
    const double in_total = static_cast<double>(w.in_total);

    if (!Plain && !w.ramping) {
        // Without a ramp the fraction steps by a constant, which takes the
        // frame-to-frame chain down to an addition, a subtraction and a test.
        const ConstantStep constant(inc);
        while (out_done < out_total) {
            const double ahead = static_cast<double>(in_done) + span * frac;
            if (Rule::past_end(ahead, in_total))
                break;
            Rule::template frame<N>(out + out_done, in + in_done, frac, channels);
            out_done += channels;
            long whole;
            frac = constant.next(frac, whole);
            in_done += channels * whole;
        }
    }

    while (out_done < out_total) {
        const double ahead = static_cast<double>(in_done) + span * frac;
        if (Rule::past_end(ahead, in_total))
            break;
        if (w.ramping) {
            live_ratio = ramp_ratio(w.cur, w.target, out_done, out_total);
            inc = 1.0 / live_ratio;
        }
        Rule::template frame<N>(out + out_done, in + in_done, frac, channels);
        out_done += channels;
        const double step = frac + inc;
        frac = unit_fraction(step);
        in_done += channels * (Plain ? std::lrint(step - frac) : rint_to_long(step - frac));
    }

    w.live_ratio = live_ratio;
    w.frac = frac;
    w.in_done = in_done;
    w.out_done = out_done;
}

// With Plain, every channel count takes the general loop and the frame
// counts come from std::lrint: the straightforward form, which the tests
// hold the fast one to, bit for bit.
// A converter that writes a position of exactly in_frames in the same call
// (Rule::kWritesEndPosition) leaves that frame due when the output fills just
// as the position reaches it: the block's last frame, which the record holds,
// at position 0 of the next call (carry_pos exactly 0). A block with input
// writes it there anyway; a block without input (the drain at the end of a
// stream) writes it here, so that the output does not depend on how the
// caller cut the input and the output.
template <class Record>
int write_due_frame(SRC_STATE *state, SRC_DATA *data) {
    auto *record = static_cast<Record *>(state->priv);
    if (record == nullptr || !record->primed || state->carry_pos != 0.0 || data->out_frames < 1)
        return SRC_E_OK;
    if (!is_valid_ratio(state->cur_ratio))
        return SRC_E_STATE_CORRUPT;
    const int channels = state->channels;
    std::memcpy(data->data_out, record->last_frame, static_cast<std::size_t>(channels) * sizeof(float));
    record->in_total = 0;
    record->in_done = 0;
    record->out_total = frames_that_fit(data->out_frames, channels) * channels;
    record->out_done = channels;
    // The first frame of a call is made at the ratio in force, ramp or not.
    state->carry_pos = 0.0 + 1.0 / state->cur_ratio;
    data->out_frames_made = 1;
    return SRC_E_OK;
}

template <class Record, class Rule, bool Plain = false>
int process(SRC_STATE *state, SRC_DATA *data) {
    if (data->in_frames < 1) {
        if constexpr (Rule::kWritesEndPosition)
            return write_due_frame<Record>(state, data);
        return SRC_E_OK;
    }
    auto *record = static_cast<Record *>(state->priv);
    if (record == nullptr)
        return SRC_E_NO_PRIVATE;

    const int channels = state->channels;
    const float *in = data->data_in;

    if (!record->primed) {
        std::memcpy(record->last_frame, in, static_cast<std::size_t>(channels) * sizeof(float));
        record->primed = 1;
    }

    const long in_total = input_frames(data->in_frames, channels) * channels;
    const long out_total = frames_that_fit(data->out_frames, channels) * channels;
    record->in_total = in_total;
    record->out_total = out_total;
    record->in_done = 0;
    record->out_done = 0;

    if (!is_valid_ratio(state->cur_ratio))
        return SRC_E_STATE_CORRUPT;

    Walk w{};
    w.in = in;
    w.out = data->data_out;
    w.held = record->last_frame;
    w.channels = channels;
    w.in_total = in_total;
    w.out_total = out_total;
    w.cur = state->cur_ratio;
    w.target = data->ratio;
    w.ramping = ratio_ramps(w.cur, w.target, kRampThreshold);
    const double pos = state->carry_pos;

    with_channel_count(UnrolledChannelCounts{}, Plain ? kAnyChannels : channels,
                       [&]<int N>() { walk<Rule, N, Plain>(w, pos); });

    // Nothing reads the record while the loops run, so the count of samples
    // written is stored once, at the end.
    record->out_done = w.out_done;
    double frac = w.frac;
    long in_done = w.in_done;

    // A position beyond the block is carried into the next one, re-based on
    // its held frame; both counts are multiples of channels.
    if (in_done > in_total) {
        frac += static_cast<double>((in_done - in_total) / channels);
        in_done = in_total;
    }
    state->carry_pos = frac;
    record->in_done = in_done;
    if (in_done >= 1)
        std::memcpy(record->last_frame, in + (in_done - channels),
                    static_cast<std::size_t>(channels) * sizeof(float));
    state->cur_ratio = w.live_ratio;
    data->out_frames_made = w.out_done / channels;
    data->in_frames_used = in_done / channels;
    return SRC_E_OK;
}

}  // namespace held_frame

#endif
