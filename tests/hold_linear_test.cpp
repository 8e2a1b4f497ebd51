// The zero-order hold and the linear converter: exact outputs and stream
// state of short streams, their failure paths, clones, and the property that
// any cut of the input and output gives the same frames as one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"
#include "simple/held_frame.h"
#include "simple/hold.h"
#include "simple/linear.h"

namespace {

using Frames = std::vector<float>;

float *held_frame(SRC_STATE *state) {
    if (state->ops == &hold_ops)
        return static_cast<HOLD_STATE *>(state->priv)->last_frame;
    return static_cast<LINEAR_STATE *>(state->priv)->last_frame;
}

bool primed(SRC_STATE *state) {
    if (state->ops == &hold_ops)
        return static_cast<HOLD_STATE *>(state->priv)->primed != 0;
    return static_cast<LINEAR_STATE *>(state->priv)->primed != 0;
}

Frames held_copy(SRC_STATE *state) {
    const float *frame = held_frame(state);
    return Frames(frame, frame + state->channels);
}

struct Result {
    int code = 0;
    long used = 0;
    Frames out;
};

// One src_process call; the output buffer is filled with a marker first so
// that frames written beyond the reported count would show.
Result convert(SRC_STATE *state, const Frames &in, long out_frames, double ratio, int end_of_input = 0) {
    const int channels = state->channels;
    Frames out(static_cast<std::size_t>(out_frames * channels) + 8, -1234.5f);
    SRC_DATA data{};
    data.data_in = in.empty() ? nullptr : in.data();
    data.data_out = out.data();
    data.in_frames = static_cast<long>(in.size()) / channels;
    data.out_frames = out_frames;
    data.end_of_input = end_of_input;
    data.ratio = ratio;
    Result r;
    r.code = src_process(state, &data);
    r.used = data.in_frames_used;
    for (std::size_t i = static_cast<std::size_t>(data.out_frames_made * channels); i < out.size(); ++i)
        EXPECT_EQ(out[i], -1234.5f) << "written past the frames made, at sample " << i;
    out.resize(static_cast<std::size_t>(data.out_frames_made * channels));
    r.out = out;
    return r;
}

SRC_STATE *make(int converter, int channels) {
    int error = -1;
    SRC_STATE *state = src_new(converter, channels, &error);
    EXPECT_EQ(error, SRC_E_OK);
    return state;
}

Frames ramp_input(int frames) {
    Frames in;
    for (int i = 0; i < frames; ++i)
        in.push_back(static_cast<float>(i));
    return in;
}

// ---- short streams with exact results ---------------------------------------

struct Block {
    Frames in;
    long out_frames;
    Frames out;
    long used;
    double carry;     // carry_pos afterwards
    Frames held;      // last_frame afterwards
    double ratio_after;
    double tolerance = 0.0;  // 0: every sample exact
};

struct Stream {
    const char *name;
    int converter;
    int channels;
    double ratio;        // block ratio
    double start_ratio;  // set with src_set_ratio first when above 0
    std::vector<Block> blocks;
};

const Stream streams[] = {
    // zero-order hold
    {"hold ratio 2", SRC_CONV_ZOH, 1, 2.0, 0,
     {{{1, 2, 3, 4}, 16, {1, 1, 1, 1, 2, 2, 3, 3, 4}, 4, 0.5, {4}, 2.0},
      {{5, 6, 7, 8}, 16, {4, 5, 5, 6, 6, 7, 7, 8}, 4, 0.5, {8}, 2.0}}},
    {"hold ratio 0.5", SRC_CONV_ZOH, 1, 0.5, 0,
     {{{1, 2, 3, 4, 5}, 16, {1, 2, 4}, 5, 1.0, {5}, 0.5},
      {{6, 7, 8, 9, 10}, 16, {6, 8, 10}, 5, 2.0, {10}, 0.5}}},
    {"hold ramp 1 to 2", SRC_CONV_ZOH, 1, 2.0, 1.0,
     {{ramp_input(10), 4, {0, 0, 0, 1}, 3, 0.038095238095238182, {2}, 1.75, 1e-12}}},
    {"hold ratio 1", SRC_CONV_ZOH, 1, 1.0, 0,
     {{{1, 2, 3, 4}, 16, {1, 1, 2, 3, 4}, 4, 1.0, {4}, 1.0},
      {{5, 6, 7, 8}, 16, {5, 6, 7, 8}, 4, 1.0, {8}, 1.0}}},
    {"hold stereo ratio 2", SRC_CONV_ZOH, 2, 2.0, 0,
     {{{1, -1, 2, -2, 3, -3},
       16,
       {1, -1, 1, -1, 1, -1, 1, -1, 2, -2, 2, -2, 3, -3},
       3,
       0.5,
       {3, -3},
       2.0}}},
    {"hold one frame ratio 2", SRC_CONV_ZOH, 1, 2.0, 0, {{{7}, 16, {7, 7, 7}, 1, 0.5, {7}, 2.0}}},
    {"hold full output", SRC_CONV_ZOH, 1, 2.0, 0,
     {{{1, 2, 3, 4}, 5, {1, 1, 1, 1, 2}, 2, 0.5, {2}, 2.0},
      {{3, 4}, 16, {2, 3, 3, 4}, 2, 0.5, {4}, 2.0}}},

    // linear interpolator
    {"linear ratio 2", SRC_CONV_LINEAR, 1, 2.0, 0,
     {{{1, 2, 3, 4}, 16, {1, 1, 1, 1.5, 2, 2.5, 3, 3.5}, 4, 0.0, {4}, 2.0},
      {{5, 6, 7, 8}, 16, {4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5}, 4, 0.0, {8}, 2.0}}},
    {"linear ratio 0.5", SRC_CONV_LINEAR, 1, 0.5, 0,
     {{{1, 2, 3, 4, 5}, 16, {1, 2, 4}, 5, 1.0, {5}, 0.5},
      {{6, 7, 8, 9, 10}, 16, {6, 8}, 5, 0.0, {10}, 0.5},
      {{11}, 16, {10}, 1, 1.0, {11}, 0.5}}},
    {"linear ramp 1 to 2", SRC_CONV_LINEAR, 1, 2.0, 1.0,
     {{ramp_input(10), 4, {0, 0, 0.8f, 1.4666667f}, 3, 0.038095238095238182, {2}, 1.75, 1e-6}}},
    {"linear ratio 1", SRC_CONV_LINEAR, 1, 1.0, 0,
     {{{1, 2, 3, 4}, 16, {1, 1, 2, 3}, 4, 0.0, {4}, 1.0},
      {{5, 6, 7, 8}, 16, {4, 5, 6, 7}, 4, 0.0, {8}, 1.0}}},
    {"linear stereo ratio 2", SRC_CONV_LINEAR, 2, 2.0, 0,
     {{{1, -1, 2, -2, 3, -3},
       16,
       {1, -1, 1, -1, 1, -1, 1.5, -1.5, 2, -2, 2.5, -2.5},
       3,
       0.0,
       {3, -3},
       2.0}}},
    {"linear one frame ratio 2", SRC_CONV_LINEAR, 1, 2.0, 0, {{{7}, 16, {7, 7}, 1, 0.0, {7}, 2.0}}},
    {"linear full output", SRC_CONV_LINEAR, 1, 2.0, 0,
     {{{1, 2, 3, 4}, 5, {1, 1, 1, 1.5, 2}, 2, 0.5, {2}, 2.0},
      {{3, 4}, 16, {2.5, 3, 3.5}, 2, 0.0, {4}, 2.0}}},
};

TEST(HoldLinear, ShortStreamsGiveExactFramesAndState) {
    for (const Stream &s : streams) {
        SCOPED_TRACE(s.name);
        SRC_STATE *state = make(s.converter, s.channels);
        ASSERT_NE(state, nullptr);
        if (s.start_ratio > 0) {
            ASSERT_EQ(src_set_ratio(state, s.start_ratio), SRC_E_OK);
        }
        int index = 0;
        for (const Block &b : s.blocks) {
            SCOPED_TRACE("block " + std::to_string(index++));
            const Result r = convert(state, b.in, b.out_frames, s.ratio);
            ASSERT_EQ(r.code, SRC_E_OK);
            ASSERT_EQ(r.out.size(), b.out.size());
            for (std::size_t i = 0; i < b.out.size(); ++i) {
                if (b.tolerance == 0.0) {
                    EXPECT_EQ(r.out[i], b.out[i]) << "sample " << i;
                } else {
                    EXPECT_NEAR(r.out[i], b.out[i], b.tolerance) << "sample " << i;
                }
            }
            EXPECT_EQ(r.used, b.used);
            if (b.tolerance == 0.0) {
                EXPECT_EQ(state->carry_pos, b.carry);
            } else {
                EXPECT_NEAR(state->carry_pos, b.carry, b.tolerance);
            }
            EXPECT_EQ(held_copy(state), b.held);
            EXPECT_EQ(state->cur_ratio, b.ratio_after);
        }
        src_delete(state);
    }
}

// At ratio 1.5 the last position of an 8-frame block lies a few units of the
// last place below 8: the end test rounds up and leaves the eighth frame to
// the next call, which continues without a seam.
TEST(Linear, EndTestRoundingLeavesAFrameThatTheNextCallUses) {
    SRC_STATE *state = make(SRC_CONV_LINEAR, 1);
    const Frames in = ramp_input(8);
    const Result first = convert(state, in, 64, 1.5);
    ASSERT_EQ(first.code, SRC_E_OK);
    EXPECT_EQ(first.out.size(), 12u);
    EXPECT_EQ(first.used, 7);
    EXPECT_LT(state->carry_pos, 1.0);
    EXPECT_GT(state->carry_pos, 1.0 - 1e-12);

    const Result second = convert(state, {7, 8, 9, 10}, 64, 1.5);
    ASSERT_EQ(second.code, SRC_E_OK);
    // Output i lies at position i / 1.5 of the input ramp 0, 1, 2, ..., one
    // frame behind it: the line i / 1.5 - 1, from 0 while the held start
    // frame is in play.
    Frames all = first.out;
    all.insert(all.end(), second.out.begin(), second.out.end());
    ASSERT_EQ(all.size(), 17u);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_NEAR(all[i], std::max(0.0, static_cast<double>(i) / 1.5 - 1.0), 1e-5) << i;
    src_delete(state);
}

// The hold and the linear converter ramp for any difference of ratio above
// 1e-20, far below the sinc converters' 1e-10: a change of 1.5e-12 moves the
// ratio in force to where the ramp leaves it, (n - 1) / n of the way.
TEST(HoldLinear, TinyRatioChangesStillRamp) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SCOPED_TRACE(converter);
        const double cur = 1.5, target = 1.5 * (1.0 + 1e-12);
        ASSERT_NE(cur, target);
        SRC_STATE *state = make(converter, 2);
        ASSERT_EQ(src_set_ratio(state, cur), SRC_E_OK);
        const Result r = convert(state, Frames(2 * 64, 0.5f), 8, target);
        ASSERT_EQ(r.code, SRC_E_OK);
        ASSERT_EQ(r.out.size(), 16u);
        EXPECT_EQ(state->cur_ratio, ramp_ratio(cur, target, 14, 16));
        EXPECT_NE(state->cur_ratio, cur);
        src_delete(state);
    }
}

