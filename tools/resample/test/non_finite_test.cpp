// NaN and infinite input samples: refused where they are, naming the frame
// and channel, on every path a sample can take (converted, copied at the
// input's rate as floats or exactly), or replaced by 0 where asked; a
// non-finite sample is never written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

// Feeds the command-line tool stereo float input holding NaN or infinity and checks the exit
// status, the exact message and the files left behind. One helper plants a single bad sample for
// the refusal cases, while the replacement test builds a damaged file and a zeroed twin and
// compares what the tool makes of each. A last test starts from finite input and lets the
// conversion itself overflow.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Stereo float samples, a steady level, with one sample set.
void write_stereo(const fs::path &file, int format, long frames, long bad_frame, int bad_channel,
                  float bad) {
    // An ASSERT that fails in this helper returns from the helper only, so the calling test
    // carries on and fails later, when the tool finds no usable input.
    SF_INFO info = info_for(format, 2, 44100);
    SNDFILE *sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    std::vector<float> data(static_cast<size_t>(frames) * 2, 0.25f);
    // Samples are interleaved and both indices count from 0: frame 1000, channel 0 is element
    // 2000. A negative frame leaves the steady level untouched.
    if (bad_frame >= 0)
        data[static_cast<size_t>(bad_frame * 2 + bad_channel)] = bad;
    ASSERT_EQ(sf_writef_float(sf, data.data(), frames), frames);
    sf_close(sf);
}

TEST_F(CliTest, NonFiniteInputIsRefusedWhereItIs) {
    // Frame and channel count from 0 here, and each frame must lie below the 10000 written. The
    // rate in args picks the path: 44100 equals the input's rate and copies, other rates convert.
    const struct {
        const char *name;
        int format;
        long frame;
        int channel;
        float bad;
        std::vector<std::string> args;
        const char *what;
    } cases[] = {
        {"nan_converted", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1000, 0, kNaN, {"-r", "48000"}, "NaN"},
        {"inf_to_pcm16", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 7, 1, kInf, {"-r", "48000", "-f", "pcm16"}, "+Inf"},
        {"ninf_late_block", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 9000, 1, -kInf, {"-r", "22050"}, "-Inf"},
        {"copied_exactly", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4409, 1, kNaN, {"-r", "44100"}, "NaN"},
        {"copied_as_doubles", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 12, 0, kInf, {"-r", "44100"}, "+Inf"},
        {"copied_rounded", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 0, 0, kNaN, {"-r", "44100", "-f", "pcm16"}, "NaN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The mask strips the sample encoding, so the container alone decides the extension.
        const std::string in = std::string(c.name) + ((c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_CAF ? ".caf" : ".wav");
        write_stereo(path(in), c.format, 10000, c.frame, c.channel, c.bad);
        // Taken after the input is written, so the comparison below catches an output or a
        // temporary file left by the refused run.
        const auto before = listing();
        std::vector<std::string> args = {in, "out.wav", "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 1);
        // The whole of stderr is compared, so an extra line fails as well. Frames are reported
        // from 0 but channels from 1, hence the + 1.
        EXPECT_EQ(r.err, "quilvane-resample: '" + in + "' holds a non-finite sample (" + c.what +
                             ") at frame " + std::to_string(c.frame) + ", channel " +
                             std::to_string(c.channel + 1) +
                             "; refusing to convert it (--non-finite zero replaces such samples by 0)\n");
        EXPECT_EQ(listing(), before) << "no output";
    }
}

// --non-finite zero: the output is the one the input with 0 in their place
// gives, byte for byte, with one warning counting them.
TEST_F(CliTest, NonFiniteInputReplacedByZeroWhenAsked) {
    // 48000 takes the converting path, 44100 the copying one.
    for (const char *rate : {"48000", "44100"}) {
        SCOPED_TRACE(rate);
        SF_INFO info = info_for(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100);
        std::vector<float> data(2 * 5000, 0.25f);
        // The three bad samples sit at frame 100 in channel 2, frame 4999 (the last) in channel 1
        // and frame 300 in channel 1. The warning must name the earliest, frame 100.
        data[2 * 100 + 1] = kNaN;
        data[2 * 4999] = -kInf;
        data[2 * 300] = kInf;
        // The order matters: the damaged file is written first, then the same buffer is zeroed in
        // place for its twin.
        for (const bool zeroed : {false, true}) {
            if (zeroed)
                data[2 * 100 + 1] = data[2 * 4999] = data[2 * 300] = 0.0f;
            SNDFILE *sf = sf_open(path(zeroed ? "zeroed.wav" : "bad.wav").c_str(), SFM_WRITE, &info);
            ASSERT_NE(sf, nullptr);
            ASSERT_EQ(sf_writef_float(sf, data.data(), 5000), 5000);
            sf_close(sf);
        }
        const RunResult r = run({"bad.wav", "out.wav", "-q", "-r", rate, "--non-finite", "zero"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "quilvane-resample: warning: 3 non-finite samples of 'bad.wav' replaced by 0 "
                         "(the first at frame 100, channel 2)\n");
        ASSERT_EQ(run({"zeroed.wav", "expected.wav", "-q", "-r", rate}).status, 0);
        EXPECT_EQ(read_doubles(path("out.wav")), read_doubles(path("expected.wav")));
        // Needed beside the comparison: a NaN would already fail it, being unequal to itself, but
        // the same infinity in both files would compare equal.
        for (double v : read_doubles(path("out.wav")))
            ASSERT_TRUE(std::isfinite(v));
    }
}

// Finite input whose converted samples leave the float range: refused too,
// not written as Inf.
TEST_F(CliTest, ConversionBeyondTheFloatRangeIsRefused) {
    std::vector<float> mono(2000);
    // Runs of three samples alternate between the lowest and highest float: 0 to 2 are negative, 3
    // to 5 positive. Each is finite, but a filter that overshoots at such steps goes past the
    // largest float.
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (i / 3) % 2 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    write_samples(path("huge.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, mono);
    const RunResult r = run({"huge.wav", "out.wav", "-q", "-r", "48000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the conversion made a non-finite sample from finite input"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

}  // namespace
