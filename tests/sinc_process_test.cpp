// The sinc driver loop with the single-channel kernel: the taps of one
// frame, the ends of a call, the ratio ramp and the start correction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/arith.h"
#include "frame/internal.h"
#include "quilvane.h"
#include "sinc/sinc_driver.h"
#include "sinc/sinc_kernel.h"
#include "sinc/sinc_process.h"
#include "sinc/sinc_state.h"
#include "sinc/tables/coeff_table.h"
#include "tests/sinc_test_util.h"

namespace {

using namespace sinc_test;

// ---- one frame of the fastest table, tap by tap ----------------------------

// Fastest table, ratio 2, position 30.25. A unit sample at one buffer index
// shows the weight of the tap that reads it: with fraction 0 at every tap,
// the weight is a table entry exactly.
TEST(SincOneFrame, TapsOfOneFrame) {
    StatePtr s = make(SRC_CONV_SINC_FASTEST, 1);
    for (int j = 0; j < 60; ++j) {
        place(s.get(), 30, 51, 0.25, 2.0);
        priv_of(s.get())->staging.buffer[j] = 1.0f;
        float out = -1.0f;
        const SRC_DATA d = run(s.get(), &out, 1, 2.0);
        ASSERT_EQ(d.out_frames_made, 1) << j;
        float expected = 0.0f;
        if (j >= 12 && j <= 30)
            expected = fastest_table.coeffs[2336 - 128 * (j - 12)];  // left: 2336 down to 32
        else if (j >= 31 && j <= 49)
            expected = fastest_table.coeffs[2400 - 128 * (49 - j)];  // right: 2400 down to 96
        EXPECT_EQ(out, expected) << "sample " << j;
    }
    // The position advanced by 0.5: same input frame, fraction 0.75.
    EXPECT_EQ(priv_of(s.get())->staging.buf_pos, 30);
    EXPECT_EQ(s->carry_pos, 0.75);
    EXPECT_EQ(s->cur_ratio, 2.0);
}

static_assert(SHIFT_BITS == 12 && SINC_FIXED_ONE == 4096 && SINC_FIXED_FRACTION == 4095 &&
                  SINC_FIXED_SCALE == 4096.0 && SINC_FIXED_UNIT * 4096.0 == 1.0,
              "table positions have 12 fraction bits");

// The frame of the fastest table at ratio 1.5 and fraction 0.25, as the
// driver makes it; below ratio 1 the stride and the gain shrink with it.
TEST(SincOneFrame, FilterValuesOfTheFrame) {
    SINC_FRAME f = sinc_frame_for(nullptr, fastest_table.coeffs, FASTEST_TABLE_LEN - 2);
    const double scaled_step = sinc_scaled_step(1.5, fastest_table.step);
    sinc_frame_set_ratio(f, scaled_step, fastest_table.step);
    f.tap_offset = sinc_tap_offset(0.25, scaled_step);
    EXPECT_EQ(scaled_step, 128.0);
    EXPECT_EQ(f.out_scale, 1.0);
    EXPECT_EQ(f.tap_offset, 131072);
    EXPECT_EQ(sinc_tap_offset_in_range(0.25, scaled_step), 131072);
    EXPECT_EQ(f.fixed_step, 524288);
    EXPECT_EQ(f.tap_limit, 10084352);
    const int left_count = (f.tap_limit - f.tap_offset) / f.fixed_step;
    EXPECT_EQ(left_count, 18);
    EXPECT_EQ(f.tap_offset + left_count * f.fixed_step, 9568256);
    const int first = f.fixed_step - f.tap_offset;
    EXPECT_EQ(first, 393216);
    EXPECT_EQ((f.tap_limit - first) / f.fixed_step, 18);
    EXPECT_EQ(first + 18 * f.fixed_step, 9830400);

    const double half = sinc_scaled_step(0.5, fastest_table.step);
    sinc_frame_set_ratio(f, half, fastest_table.step);
    EXPECT_EQ(half, 64.0);
    EXPECT_EQ(f.fixed_step, 262144);
    EXPECT_EQ(f.out_scale, 0.5);
    EXPECT_EQ(sinc_tap_offset(0.3, half), static_cast<int>(std::lrint((0.3 * 64.0) * 4096.0)));
    EXPECT_TRUE(sinc_tap_offsets_in_range(half));
    EXPECT_FALSE(sinc_tap_offsets_in_range(262144.0)) << "2^18 entries a frame: offsets up to 2^30";
}

// Interpolation between entries: k from the high bits, the fraction from
// the low 12, the difference in single precision.
TEST(SincKernel, WeightInterpolatesBetweenNeighbours) {
    const float *c = fastest_table.coeffs;
    const int k = 777;
    for (int frac : {0, 1, 2048, 4095}) {
        const float diff = c[k + 1] - c[k];
        const double expected =
            static_cast<double>(c[k]) + (frac / static_cast<double>(SINC_FIXED_ONE)) * static_cast<double>(diff);
        EXPECT_EQ(sinc_weight(c, (k << SHIFT_BITS) + frac), expected) << frac;
    }
    // At the end of the half the fraction is 0 and the zero entry adds nothing.
    EXPECT_EQ(sinc_weight(c, 2462 << SHIFT_BITS), static_cast<double>(c[2462]));
}

// ---- the ends of a call -----------------------------------------------------

// A ramp's advance splits its position without rint: the same fraction as
// unit_fraction at ties (rounded to even), next to whole frames, at the
// smallest and largest increments, and on random positions.
TEST(SincAdvance, PositionFractionIsUnitFraction) {
    const double kPositions[] = {0.0,     0.5,    1.5,   2.5,   255.5,  1e-300, 0.25,
                                 1.0 - 0x1p-53, 1.0,   1.0 + 0x1p-52, 3.0 - 0x1p-51, 256.99,
                                 1.0 / 256, 257.0 - 0x1p-44};
    for (double x : kPositions) {
        const double want = unit_fraction(x), got = sinc_position_fraction(x);
        EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want)) << x << ": " << want << " against " << got;
    }
    std::mt19937_64 rng(257);
    std::uniform_real_distribution<double> position(0.0, 257.0);
    for (int i = 0; i < 100000; ++i) {
        const double x = position(rng);
        const double want = unit_fraction(x), got = sinc_position_fraction(x);
        ASSERT_EQ(0, std::memcmp(&want, &got, sizeof want)) << x;
    }
}