// ---- what does not convert ----------------------------------------------------

TEST(HoldLinear, EmptyBlockChangesNothingEvenWhenTheHeldFrameIsDue) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SRC_STATE *state = make(converter, 2);
        ASSERT_EQ(convert(state, {1, 2, 3, 4}, 3, 2.0).code, SRC_E_OK);
        const double carry = state->carry_pos, ratio = state->cur_ratio;
        ASSERT_LT(carry, 1.0);
        const Frames held = held_copy(state);
        const Result r = convert(state, {}, 16, 0.5);
        EXPECT_EQ(r.code, SRC_E_OK);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(r.used, 0);
        EXPECT_EQ(state->carry_pos, carry);
        EXPECT_EQ(state->cur_ratio, ratio);
        EXPECT_EQ(held_copy(state), held);
        src_delete(state);
    }
}

// The hold writes a position of exactly the block's last frame in the same
// call. When the output fills just before it, the frame is due in the next
// call, and a call without input (the drain at the end) still writes it:
// the stream does not depend on the room given per call.
TEST(Hold, FrameDueAtTheEndIsWrittenByAnEmptyBlock) {
    const Frames in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Frames expected = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (long room : {64L, 11L, 10L, 1L}) {
        SCOPED_TRACE(room);
        SRC_STATE *state = make(SRC_CONV_ZOH, 1);
        Frames all;
        long used = 0;
        for (int call = 0; call < 100; ++call) {
            const Result r = convert(state, Frames(in.begin() + used, in.end()), room, 1.0);
            ASSERT_EQ(r.code, SRC_E_OK);
            used += r.used;
            all.insert(all.end(), r.out.begin(), r.out.end());
            if (used == static_cast<long>(in.size()) && r.out.empty())
                break;
        }
        EXPECT_EQ(all, expected);
        // Written once: the position has moved past it.
        EXPECT_EQ(state->carry_pos, 1.0);
        EXPECT_TRUE(convert(state, {}, 4, 1.0).out.empty());
        src_delete(state);
    }
}

