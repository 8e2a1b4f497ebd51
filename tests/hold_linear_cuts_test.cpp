// How the hold and linear streams depend on the cut: the position is re-based
// on the held frame at every call, so its rounding differs from that of one
// call over the whole input. When the stream's length times the ratio is a
// whole number, the last candidate frame lies exactly at the end of the input
// and that rounding decides whether it is made: a cut stream may then have one
// frame more or fewer than src_simple's. Every frame both make is the same to
// the bit, and otherwise the length does not depend on the cut either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "quilvane.h"

namespace {

using Frames = std::vector<float>;

Frames ramp(long frames) {
    Frames out(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(0.4 * std::sin(0.05 * static_cast<double>(i))) + 0.001f * static_cast<float>(i);
    return out;
}

Frames one_call(int converter, const Frames &in, double ratio) {
    Frames out(in.size() * 2 + 16);
    SRC_DATA d{};
    d.data_in = in.data();
    d.in_frames = static_cast<long>(in.size());
    d.data_out = out.data();
    d.out_frames = static_cast<long>(out.size());
    d.ratio = ratio;
    EXPECT_EQ(src_simple(&d, converter, 1), SRC_E_OK);
    out.resize(static_cast<std::size_t>(d.out_frames_made));
    return out;
}

// Mono input in blocks of `block` frames, then the drain; room for 64 frames
// a call.
Frames in_blocks(int converter, const Frames &in, double ratio, long block) {
    static const float no_input[1] = {0.0f};
    int error = -1;
    SRC_STATE *s = src_new(converter, 1, &error);
    EXPECT_NE(s, nullptr);
    if (s == nullptr)
        return {};
    const long frames = static_cast<long>(in.size());
    Frames out, room(64);
    long done = 0;
    for (int call = 0; call < 100000; ++call) {
        SRC_DATA d{};
        const bool draining = done >= frames;
        d.data_in = draining ? no_input : in.data() + done;
        d.in_frames = draining ? 0 : std::min(block, frames - done);
        d.data_out = room.data();
        d.out_frames = static_cast<long>(room.size());
        d.end_of_input = draining ? 1 : 0;
        d.ratio = ratio;
        EXPECT_EQ(src_process(s, &d), SRC_E_OK);
        done += d.in_frames_used;
        out.insert(out.end(), room.begin(), room.begin() + d.out_frames_made);
        if (draining && d.out_frames_made == 0)
            break;
    }
    src_delete(s);
    return out;
}

struct Cut {
    const char *what;
    int converter;
    long frames;
    double ratio;
    std::size_t one_call_frames;
    std::size_t cut_frames;  // in blocks of 1, 7 and 100 frames
};

void PrintTo(const Cut &c, std::ostream *os) { *os << c.what; }

class HoldLinearCuts : public ::testing::TestWithParam<Cut> {};

TEST_P(HoldLinearCuts, LengthsAndSamples) {
    const Cut c = GetParam();
    const Frames in = ramp(c.frames);
    const Frames whole = one_call(c.converter, in, c.ratio);
    EXPECT_EQ(whole.size(), c.one_call_frames);
    for (long block : {1L, 7L, 100L}) {
        const Frames cut = in_blocks(c.converter, in, c.ratio, block);
        EXPECT_EQ(cut.size(), c.cut_frames) << "blocks of " << block;
        const std::size_t common = std::min(cut.size(), whole.size());
        EXPECT_EQ(std::memcmp(cut.data(), whole.data(), common * sizeof(float)), 0) << "blocks of " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HoldLinearCuts,
    ::testing::Values(
        // L x r whole: the cut decides the last frame.
        Cut{"hold_160_at_147_160_loses_the_last_frame", SRC_CONV_ZOH, 160, 44100.0 / 48000.0, 148, 147},
        Cut{"linear_147_at_160_147_gains_a_frame", SRC_CONV_LINEAR, 147, 48000.0 / 44100.0, 160, 161},
        // L x r whole, but the rounding happens to agree.
        Cut{"linear_160_at_147_160", SRC_CONV_LINEAR, 160, 44100.0 / 48000.0, 147, 147},
        Cut{"hold_147_at_160_147", SRC_CONV_ZOH, 147, 48000.0 / 44100.0, 161, 161},
        // L x r not whole: no candidate on the end.
        Cut{"hold_161_at_147_160", SRC_CONV_ZOH, 161, 44100.0 / 48000.0, 148, 148},
        Cut{"linear_148_at_160_147", SRC_CONV_LINEAR, 148, 48000.0 / 44100.0, 162, 162},
        // Exact steps: every position is exact, whatever the cut.
        Cut{"hold_160_at_half", SRC_CONV_ZOH, 160, 0.5, 81, 81},
        Cut{"linear_147_at_two", SRC_CONV_LINEAR, 147, 2.0, 294, 294}),
    [](const auto &info) { return std::string(info.param.what); });

}  // namespace