TEST(SincCall, ExactlyReachLenAheadAsksForStagingAndThenEnds) {
    StatePtr s = make(SRC_CONV_SINC_FASTEST, 1);
    place(s.get(), 30, 50, 0.25, 2.0);  // 20 ahead, reach_len 20
    s->last_error = SRC_E_STAGING_LEN;
    float out[4] = {};
    std::vector<float> in(8, 0.5f);
    SRC_DATA d{};
    d.data_in = in.data();
    d.in_frames = 0;
    d.data_out = out;
    d.out_frames = 4;
    d.ratio = 2.0;
    ASSERT_EQ(sinc_process_1ch(s.get(), &d), SRC_E_OK);
    EXPECT_EQ(d.out_frames_made, 0);
    EXPECT_EQ(d.in_frames_used, 0);
    EXPECT_EQ(s->last_error, SRC_E_OK) << "a successful staging clears the recorded code";

    place(s.get(), 30, 51, 0.25, 2.0);  // one more sample: the frame is made
    d = SRC_DATA{};
    d.data_out = out;
    d.out_frames = 4;
    d.ratio = 2.0;
    ASSERT_EQ(sinc_process_1ch(s.get(), &d), SRC_E_OK);
    EXPECT_EQ(d.out_frames_made, 2) << "both frames at input frame 30";
}