TEST(HoldLinear, NoOutputRoomStillMovesThePositionThroughTheBlock) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SRC_STATE *state = make(converter, 1);
        ASSERT_EQ(convert(state, {9}, 0, 1.0).code, SRC_E_OK);  // primes, writes nothing
        state->carry_pos = 2.5;
        const Result r = convert(state, {1, 2, 3, 4}, 0, 1.0);
        EXPECT_EQ(r.code, SRC_E_OK);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(r.used, 2);
        EXPECT_EQ(state->carry_pos, 0.5);
        EXPECT_EQ(held_copy(state), Frames{2});
        src_delete(state);
    }
}

TEST(HoldLinear, InvalidRatioInForceIsReportedAfterPriming) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        for (double bad : {300.0, std::numeric_limits<double>::quiet_NaN()}) {
            SRC_STATE *state = make(converter, 1);
            state->cur_ratio = bad;
            state->carry_pos = 0.25;
            const Result r = convert(state, {5, 6}, 8, 1.0);
            EXPECT_EQ(r.code, SRC_E_STATE_CORRUPT);
            EXPECT_TRUE(primed(state));
            EXPECT_EQ(held_copy(state), Frames{5});
            EXPECT_EQ(state->carry_pos, 0.25);
            if (std::isnan(bad)) {
                EXPECT_TRUE(std::isnan(state->cur_ratio));
            } else {
                EXPECT_EQ(state->cur_ratio, bad);
            }
            src_delete(state);
        }
    }
}

