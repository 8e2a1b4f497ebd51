// Output lengths, and the input's own rate: round(N x out / in) frames by
// default, every frame the converter makes with --length all, and the
// samples copied unchanged when no conversion is needed.
#include <quilvane.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "failure.h"
#include "length.h"
#include "sample_encoder.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

// The trimming sink by itself: for each converter length around the
// expected one, and each way of cutting it into blocks, what reaches the
// output, and the peak of what reaches it (a dropped frame's does not).
TEST(ExactLength, DropsOrAddsOneFrameAndRefusesMore) {
    constexpr int kChannels = 2;
    constexpr long kExpected = 10;
    const resample::SampleEncoder encoder(SF_FORMAT_WAV | SF_FORMAT_FLOAT, kChannels, 1.0, nullptr);
    for (long made = kExpected - 3; made <= kExpected + 3; ++made) {
        for (long block : {1L, 3L, 64L}) {
            SCOPED_TRACE("made " + std::to_string(made) + ", blocks of " + std::to_string(block));
            std::vector<float> written;
            resample::SampleTally tally;
            resample::ExactLength exact(encoder, [&](const resample::EncodedFrames &e, long from, long count,
                                                     const resample::SampleTally &t) {
                written.insert(written.end(), e.floats.begin() + from * kChannels,
                               e.floats.begin() + (from + count) * kChannels);
                tally.add(t);
            });
            std::vector<float> frames;
            for (long n = 0; n < made; ++n)
                frames.insert(frames.end(), {static_cast<float>(n + 1), -static_cast<float>(n + 1)});
            resample::EncodedFrames encoded;
            for (long at = 0; at < made; at += block) {
                encoder.encode(frames.data() + at * kChannels, std::min(block, made - at), at, encoded);
                exact.take(encoded);
            }
            if (made > kExpected + 1 || made < kExpected - 1) {
                EXPECT_THROW(exact.finish(kExpected), resample::Failure);
                continue;
            }
            EXPECT_EQ(exact.finish(kExpected), kExpected);
            ASSERT_EQ(written.size(), static_cast<size_t>(kExpected * kChannels));
            for (long n = 0; n < kExpected; ++n) {
                const float v = n < made ? static_cast<float>(n + 1) : 0.0f;
                EXPECT_EQ(written[static_cast<size_t>(2 * n)], v) << n;
                EXPECT_EQ(written[static_cast<size_t>(2 * n + 1)], -v) << n;
            }
            EXPECT_EQ(tally.peak, static_cast<double>(std::min(made, kExpected)));
        }
    }
}

TEST(ExactLength, ExpectedFramesRoundHalvesUpWithoutOverflow) {
    EXPECT_EQ(resample::expected_frames(441000, 44100, 48000), 480000);
    EXPECT_EQ(resample::expected_frames(1001, 44100, 22050), 501);  // 500.5
    EXPECT_EQ(resample::expected_frames(1, 48000, 44100), 1);       // 0.92
    EXPECT_EQ(resample::expected_frames(7, 96000, 44100), 3);       // 3.2
    EXPECT_EQ(resample::expected_frames(0, 44100, 48000), 0);
    // A day at 8 MHz to the highest rate libsndfile takes: the products
    // need more than 64 bits.
    const std::int64_t day = std::int64_t{8000000} * 86400;
    EXPECT_EQ(resample::expected_frames(day, 8000000, 2147483647), std::int64_t{86400} * 2147483647);
    EXPECT_EQ(resample::expected_frames(day + 1, 8000000, 2147483647),
              std::int64_t{86400} * 2147483647 + 268);  // 268.4
}

struct LengthCase {
    const char *name;
    int in_rate, out_rate, channels;
    long frames;
    const char *converter;
    int converter_id;
};

void PrintTo(const LengthCase &c, std::ostream *os) { *os << c.name; }

class Length : public CliTest, public ::testing::WithParamInterface<LengthCase> {};

