// Dither: on by default for 8- and 16-bit output, TPDF of the right size and
// unbiased, independent between channels, the same bytes on every run, and
// no change to float output. The linear converter turns a constant input
// into exactly that constant, so every output sample's rounding error is
// known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

constexpr float kLevel[2] = {0.3f, -0.1234f};

// Two channels, each a constant level, as floats.
// A title, when given, makes another file of the same samples.
void write_levels(const fs::path &file, long frames, const char *title = nullptr) {
    SF_INFO info = info_for(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100);
    SNDFILE *sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr);
    if (title != nullptr)
        sf_set_string(sf, SF_STR_TITLE, title);
    std::vector<float> data(static_cast<size_t>(frames) * 2);
    for (long n = 0; n < frames; ++n)
        for (int c = 0; c < 2; ++c)
            data[static_cast<size_t>(2 * n + c)] = kLevel[c];
    ASSERT_EQ(sf_writef_float(sf, data.data(), frames), frames);
    sf_close(sf);
}

// The output's samples of one channel in steps of `bits` bits, less the
// exact level: the rounding error of each.
std::vector<double> errors(const fs::path &file, int channel, int bits) {
    const std::vector<int> ints = read_ints(file);
    std::vector<double> e;
    const double step = std::ldexp(1.0, 32 - bits);
    for (size_t i = static_cast<size_t>(channel); i < ints.size(); i += 2)
        e.push_back(ints[i] / step - static_cast<double>(kLevel[channel]) * std::ldexp(1.0, bits - 1));
    return e;
}

double mean(const std::vector<double> &v) {
    double s = 0.0;
    for (double x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

// TPDF of one step either side: every error within 1.5 steps, no bias, and
// a variance of a quarter step squared (1/12 of rounding and 2/12 of the
// dither), the same in both channels and uncorrelated between them.
TEST_F(CliTest, SixteenBitOutputGetsUnbiasedTriangularDither) {
    write_levels(path("in.wav"), 44100);
    const RunResult r = run({"in.wav", "out.wav", "-r", "48000", "-c", "linear", "-f", "pcm16", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> e[2] = {errors(path("out.wav"), 0, 16), errors(path("out.wav"), 1, 16)};
    ASSERT_GE(e[0].size(), 48000u);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        double largest = 0.0, variance = 0.0;
        for (double x : e[c]) {
            largest = std::max(largest, std::fabs(x));
            variance += x * x;
        }
        variance /= static_cast<double>(e[c].size());
        EXPECT_LE(largest, 1.5);
        EXPECT_NEAR(mean(e[c]), 0.0, 0.01);
        EXPECT_NEAR(variance, 0.25, 0.02);
    }
    double covariance = 0.0;
    for (size_t i = 0; i < e[0].size(); ++i)
        covariance += (e[0][i] - mean(e[0])) * (e[1][i] - mean(e[1]));
    EXPECT_NEAR(covariance / static_cast<double>(e[0].size()) / 0.25, 0.0, 0.03);

    // The same bytes again.
    const std::string first = slurp(path("out.wav"));
    ASSERT_EQ(run({"in.wav", "out.wav", "-r", "48000", "-c", "linear", "-f", "pcm16", "-q"}).status, 0);
    EXPECT_EQ(slurp(path("out.wav")), first);
}

// The dither written out again from its description, to pin the bytes: per
// channel a SplitMix64 generator started at mix(seed + c x golden), each
// value the sum of two uniform draws less 1, the seed the file's content
// folded in 8-byte words (or a fixed one for a pipe).
std::uint64_t splitmix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;

std::uint64_t content_seed(const std::string &bytes) {
    std::uint64_t h = 0;
    for (size_t at = 0; at < bytes.size(); at += 8) {
        std::uint64_t word = 0;
        for (size_t b = 0; b < 8 && at + b < bytes.size(); ++b)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + b])) << (8 * b);
        h = splitmix(h ^ word);
    }
    return splitmix(h ^ bytes.size());
}