TEST(HoldLinear, MissingPrivateRecordIsReportedOnlyWhenThereIsInput) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SRC_STATE *state = make(converter, 1);
        void *record = state->priv;
        state->priv = nullptr;
        EXPECT_EQ(convert(state, {}, 8, 1.0).code, SRC_E_OK);
        EXPECT_EQ(convert(state, {1}, 8, 1.0).code, SRC_E_NO_PRIVATE);
        EXPECT_EQ(src_clone(state, nullptr), nullptr);
        state->ops->reset(state);  // nothing to clear, nothing happens
        state->priv = record;
        src_delete(state);
    }
}

TEST(HoldLinear, EndOfInputFlagMakesNoDifference) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SRC_STATE *a = make(converter, 2), *b = make(converter, 2);
        const Frames in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        for (double ratio : {2.0, 0.7}) {
            const Result ra = convert(a, in, 7, ratio, 0);
            const Result rb = convert(b, in, 7, ratio, 1);
            EXPECT_EQ(ra.out, rb.out);
            EXPECT_EQ(ra.used, rb.used);
            EXPECT_EQ(a->carry_pos, b->carry_pos);
            EXPECT_EQ(a->cur_ratio, b->cur_ratio);
            EXPECT_EQ(held_copy(a), held_copy(b));
        }
        src_delete(a);
        src_delete(b);
    }
}

TEST(HoldLinear, ResetPrimesAgainFromTheNextBlock) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SRC_STATE *state = make(converter, 1);
        ASSERT_EQ(convert(state, {1, 2, 3}, 16, 0.7).code, SRC_E_OK);
        ASSERT_EQ(src_reset(state), SRC_E_OK);
        EXPECT_FALSE(primed(state));
        EXPECT_EQ(held_copy(state), Frames{0});
        SRC_STATE *fresh = make(converter, 1);
        const Result after = convert(state, {4, 5, 6}, 16, 2.0);
        const Result reference = convert(fresh, {4, 5, 6}, 16, 2.0);
        EXPECT_EQ(after.out, reference.out);
        EXPECT_EQ(after.out.front(), 4.0f);
        EXPECT_EQ(state->carry_pos, fresh->carry_pos);
        src_delete(state);
        src_delete(fresh);
    }
}

TEST(HoldLinear, RecordsCarryTheirMarkers) {
    SRC_STATE *hold = make(SRC_CONV_ZOH, 1), *linear = make(SRC_CONV_LINEAR, 1);
    EXPECT_EQ(static_cast<HOLD_STATE *>(hold->priv)->marker, 0x06F70A93u);
    EXPECT_EQ(static_cast<LINEAR_STATE *>(linear->priv)->marker, 0x0787C4FCu);
    EXPECT_EQ(hold->ops, &hold_ops);
    EXPECT_EQ(linear->ops, &linear_ops);
    EXPECT_EQ(hold_ops.process_constant, hold_ops.process_varying);
    EXPECT_EQ(linear_ops.process_constant, linear_ops.process_varying);
    src_delete(hold);
    src_delete(linear);
}

