// The end of a stream signalled with a null input pointer: a block with no
// input frames and end_of_input set ends the stream whatever its pointer, in
// push mode and in pull mode, and gives the same frames, to the bit, as the
// same drain at a valid address.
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

Frames tone(long frames, int channels) {
    Frames out(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(0.5 * std::sin(0.0173 * static_cast<double>(i)) + 0.01 * static_cast<double>(i % 7));
    return out;
}

bool same_bits(const Frames &a, const Frames &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Where the drain's empty blocks point.
enum class Drain { valid_address, null_pointer };

constexpr long kBlockFrames = 256;
constexpr long kRoomFrames = 100;
const float kNoInput[1] = {0.0f};

// Pushes the input in blocks without the end flag, then drains with empty
// blocks that have the flag set until a call makes no frame.
Frames push_stream(int converter, int channels, const Frames &in, double ratio, Drain drain) {
    int error = -1;
    SRC_STATE *s = src_new(converter, channels, &error);
    EXPECT_NE(s, nullptr) << src_strerror(error);
    if (s == nullptr)
        return {};
    const long frames = static_cast<long>(in.size()) / channels;
    Frames out, room(static_cast<std::size_t>(kRoomFrames * channels));
    long done = 0;
    for (int call = 0; call < 100000; ++call) {
        SRC_DATA d{};
        const bool draining = done >= frames;
        d.data_in = draining ? (drain == Drain::null_pointer ? nullptr : kNoInput) : in.data() + done * channels;
        d.in_frames = draining ? 0 : std::min(kBlockFrames, frames - done);
        d.data_out = room.data();
        d.out_frames = kRoomFrames;
        d.end_of_input = draining ? 1 : 0;
        d.ratio = ratio;
        const int code = src_process(s, &d);
        EXPECT_EQ(code, SRC_E_OK) << src_strerror(code);
        if (code != SRC_E_OK)
            break;
        done += d.in_frames_used;
        out.insert(out.end(), room.begin(), room.begin() + d.out_frames_made * channels);
        if (draining && d.out_frames_made == 0)
            break;
    }
    src_delete(s);
    return out;
}

// Hands out the input in blocks; at the end it returns 0 and, for the null
// drain, sets the pointer to null as well.
struct Supply {
    const Frames *in;
    int channels;
    Drain drain;
    long handed = 0;
};

long supply_blocks(void *opaque, float **data) {
    auto *s = static_cast<Supply *>(opaque);
    const long frames = static_cast<long>(s->in->size()) / s->channels;
    const long n = std::min(kBlockFrames, frames - s->handed);
    if (n <= 0) {
        if (s->drain == Drain::null_pointer)
            *data = nullptr;
        return 0;
    }
    *data = const_cast<float *>(s->in->data() + s->handed * s->channels);
    s->handed += n;
    return n;
}

Frames pull_stream(int converter, int channels, const Frames &in, double ratio, Drain drain) {
    Supply supply{&in, channels, drain};
    int error = -1;
    SRC_STATE *s = src_callback_new(supply_blocks, converter, channels, &error, &supply);
    EXPECT_NE(s, nullptr) << src_strerror(error);
    if (s == nullptr)
        return {};
    Frames out, room(static_cast<std::size_t>(kRoomFrames * channels));
    for (int call = 0; call < 100000; ++call) {
        const long got = src_callback_read(s, ratio, kRoomFrames, room.data());
        if (got == 0)
            break;
        out.insert(out.end(), room.begin(), room.begin() + got * channels);
    }
    EXPECT_EQ(src_error(s), SRC_E_OK);
    src_delete(s);
    return out;
}

Frames one_call(int converter, int channels, const Frames &in, double ratio) {
    const long frames = static_cast<long>(in.size()) / channels;
    Frames out(static_cast<std::size_t>((static_cast<long>(frames * ratio) + 16) * channels));
    SRC_DATA d{};
    d.data_in = in.data();
    d.in_frames = frames;
    d.data_out = out.data();
    d.out_frames = static_cast<long>(out.size()) / channels;
    d.ratio = ratio;
    EXPECT_EQ(src_simple(&d, converter, channels), SRC_E_OK);
    out.resize(static_cast<std::size_t>(d.out_frames_made * channels));
    return out;
}

struct Case {
    int converter;
    int channels;
    long frames;
    double ratio;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << "converter " << c.converter << ", " << c.channels << " channels, " << c.frames << " frames at "
        << c.ratio;
}

class NullDrain : public ::testing::TestWithParam<Case> {};

TEST_P(NullDrain, PushEndsTheStreamAsAnEmptyBlockAtAValidAddress) {
    const Case c = GetParam();
    const Frames in = tone(c.frames, c.channels);
    const Frames valid = push_stream(c.converter, c.channels, in, c.ratio, Drain::valid_address);
    const Frames null = push_stream(c.converter, c.channels, in, c.ratio, Drain::null_pointer);
    EXPECT_EQ(null.size() / c.channels, valid.size() / c.channels);
    EXPECT_TRUE(same_bits(null, valid));
}

TEST_P(NullDrain, PullEndsTheStreamWhenTheSupplyLeavesANullPointer) {
    const Case c = GetParam();
    const Frames in = tone(c.frames, c.channels);
    const Frames valid = pull_stream(c.converter, c.channels, in, c.ratio, Drain::valid_address);
    const Frames null = pull_stream(c.converter, c.channels, in, c.ratio, Drain::null_pointer);
    EXPECT_EQ(null.size() / c.channels, valid.size() / c.channels);
    EXPECT_TRUE(same_bits(null, valid));
    // Pull mode and push mode cut the stream alike here (blocks of 256 in,
    // room for 100 out), so they make the same stream.
    EXPECT_TRUE(same_bits(null, push_stream(c.converter, c.channels, in, c.ratio, Drain::null_pointer)));
}

// The sinc converters' streams do not depend on the cut: the drained stream
// is the one src_simple makes of the whole input. (Hold and linear streams
// may differ from it by their last frame; see HoldLinearCuts.)
class NullDrainSinc : public NullDrain {};

TEST_P(NullDrainSinc, StreamIsTheWholeInputsStream) {
    const Case c = GetParam();
    const Frames in = tone(c.frames, c.channels);
    const Frames whole = one_call(c.converter, c.channels, in, c.ratio);
    EXPECT_TRUE(same_bits(push_stream(c.converter, c.channels, in, c.ratio, Drain::null_pointer), whole));
    EXPECT_TRUE(same_bits(pull_stream(c.converter, c.channels, in, c.ratio, Drain::null_pointer), whole));
}

std::vector<Case> cases(int last_converter) {
    std::vector<Case> out;
    for (int converter = SRC_CONV_SINC_BEST; converter <= last_converter; ++converter)
        for (int channels : {1, 2})
            for (double ratio : {1.5, 0.5, 48000.0 / 44100.0})
                out.push_back({converter, channels, 1000, ratio});
    out.push_back({SRC_CONV_SINC_BEST, 1, 4800, 2.0});
    return out;
}

std::string case_name(const ::testing::TestParamInfo<Case> &info) {
    const Case &c = info.param;
    return "conv" + std::to_string(c.converter) + "_ch" + std::to_string(c.channels) + "_frames" +
           std::to_string(c.frames) + "_ratio" + std::to_string(static_cast<int>(c.ratio * 1000));
}

INSTANTIATE_TEST_SUITE_P(EveryConverter, NullDrain, ::testing::ValuesIn(cases(SRC_CONV_LINEAR)), case_name);
INSTANTIATE_TEST_SUITE_P(Sinc, NullDrainSinc, ::testing::ValuesIn(cases(SRC_CONV_SINC_FASTEST)), case_name);

// The lengths a null drain once fell short of: 1285 (best), 1430 (medium) and
// 1471 (fastest) frames instead of 1500, and 9312 instead of 9600.
TEST(NullDrainLengths, SincStreamsKeepTheirLastFrames) {
    struct Row {
        int converter;
        long frames;
        double ratio;
        std::size_t expected;
    };
    const Row rows[] = {
        {SRC_CONV_SINC_BEST, 1000, 1.5, 1500},
        {SRC_CONV_SINC_MEDIUM, 1000, 1.5, 1500},
        {SRC_CONV_SINC_FASTEST, 1000, 1.5, 1500},
        {SRC_CONV_SINC_BEST, 4800, 2.0, 9600},
    };
    for (const Row &r : rows) {
        const Frames in = tone(r.frames, 1);
        EXPECT_EQ(push_stream(r.converter, 1, in, r.ratio, Drain::null_pointer).size(), r.expected)
            << "push, converter " << r.converter;
        EXPECT_EQ(pull_stream(r.converter, 1, in, r.ratio, Drain::null_pointer).size(), r.expected)
            << "pull, converter " << r.converter;
    }
}

// The final block itself may carry the flag; the null drain after it ends
// the stream too, and a first block that is also the end, with nothing in
// it, gives no frame and no error.
TEST(NullDrainLengths, FlagOnTheLastBlockThenNullDrain) {
    const Frames in = tone(1000, 1);
    int error = -1;
    SRC_STATE *s = src_new(SRC_CONV_SINC_MEDIUM, 1, &error);
    ASSERT_NE(s, nullptr);
    Frames room(4000);
    SRC_DATA d{};
    d.data_in = in.data();
    d.in_frames = 1000;
    d.data_out = room.data();
    d.out_frames = 1000;
    d.end_of_input = 1;
    d.ratio = 1.5;
    ASSERT_EQ(src_process(s, &d), SRC_E_OK);
    long total = d.out_frames_made;
    for (int call = 0; call < 100; ++call) {
        d = SRC_DATA{};
        d.data_out = room.data();
        d.out_frames = 1000;
        d.end_of_input = 1;
        d.ratio = 1.5;
        ASSERT_EQ(src_process(s, &d), SRC_E_OK);
        if (d.out_frames_made == 0)
            break;
        total += d.out_frames_made;
    }
    EXPECT_EQ(total, 1500);

    ASSERT_EQ(src_reset(s), SRC_E_OK);
    d = SRC_DATA{};
    d.data_out = room.data();
    d.out_frames = 1000;
    d.end_of_input = 1;
    d.ratio = 1.5;
    EXPECT_EQ(src_process(s, &d), SRC_E_OK);
    EXPECT_EQ(d.out_frames_made, 0);
    src_delete(s);
}

// A null pointer that claims frames is still refused, by every converter,
// with or without the end flag.
TEST(NullDrainLengths, NullPointerWithFramesStillFails) {
    for (int converter = SRC_CONV_SINC_BEST; converter <= SRC_CONV_LINEAR; ++converter)
        for (int eoi : {0, 1}) {
            int error = -1;
            SRC_STATE *s = src_new(converter, 1, &error);
            ASSERT_NE(s, nullptr);
            Frames room(16);
            SRC_DATA d{};
            d.in_frames = 4;
            d.data_out = room.data();
            d.out_frames = 16;
            d.end_of_input = eoi;
            d.ratio = 1.0;
            EXPECT_EQ(src_process(s, &d), SRC_E_NULL_DATA_PTR) << "converter " << converter;
            src_delete(s);
        }
}

}  // namespace