// The 16-bit samples (as libsndfile's ints) of constant levels dithered
// from `seed`.
std::vector<int> dithered_levels(std::uint64_t seed, long frames) {
    std::uint64_t state[2] = {splitmix(seed), splitmix(seed + kGolden)};
    const auto uniform = [&state](int c) {
        state[c] += kGolden;
        return static_cast<double>(splitmix(state[c]) >> 11) * 0x1.0p-53;
    };
    std::vector<int> out;
    for (long n = 0; n < frames; ++n) {
        for (int c = 0; c < 2; ++c) {
            const double a = uniform(c), b = uniform(c);
            const double v = std::nearbyint(static_cast<double>(kLevel[c]) * 32768.0 + (a + b - 1.0));
            out.push_back(static_cast<int>(std::clamp(v, -32768.0, 32767.0)) * 65536);
        }
    }
    return out;
}

// Every dithered sample as the description makes it: from a file, seeded by
// its content (a copy gives the same bytes, another file of the same
// samples other noise), and from a pipe, by the fixed seed.
TEST_F(CliTest, DitheredSamplesArePinned) {
    write_levels(path("in.wav"), 4410);
    write_levels(path("other.wav"), 4410, "another take");
    const std::string other = slurp(path("other.wav"));
    fs::copy_file(path("in.wav"), path("copy.wav"));
    const std::vector<std::string> args = {"-r", "48000", "-c", "linear", "-f", "pcm16", "-q"};
    const auto convert = [&](const std::string &in, const std::string &out) {
        std::vector<std::string> a = {in, out};
        a.insert(a.end(), args.begin(), args.end());
        const RunResult r = run(a);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    convert("in.wav", "out.wav");
    convert("copy.wav", "copy-out.wav");
    convert("other.wav", "other-out.wav");
    const std::vector<int> expected = dithered_levels(content_seed(slurp(path("in.wav"))), 4800);
    EXPECT_EQ(read_ints(path("out.wav")), expected);
    EXPECT_EQ(read_ints(path("copy-out.wav")), expected);
    const std::vector<int> other_out = read_ints(path("other-out.wav"));
    EXPECT_EQ(other_out, dithered_levels(content_seed(other), 4800));
    EXPECT_NE(other_out, expected);

    const RunResult piped = run_shell("cat in.wav | TOOL - piped.wav -r 48000 -c linear -f pcm16 -q");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(read_ints(path("piped.wav")), dithered_levels(0x7175696C76616E65u, 4800));
}

// Which outputs are dithered: by default 8- and 16-bit ones, with tpdf
// every integer width, with none nothing; never float samples.
TEST_F(CliTest, DitherByFormatAndChoice) {
    write_levels(path("in.wav"), 4410);
    const struct {
        const char *out, *format, *dither;
        int bits;  // 0: float
        bool dithered;
    } cases[] = {
        {"a.wav", "pcm16", nullptr, 16, true},  {"b.wav", "pcm16", "none", 16, false},
        {"c.wav", "u8", nullptr, 8, true},      {"d.aiff", "pcm8", nullptr, 8, true},
        {"e.aiff", "pcm8", "none", 8, false},   {"f.wav", "pcm24", nullptr, 24, false},
        {"g.wav", "pcm24", "tpdf", 24, true},   {"h.wav", "pcm32", nullptr, 32, false},
        {"i.wav", "pcm32", "tpdf", 32, true},   {"j.flac", "pcm16", nullptr, 16, true},
        {"k.wav", "float", "tpdf", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {"in.wav", c.out, "-r", "48000", "-c", "linear", "-f", c.format, "-q"};
        if (c.dither != nullptr)
            args.insert(args.end(), {"--dither", c.dither});
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.bits == 0) {
            for (size_t i = 0; const float v : read_audio(path(c.out)).samples)
                EXPECT_EQ(v, kLevel[i++ % 2]) << "float samples are the converter's own";
            continue;
        }
        // Without dither every sample is the level rounded (ties to even);
        // with it they spread over neighbouring steps.
        for (int ch = 0; ch < 2; ++ch) {
            const double level = static_cast<double>(kLevel[ch]) * std::ldexp(1.0, c.bits - 1);
            const double nearest = std::nearbyint(level) - level;
            int off_nearest = 0;
            const std::vector<double> e = errors(path(c.out), ch, c.bits);
            for (double x : e)
                off_nearest += x != nearest ? 1 : 0;
            if (c.dithered)
                EXPECT_GT(off_nearest, static_cast<int>(e.size()) / 10) << "channel " << ch;
            else
                EXPECT_EQ(off_nearest, 0) << "channel " << ch;
        }
    }
}

}  // namespace