TEST(HoldLinear, LookupsAnswerOnlyTheirOwnId) {
    EXPECT_STREQ(hold_name(3), "ZOH Interpolator");
    EXPECT_STREQ(hold_description(3), "Zero order hold interpolator, very fast, poor quality.");
    EXPECT_STREQ(linear_name(4), "Linear Interpolator");
    EXPECT_STREQ(linear_description(4), "Linear interpolator, very fast, poor quality.");
    for (int id : {-1, 0, 1, 2, 5, INT_MIN}) {
        EXPECT_EQ(hold_name(id), nullptr) << id;
        EXPECT_EQ(hold_description(id), nullptr) << id;
        EXPECT_EQ(linear_name(id), nullptr) << id;
        EXPECT_EQ(linear_description(id), nullptr) << id;
    }
    EXPECT_EQ(hold_name(4), nullptr);
    EXPECT_EQ(linear_name(3), nullptr);
}

// ---- clones ---------------------------------------------------------------------

TEST(HoldLinear, CloneContinuesExactlyAndSharesNothing) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SCOPED_TRACE(converter);
        const Frames first = {1, -1, 2, -2, 3, -3};
        const Frames next = {4, -4, 5, -5, 6, -6, 7, -7};
        SRC_STATE *source = make(converter, 2), *reference = make(converter, 2);
        ASSERT_EQ(convert(source, first, 4, 2.0).code, SRC_E_OK);
        ASSERT_EQ(convert(reference, first, 4, 2.0).code, SRC_E_OK);
        int error = -1;
        SRC_STATE *copy = src_clone(source, &error);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(error, SRC_E_OK);
        EXPECT_NE(copy->priv, source->priv);
        EXPECT_NE(held_frame(copy), held_frame(source));
        // Scribbling on the source's held frame must not reach the copy.
        held_frame(source)[0] = 99.0f;
        for (double ratio : {2.0, 1.3, 0.6}) {
            const Result a = convert(copy, next, 5, ratio);
            const Result b = convert(reference, next, 5, ratio);
            EXPECT_EQ(a.out, b.out) << ratio;
            EXPECT_EQ(a.used, b.used);
            EXPECT_EQ(copy->carry_pos, reference->carry_pos);
            EXPECT_EQ(copy->cur_ratio, reference->cur_ratio);
        }
        src_delete(source);
        src_delete(copy);
        src_delete(reference);
    }
}

// ---- counts that do not fit -------------------------------------------------------

// A block that claims more frames than a signed count can hold in samples is
// taken in part; the converter reads and writes only what it needs, and the
// counts it reports stay within the block.
TEST(HoldLinear, HugeFrameCountsAreLimitedWithoutOverflow) {
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SCOPED_TRACE(converter);
        const int channels = 3;
        SRC_STATE *state = make(converter, channels);
        std::vector<float> buffer(200 * channels, 0.0f);
        for (int i = 0; i < 100 * channels; ++i)
            buffer[static_cast<std::size_t>(100 * channels + i)] = static_cast<float>(i / channels);

        // Claimed input beyond any count; output below it, so only the
        // output's extent takes part in the overlap test.
        SRC_DATA data{};
        data.data_out = buffer.data();
        data.out_frames = 10;
        data.data_in = buffer.data() + 100 * channels;
        data.in_frames = LONG_MAX;
        data.ratio = 1.0;
        ASSERT_EQ(src_process(state, &data), SRC_E_OK);
        EXPECT_EQ(data.out_frames_made, 10);
        EXPECT_EQ(data.in_frames_used, 10);
        EXPECT_EQ(buffer[0], 0.0f);
        EXPECT_EQ(buffer[9 * channels + 2], 8.0f);

        // Claimed output room beyond any count, input below it.
        SRC_STATE *other = make(converter, channels);
        std::vector<float> both(1050 * channels, -7.0f);
        std::fill(both.begin(), both.begin() + 50 * channels, 0.5f);
        float *room = both.data() + 50 * channels;
        SRC_DATA wide{};
        wide.data_in = both.data();
        wide.in_frames = 50;
        wide.data_out = room;
        wide.out_frames = LONG_MAX / 2 + 7;
        wide.ratio = 1.0;
        ASSERT_EQ(src_process(other, &wide), SRC_E_OK);
        EXPECT_EQ(wide.in_frames_used, 50);
        EXPECT_EQ(wide.out_frames_made, converter == SRC_CONV_ZOH ? 51 : 50);
        EXPECT_EQ(room[static_cast<std::size_t>(wide.out_frames_made * channels)], -7.0f);
        src_delete(state);
        src_delete(other);
    }
}

