// The multi-channel sinc routines: the start correction in whole frames,
// the end-of-stream comparison, and the agreement of the fixed-count
// routines with the general one and with mono conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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

TEST(SincStartCorrection, DroppedTapsAreRoundedUpToWholeFrames) {
    // Ratio 1, fraction 0 on the fastest table: 19 strides per half.
    const int strides = 19;
    struct Case {
        int channels;
        int start;      // buf_pos - channels x strides
        int first_read; // where the walk lands
    } cases[] = {{2, -3, 1}, {6, -12, 0}, {3, -1, 2}, {1, -4, 0}};
    for (const Case &c : cases) {
        std::vector<float> buffer(1000, 0.0f);
        SINC_FRAME f = sinc_frame_for(buffer.data(), fastest_table.coeffs, FASTEST_TABLE_LEN - 2);
        const double scaled_step = sinc_scaled_step(1.0, fastest_table.step);
        sinc_frame_set_ratio(f, scaled_step, fastest_table.step);
        f.buf_pos = c.start + c.channels * strides;
        f.tap_offset = sinc_tap_offset(0.0, scaled_step);
        const int dropped = (c.first_read - c.start) / c.channels;
        const float expected = fastest_table.coeffs[128 * (strides - dropped)];
        std::vector<double> left(c.channels), right(c.channels);
        std::vector<float> out(c.channels);
        for (int j = 0; j < c.first_read + c.channels; ++j) {
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            buffer[j] = 1.0f;
            sinc_kernel<0>(f, c.channels, left.data(), right.data(), out.data());
            for (int ch = 0; ch < c.channels; ++ch) {
                // The unit sample is read by channel j - first_read of the
                // first frame the walk reaches, and by no tap before it.
                const float want = (j >= c.first_read && ch == j - c.first_read) ? expected : 0.0f;
                EXPECT_EQ(out[ch], want) << c.channels << " channels, sample " << j << ", channel " << ch;
            }
        }
    }
}

// ---- the end of the stream -------------------------------------------------------

// Two channels at buf_pos 98 and one channel at 49 stand at the same input
// frame 49.5; the sample indices are compared with frame counts, so the
// stereo converter still makes this frame and the mono one does not.
TEST(SincEndOfStream, OneAndTwoChannelsCompareDifferently) {
    StatePtr stereo = make(SRC_CONV_SINC_FASTEST, 2);
    place(stereo.get(), 98, 100 + 45, 0.5, 1.0, 100);
    float out[8] = {};
    SRC_DATA d = run(stereo.get(), out, 4, 1.0);
    EXPECT_EQ(d.out_frames_made, 1);
    EXPECT_EQ(priv_of(stereo.get())->staging.buf_pos, 100);
    d = run(stereo.get(), out, 4, 1.0);
    EXPECT_EQ(d.out_frames_made, 0) << "the stream has ended";

    StatePtr mono = make(SRC_CONV_SINC_FASTEST, 1);
    place(mono.get(), 49, 50 + 25, 0.5, 1.0, 50);
    d = run(mono.get(), out, 4, 1.0);
    EXPECT_EQ(d.out_frames_made, 0);
}

// Equality stops several channels but not one: (98 + 0.0) + 2.0 == 100.
TEST(SincEndOfStream, EqualityStopsOnlySeveralChannels) {
    StatePtr stereo = make(SRC_CONV_SINC_FASTEST, 2);
    place(stereo.get(), 98, 100 + 83, 0.0, 0.5, 100);  // reach_len 78 at ratio 0.5
    float out[8] = {};
    EXPECT_EQ(run(stereo.get(), out, 4, 0.5).out_frames_made, 0);

    StatePtr mono = make(SRC_CONV_SINC_FASTEST, 1);
    place(mono.get(), 98, 100 + 44, 0.0, 0.5, 100);  // reach_len 39
    EXPECT_EQ(run(mono.get(), out, 4, 0.5).out_frames_made, 1);
}

// ---- fixed counts against the general routine --------------------------------------

template <int N>
const SRC_OPS *fixed_ops() {
    static const SRC_OPS ops = {sinc_process<N>, sinc_process<N>, sinc_clear, sinc_clone, sinc_release};
    return &ops;
}

const SRC_OPS *general_ops() { return fixed_ops<0>(); }

