// --gain, --guard and the peak in the summary line: the gain is exactly a
// product per sample, the guard lowers it just enough that nothing clips
// (the converter's own overs included), and the peak is that of what was
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

// A square wave at nearly full scale: band-limiting it overshoots (Gibbs),
// so converted samples exceed its own peak.
std::vector<float> square(float level, long frames) {
    std::vector<float> mono(static_cast<size_t>(frames));
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (i / 50) % 2 ? level : -level;
    return mono;
}

TEST_F(CliTest, GainIsAProductPerSample) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 20000);
    const struct {
        const char *rate, *gain;
    } cases[] = {{"48000", "-6"}, {"48000", "+3.5dB"}, {"44100", "-1.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.gain);
        ASSERT_EQ(run({"in.wav", "plain.wav", "-r", c.rate, "-q", "--force-convert"}).status, 0);
        const RunResult r = run({"in.wav", "gained.wav", "-r", c.rate, "--gain", c.gain, "--force-convert"});
        ASSERT_EQ(r.status, 0) << r.err;
        const double db = std::stod(std::string(c.gain).substr(0, std::string(c.gain).find('d')));
        const double factor = std::pow(10.0, db / 20.0);
        const std::vector<double> plain = read_doubles(path("plain.wav")), gained = read_doubles(path("gained.wav"));
        ASSERT_EQ(gained.size(), plain.size());
        double peak = 0.0;
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(gained[i], static_cast<double>(static_cast<float>(plain[i] * factor))) << i;
            peak = std::max(peak, std::fabs(gained[i]));
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, ", peak %+.2f dBFS, ", 20.0 * std::log10(peak));
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out << " wanted " << expected;
    }
    // At the input's rate a gain goes through the floats too.
    const RunResult same = run({"in.wav", "copied.wav", "-r", "44100", "--gain", "-6"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.err.find("its samples are copied, at the gain asked for"), std::string::npos) << same.err;
    const std::vector<double> in = read_doubles(path("in.wav")), copied = read_doubles(path("copied.wav"));
    ASSERT_EQ(copied.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(copied[i], static_cast<double>(static_cast<float>(in[i] * std::pow(10.0, -6.0 / 20.0)))) << i;
}

// Without the guard the square wave's overs clip in 16-bit output; with it
// none does, and the level is lowered only as far as needed: the highest
// sample reaches the top integer. A gain asked for is lowered further only
// where it would clip.
TEST_F(CliTest, GuardLowersTheGainJustEnough) {
    write_samples(path("square.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, square(0.98f, 44100));
    const std::vector<std::string> to16 = {"-r", "48000", "-f", "pcm16", "--dither", "none"};
    std::vector<std::string> args = {"square.wav", "plain.wav"};
    args.insert(args.end(), to16.begin(), to16.end());
    const RunResult plain = run(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.err.find("samples clipped in 'plain.wav'"), std::string::npos) << plain.err;
    EXPECT_NE(plain.out.find(", peak +"), std::string::npos) << "overs above full scale: " << plain.out;

    for (const char *gain : {"0", "+2"}) {
        SCOPED_TRACE(gain);
        args = {"square.wav", "guarded.wav", "--guard", "--gain", gain};
        args.insert(args.end(), to16.begin(), to16.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("clipped"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("note: --guard lowered the gain by "), std::string::npos) << r.err;
        int top = 0;
        for (int v : read_ints(path("guarded.wav")))
            top = std::max(top, std::abs(v >> 16));
        EXPECT_GE(top, 32766);
        EXPECT_LE(top, 32767);
        EXPECT_NE(r.out.find(", peak -0.00 dBFS, "), std::string::npos) << r.out;
    }
    // Quiet enough already: the gain stays, with no note.
    const RunResult quiet = run({"square.wav", "quiet.wav", "-r", "48000", "-f", "pcm16", "--guard", "--gain", "-6"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    ASSERT_EQ(run({"square.wav", "minus6.wav", "-r", "48000", "-f", "pcm16", "--gain", "-6", "-q"}).status, 0);
    EXPECT_EQ(slurp(path("quiet.wav")), slurp(path("minus6.wav")));

    // The input is read twice: not from a pipe.
    const RunResult piped = run_shell("cat square.wav | TOOL - out.wav -r 48000 --guard");
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("--guard reads the input twice"), std::string::npos) << piped.err;
}

// The summary's peak is of the samples written: an exact copy's too.
TEST_F(CliTest, SummaryShowsThePeak) {
    std::vector<float> mono(4000, 0.0f);
    mono[1234] = -0.5f;
    write_samples(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, mono);
    write_samples(path("float.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, mono);
    write_samples(path("silence.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, std::vector<float>(100));
    const struct {
        std::vector<std::string> args;
        const char *peak;
    } cases[] = {
        {{"in.wav", "copy.wav", "-r", "44100"}, ", peak -6.02 dBFS, "},
        {{"float.wav", "copy-double.wav", "-r", "44100", "-f", "double"}, ", peak -6.02 dBFS, "},
        {{"in.wav", "converted.wav", "-r", "48000", "-c", "zoh"}, ", peak -6.02 dBFS, "},
        {{"silence.wav", "s.wav", "-r", "48000"}, ", peak -inf dBFS, "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        const RunResult r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.peak), std::string::npos) << r.out;
    }
}

}  // namespace