// Where long has 32 bits, a position up to a step of 256 frames beyond a
// block, in samples, must still fit: wider channel counts are refused.
// At the widest count accepted there, the slowest ratio carries the
// position far past a one-frame block and the counts stay exact.
TEST(HoldLinear, WidestChannelCountsKeepTheirPositionsInRange) {
    const long widest_32bit = 2147483647L / (2 * held_frame::kReach);
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        SCOPED_TRACE(converter);
        int error = -1;
        if (held_frame::kMostChannels < INT_MAX) {
            EXPECT_EQ(src_new(converter, static_cast<int>(held_frame::kMostChannels) + 1, &error), nullptr);
            EXPECT_EQ(error, SRC_E_CHANNELS);
        }
        const int channels = static_cast<int>(widest_32bit);
        SRC_STATE *state = src_new(converter, channels, &error);
        ASSERT_NE(state, nullptr);
        Frames in(static_cast<std::size_t>(channels), 0.25f);
        const Result first = convert(state, in, 4, SRC_RATIO_MIN);
        EXPECT_EQ(first.code, SRC_E_OK);
        EXPECT_EQ(first.used, 1);
        EXPECT_EQ(first.out.size(), static_cast<std::size_t>(channels));
        EXPECT_EQ(state->carry_pos, 255.0);
        const Result next = convert(state, in, 4, SRC_RATIO_MIN);
        EXPECT_EQ(next.used, 1);
        EXPECT_TRUE(next.out.empty());
        EXPECT_EQ(state->carry_pos, 254.0);
        src_delete(state);
    }
}

// ---- any cut of the stream gives the same frames -------------------------------

// The whole stream with ample room: one call, and a second one when the end
// test of the first left its last frame unconsumed.
Frames one_call(int converter, int channels, const Frames &in, double ratio) {
    SRC_STATE *state = make(converter, channels);
    const long frames = static_cast<long>(in.size()) / channels;
    Frames all;
    long used = 0;
    for (int calls = 0; used < frames && calls < 4; ++calls) {
        const Frames rest(in.begin() + used * channels, in.end());
        const Result r = convert(state, rest, static_cast<long>(frames * ratio) + 16, ratio);
        EXPECT_EQ(r.code, SRC_E_OK);
        used += r.used;
        all.insert(all.end(), r.out.begin(), r.out.end());
    }
    EXPECT_EQ(used, frames);
    src_delete(state);
    return all;
}

Frames random_cuts(int converter, int channels, const Frames &in, double ratio, std::mt19937 &rng) {
    SRC_STATE *state = make(converter, channels);
    const long frames = static_cast<long>(in.size()) / channels;
    std::uniform_int_distribution<long> size(1, 40), zero(0, 7);
    Frames all;
    long used = 0;
    int calls = 0;
    // Through the end: once the input is used up, empty blocks with room
    // until no more frames come.
    while (calls++ < 100000) {
        const long offered = std::min(size(rng), frames - used);
        const long room = zero(rng) == 0 ? 0 : size(rng);
        const Frames block(in.begin() + used * channels, in.begin() + (used + offered) * channels);
        const Result r = convert(state, block, offered > 0 ? room : std::max(room, 1L), ratio);
        EXPECT_EQ(r.code, SRC_E_OK);
        EXPECT_LE(r.used, offered);
        used += r.used;
        all.insert(all.end(), r.out.begin(), r.out.end());
        if (offered == 0 && r.out.empty())
            break;
    }
    src_delete(state);
    return all;
}

TEST(HoldLinear, AnyCutOfInputAndOutputGivesTheFramesOfOneCall) {
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        for (int channels : {1, 3}) {
            for (double ratio : {0.5, 1.0, 2.0, std::sqrt(2.0), 1.0 / std::sqrt(3.0)}) {
                for (int trial = 0; trial < 6; ++trial) {
                    SCOPED_TRACE(::testing::Message() << "converter " << converter << " channels " << channels
                                                      << " ratio " << ratio << " trial " << trial);
                    Frames in(static_cast<std::size_t>(300 * channels));
                    for (float &x : in)
                        x = sample(rng);
                    const Frames whole = one_call(converter, channels, in, ratio);
                    const Frames cut = random_cuts(converter, channels, in, ratio, rng);
                    EXPECT_EQ(cut, whole);
                }
            }
        }
    }
}

}  // namespace