TEST(SincCall, NoOutputRoomMovesOnlyTheWholeCarriedFrames) {
    StatePtr s = make(SRC_CONV_SINC_MEDIUM, 2);
    place(s.get(), 100, 400, 3.25, 1.5);
    std::vector<float> in(2 * 50, 0.5f);
    SRC_DATA d{in.data(), nullptr, 50, 0, 0, 0, 1, 0.9};
    ASSERT_EQ(sinc_process_2ch(s.get(), &d), SRC_E_OK);
    EXPECT_EQ(d.out_frames_made, 0);
    EXPECT_EQ(d.in_frames_used, 0);
    EXPECT_EQ(priv_of(s.get())->staging.buf_pos, 106);
    EXPECT_EQ(priv_of(s.get())->staging.buf_end, 400) << "nothing staged";
    EXPECT_EQ(s->carry_pos, 0.25);
    EXPECT_EQ(s->cur_ratio, 1.5);
}

TEST(SincCall, RatioInForceIsChecked) {
    StatePtr s = make(SRC_CONV_SINC_FASTEST, 1);
    float out[8];
    std::vector<float> in(64, 0.25f);
    for (double ratio : {SRC_RATIO_MIN, SRC_RATIO_MAX}) {
        src_reset(s.get());
        s->cur_ratio = ratio;
        SRC_DATA d{in.data(), out, 64, 8, 0, 0, 0, ratio};
        EXPECT_EQ(sinc_process_1ch(s.get(), &d), SRC_E_OK) << ratio;
    }
    for (double ratio : {std::nextafter(SRC_RATIO_MIN, 0.0), std::nextafter(SRC_RATIO_MAX, 1e9), std::nan(""), 0.0}) {
        src_reset(s.get());
        s->cur_ratio = ratio;
        s->last_error = 7;
        SRC_DATA d{in.data(), out, 64, 8, 33, 44, 0, 1.0};
        EXPECT_EQ(sinc_process_1ch(s.get(), &d), SRC_E_STATE_CORRUPT) << ratio;
        EXPECT_EQ(d.in_frames_used, 33) << "block untouched";
        EXPECT_EQ(d.out_frames_made, 44);
        EXPECT_EQ(s->last_error, 7);
        EXPECT_EQ(priv_of(s.get())->call.in_total, 64) << "the counters are set before the check";
        EXPECT_EQ(priv_of(s.get())->call.out_total, 8);
    }
    SRC_STATE bare{};
    bare.channels = 1;
    bare.cur_ratio = 1.0;
    SRC_DATA d{in.data(), out, 64, 8, 0, 0, 0, 1.0};
    EXPECT_EQ(sinc_process_1ch(&bare, &d), SRC_E_NO_PRIVATE);
    EXPECT_EQ(sinc_process_nch(&bare, &d), SRC_E_NO_PRIVATE);
}

// ---- the ratio ramp ----------------------------------------------------------

// The first frame is made at the ratio in force, the last (n - 1)/n of the
// way to the target, and cur_ratio keeps that; a difference of 1e-10 or less
// is no ramp.
TEST(SincRamp, RatioOfTheLastFrameIsKept) {
    for (int channels : {1, 2, 3}) {
        StatePtr s = make(SRC_CONV_SINC_FASTEST, channels);
        std::vector<float> in(channels * 4000, 0.125f), out(channels * 100);
        SRC_DATA d{in.data(), out.data(), 4000, 100, 0, 0, 0, 1.0};
        ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
        ASSERT_EQ(d.out_frames_made, 100);
        const long used = d.in_frames_used;

        d = SRC_DATA{in.data() + used * channels, out.data(), 4000 - used, 100, 0, 0, 0, 1.7};
        ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
        ASSERT_EQ(d.out_frames_made, 100);
        EXPECT_EQ(s->cur_ratio, ramp_ratio(1.0, 1.7, 99L * channels, 100L * channels)) << channels;

        d = SRC_DATA{in.data(), out.data(), 0, 1, 0, 0, 0, 0.5};
        const double before = s->cur_ratio;
        ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
        ASSERT_EQ(d.out_frames_made, 1);
        EXPECT_EQ(s->cur_ratio, before) << "the first frame is made at the ratio in force";
    }
    StatePtr s = make(SRC_CONV_SINC_FASTEST, 1);
    std::vector<float> in(4000, 0.125f), out(100);
    for (double delta : {0.5e-10, 1e-10 * 0.99}) {
        src_reset(s.get());
        src_set_ratio(s.get(), 1.0);
        SRC_DATA d{in.data(), out.data(), 4000, 100, 0, 0, 0, 1.0 + delta};
        ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
        EXPECT_EQ(s->cur_ratio, 1.0) << delta;
    }
    src_reset(s.get());
    src_set_ratio(s.get(), 1.0);
    SRC_DATA d{in.data(), out.data(), 4000, 100, 0, 0, 0, 1.0 + 2e-10};
    ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
    EXPECT_GT(s->cur_ratio, 1.0);
}