// The frames a whole-stream conversion by the library makes, for the
// --length all case to match.
long library_frames(const LengthCase &c, const Audio &in) {
    std::vector<float> out(static_cast<size_t>(in.info.frames * c.out_rate / c.in_rate + 64) *
                           c.channels);
    SRC_DATA data{};
    data.data_in = in.samples.data();
    data.in_frames = static_cast<long>(in.info.frames);
    data.data_out = out.data();
    data.out_frames = static_cast<long>(out.size() / c.channels);
    data.ratio = static_cast<double>(c.out_rate) / c.in_rate;
    EXPECT_EQ(src_simple(&data, c.converter_id, c.channels), 0);
    return data.out_frames_made;
}

TEST_P(Length, ExactByDefaultEveryFrameWithLengthAll) {
    const LengthCase &c = GetParam();
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.in_rate, c.channels, c.frames);
    const std::string rate = std::to_string(c.out_rate);
    ASSERT_EQ(run({"in.wav", "exact.wav", "-r", rate, "-c", c.converter, "-q"}).status, 0);
    const RunResult r = run({"in.wav", "all.wav", "-r", rate, "-c", c.converter, "-q", "--length", "all"});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::int64_t expected =
        (2 * static_cast<std::int64_t>(c.frames) * c.out_rate + c.in_rate) / (2 * c.in_rate);
    const Audio exact = read_audio(path("exact.wav")), all = read_audio(path("all.wav"));
    EXPECT_EQ(exact.info.frames, expected);
    EXPECT_EQ(all.info.frames, library_frames(c, read_audio(path("in.wav"))));
    ASSERT_LE(std::abs(all.info.frames - expected), 1) << "the converters' own lengths are within a frame";
    // The exact output is the whole one cut, or the whole one and a frame
    // of silence.
    const size_t shared = static_cast<size_t>(std::min(exact.info.frames, all.info.frames)) * c.channels;
    EXPECT_TRUE(std::equal(exact.samples.begin(), exact.samples.begin() + static_cast<long>(shared),
                           all.samples.begin()));
    for (size_t i = shared; i < exact.samples.size(); ++i)
        EXPECT_EQ(exact.samples[i], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndConverters, Length,
    ::testing::Values(
        // 441000 stereo frames at 44100 -> 48000 make 480001 in the best
        // converter; a file of 480000 is expected.
        LengthCase{"best_44100_48000_stereo_10s", 44100, 48000, 2, 441000, "best", SRC_CONV_SINC_BEST},
        LengthCase{"medium_8000_48000_mono", 8000, 48000, 1, 8001, "medium", SRC_CONV_SINC_MEDIUM},
        LengthCase{"fastest_48000_44100_stereo", 48000, 44100, 2, 48007, "fastest", SRC_CONV_SINC_FASTEST},
        LengthCase{"best_44100_22050_odd", 44100, 22050, 1, 1001, "best", SRC_CONV_SINC_BEST},
        LengthCase{"fastest_96000_44100_tiny", 96000, 44100, 2, 7, "fastest", SRC_CONV_SINC_FASTEST},
        LengthCase{"zoh_44100_48000_stereo", 44100, 48000, 2, 44100, "zoh", SRC_CONV_ZOH},
        LengthCase{"zoh_48000_8000_mono", 48000, 8000, 1, 4801, "zoh", SRC_CONV_ZOH},
        LengthCase{"linear_44100_96000_3ch", 44100, 96000, 3, 10000, "linear", SRC_CONV_LINEAR},
        LengthCase{"linear_22050_44100_one_frame", 22050, 44100, 1, 1, "linear", SRC_CONV_LINEAR}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The input's own rate.

// Samples that use every bit of their format, so that a trip through
// floats would show; at half of full scale, so that filtering them does not
// clip.
void write_full_width(const fs::path &file, int format, long frames) {
    SF_INFO info = info_for(format, 2, 48000);
    SNDFILE *sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    std::mt19937 random(7);
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE) {
        std::uniform_real_distribution<double> value(-0.5, 0.5);
        std::vector<double> data(static_cast<size_t>(frames) * 2);
        for (double &x : data)
            x = value(random);
        ASSERT_EQ(sf_writef_double(sf, data.data(), frames), frames);
    } else {
        std::vector<int> data(static_cast<size_t>(frames) * 2);
        for (int &x : data)
            x = static_cast<int>(random() >> 1) - (1 << 30);
        ASSERT_EQ(sf_writef_int(sf, data.data(), frames), frames);
    }
    sf_close(sf);
}

// At the input's rate every sample arrives as it was, in every format that
// holds it; the tool says so once on stderr, and the summary names no
// converter.
TEST_F(CliTest, SameRateCopiesTheSamples) {
    const struct {
        const char *in, *out;
        int format;
        const char *to_format;
    } cases[] = {
        {"i16.wav", "o16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "keep"},
        {"i24.flac", "o24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "keep"},
        {"i32.wav", "o32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "keep"},
        {"if.wav", "of.caf", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "keep"},
        {"id.wav", "od.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "keep"},
        {"i16b.wav", "o16-24.aiff", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "pcm24"},
        {"i24b.wav", "o24-32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "pcm32"},
        {"i32b.wav", "o32-d.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "double"},
        {"i16c.wav", "o16-f.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "float"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        write_full_width(path(c.in), c.format, 3000);
        const RunResult r = run({c.in, c.out, "-r", "48k", "-f", c.to_format});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "quilvane-resample: note: '" + std::string(c.in) +
                             "' is at 48000 Hz already; its samples are copied as they are "
                             "(--force-convert converts them anyway)\n");
        EXPECT_NE(r.out.find("3000 -> 3000 frames, copied"), std::string::npos) << r.out;
        EXPECT_EQ(read_doubles(path(c.out)), read_doubles(path(c.in)));
    }
    EXPECT_EQ(run({"i16.wav", "quiet.wav", "-r", "48000", "-q"}).err, "");
}

// A narrower output still gets its rounding (and by default its dither);
// --force-convert filters the samples at ratio 1, keeping the length.
TEST_F(CliTest, SameRateStillConvertsTheFormatAndCanBeForcedThroughTheConverter) {
    write_full_width(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3000);
    const std::vector<int> in = read_ints(path("in.wav"));
    ASSERT_EQ(run({"in.wav", "plain.wav", "-r", "48000", "-f", "pcm16", "--dither", "none", "-q"}).status, 0);
    ASSERT_EQ(run({"in.wav", "dithered.wav", "-r", "48000", "-f", "pcm16", "-q"}).status, 0);
    const std::vector<int> plain = read_ints(path("plain.wav")), dithered = read_ints(path("dithered.wav"));
    ASSERT_EQ(plain.size(), in.size());
    ASSERT_EQ(dithered.size(), in.size());
    int rounded = 0, dither_moved = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        // 24-bit samples in the top bits: the nearest 16-bit value, ties to
        // even, and the most positive clipped.
        const long long v = in[i] >> 8;
        long long nearest = (v + 128) >> 8;
        if ((v & 0xFF) == 0x80 && (nearest & 1))
            --nearest;
        nearest = std::min(nearest, 32767LL);
        rounded += (plain[i] >> 16) == nearest ? 1 : 0;
        dither_moved += dithered[i] != plain[i] ? 1 : 0;
    }
    EXPECT_EQ(rounded, static_cast<int>(in.size()));
    EXPECT_GT(dither_moved, static_cast<int>(in.size()) / 10);

    const RunResult r = run({"in.wav", "forced.wav", "-r", "48000", "--force-convert", "-c", "best"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("3000 -> 3000 frames, "), std::string::npos) << r.out;
    const std::vector<int> forced = read_ints(path("forced.wav"));
    ASSERT_EQ(forced.size(), in.size());
    EXPECT_NE(forced, in) << "white noise up to the input's Nyquist frequency loses its top band";
}

}  // namespace