template <int N>
void expect_fixed_matches_general(int id, long frames, std::uint32_t seed) {
    const int C = N;
    Lcg rng{seed * 7u + 1u};
    std::vector<float> in(static_cast<std::size_t>(frames) * C);
    for (float &v : in)
        v = rng.sample();
    // One channel compares differently at the end of the stream, so its
    // stream is left open; every other count runs through its end.
    const bool finish = C > 1;
    StatePtr a = make(id, C), b = make(id, C);
    a->ops = fixed_ops<N>();
    b->ops = general_ops();
    const Stream fa = push_random(a.get(), in, frames, seed, finish);
    const Stream fb = push_random(b.get(), in, frames, seed, finish);
    ASSERT_EQ(fa.error, SRC_E_OK) << C;
    ASSERT_EQ(fb.error, SRC_E_OK) << C;
    EXPECT_EQ(fa.used, frames) << C;
    EXPECT_EQ(fa.used, fb.used) << C;
    ASSERT_EQ(fa.made, fb.made) << C;
    EXPECT_GT(fa.made, frames / 4) << C;
    EXPECT_EQ(std::memcmp(fa.out.data(), fb.out.data(), fa.out.size() * sizeof(float)), 0) << C << " channels";
    EXPECT_EQ(priv_of(a.get())->staging.buf_pos, priv_of(b.get())->staging.buf_pos);
    EXPECT_EQ(a->carry_pos, b->carry_pos);
    EXPECT_EQ(a->cur_ratio, b->cur_ratio);
}

TEST(SincChannels, FixedCountsGiveTheBitsOfTheGeneralRoutine) {
    expect_fixed_matches_general<1>(SRC_CONV_SINC_FASTEST, 6000, 1);
    expect_fixed_matches_general<1>(SRC_CONV_SINC_MEDIUM, 3000, 2);
    expect_fixed_matches_general<2>(SRC_CONV_SINC_FASTEST, 6000, 3);
    expect_fixed_matches_general<2>(SRC_CONV_SINC_BEST, 1500, 4);
    expect_fixed_matches_general<3>(SRC_CONV_SINC_FASTEST, 4000, 5);
    expect_fixed_matches_general<4>(SRC_CONV_SINC_MEDIUM, 3000, 6);
    expect_fixed_matches_general<5>(SRC_CONV_SINC_FASTEST, 4000, 7);
    expect_fixed_matches_general<6>(SRC_CONV_SINC_FASTEST, 4000, 8);
    expect_fixed_matches_general<6>(SRC_CONV_SINC_MEDIUM, 2000, 9);
    expect_fixed_matches_general<7>(SRC_CONV_SINC_FASTEST, 3000, 10);
    expect_fixed_matches_general<8>(SRC_CONV_SINC_FASTEST, 3000, 11);
    expect_fixed_matches_general<16>(SRC_CONV_SINC_FASTEST, 2000, 12);
    expect_fixed_matches_general<128>(SRC_CONV_SINC_FASTEST, 600, 13);
}

// The routines installed for 1, 2, 4 and 6 channels are the fixed-count ones.
TEST(SincChannels, InstalledRoutinesAreTheFixedCounts) {
    EXPECT_EQ(sinc_ops_1ch.process_constant, &sinc_process_1ch);
    EXPECT_EQ(sinc_ops_2ch.process_constant, &sinc_process_2ch);
    EXPECT_EQ(sinc_ops_4ch.process_constant, &sinc_process_4ch);
    EXPECT_EQ(sinc_ops_6ch.process_constant, &sinc_process_6ch);
    EXPECT_EQ(sinc_ops_nch.process_constant, &sinc_process_nch);
}

// Each channel of an interleaved stream is filtered as a mono converter
// filters it alone: same taps, same weights, same order of summation.
TEST(SincChannels, EachChannelIsFilteredAsAMonoStream) {
    for (int C : {2, 3, 4, 6, 9}) {
        const long frames = 3000;
        Lcg rng{static_cast<std::uint32_t>(100 + C)};
        std::vector<float> in(frames * C);
        for (float &v : in)
            v = rng.sample();
        StatePtr multi = make(SRC_CONV_SINC_FASTEST, C);
        const Stream m = push_random(multi.get(), in, frames, 40u + C, false);
        ASSERT_EQ(m.error, SRC_E_OK);
        for (int c = 0; c < C; ++c) {
            std::vector<float> mono_in(frames);
            for (long i = 0; i < frames; ++i)
                mono_in[i] = in[i * C + c];
            StatePtr mono = make(SRC_CONV_SINC_FASTEST, 1);
            const Stream one = push_random(mono.get(), mono_in, frames, 40u + C, false);
            ASSERT_EQ(one.error, SRC_E_OK);
            ASSERT_EQ(one.made, m.made) << C << " channels, channel " << c;
            long differ = 0;
            for (long j = 0; j < m.made; ++j)
                differ += std::memcmp(&one.out[j], &m.out[j * C + c], sizeof(float)) != 0;
            EXPECT_EQ(differ, 0) << C << " channels, channel " << c;
        }
    }
}

}  // namespace