// ---- the queued entries ------------------------------------------------------

// A run writes only the positions of the entries an earlier call readied,
// while the ratio stays. Where the ratio was set between calls (no ramp),
// the ready entries hold the new stride and gain, also where only the gain
// moved (two ratios below 1 whose strides round alike).
TEST(SincQueue, ReadyEntriesHoldTheLatestCallsStrideAndGain) {
    struct Case {
        const char *moves;
        double first, then;
        bool stride_moves, gain_moves;
    };
    const Case cases[] = {
        {"stride and gain", 0.75, 0.6, true, true},
        {"gain only", 0.5, 0.5 + 1e-13, false, true},
        {"neither", 1.25, 1.25, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moves);
        StatePtr s = make(SRC_CONV_SINC_FASTEST, 1);
        SINC_STATE *priv = priv_of(s.get());
        SINC_FRAME was = sinc_frame_for(nullptr, fastest_table.coeffs, FASTEST_TABLE_LEN - 2);
        SINC_FRAME want = was;
        sinc_frame_set_ratio(was, sinc_scaled_step(c.first, priv->step), priv->step);
        sinc_frame_set_ratio(want, sinc_scaled_step(c.then, priv->step), priv->step);
        ASSERT_EQ(was.fixed_step != want.fixed_step, c.stride_moves);
        ASSERT_EQ(was.out_scale != want.out_scale, c.gain_moves);
        std::vector<float> in(8000, 0.25f), out(8000);
        long used = 0;
        for (double ratio : {c.first, c.then}) {
            src_set_ratio(s.get(), ratio);
            SRC_DATA d{in.data() + used, out.data(), 4000, 8000, 0, 0, 0, ratio};
            ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
            used += d.in_frames_used;
        }
        ASSERT_GT(priv->entries_ready, 0) << "the calls went in runs";
        for (int k = 0; k < priv->entries_ready; ++k) {
            EXPECT_EQ(priv->entries[k].fixed_step, want.fixed_step) << "entry " << k;
            EXPECT_EQ(std::memcmp(&priv->entries[k].out_scale, &want.out_scale, sizeof want.out_scale), 0)
                << "entry " << k;
        }
    }
}

// ---- the start correction ------------------------------------------------------

// The ratio dropped after the first frames, so the left walk would start
// before the buffer: its outermost taps are dropped, rounded up to frames.
TEST(SincStartCorrection, OneChannelStartsAtTheFirstSample) {
    StatePtr s = make(SRC_CONV_SINC_FASTEST, 1);
    // Ratio 1, fraction 0: 19 strides of 524288 would reach index 5 - 19.
    for (int j : {0, 5, 6}) {
        place(s.get(), 5, 100, 0.0, 1.0);
        priv_of(s.get())->staging.buffer[j] = 1.0f;
        float out = -1.0f;
        ASSERT_EQ(run(s.get(), &out, 1, 1.0).out_frames_made, 1);
        const float expected = j <= 5 ? fastest_table.coeffs[128 * (5 - j)] : fastest_table.coeffs[128];
        EXPECT_EQ(out, expected) << j;
    }
}

}  // namespace
