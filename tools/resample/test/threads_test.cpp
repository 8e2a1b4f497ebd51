// --threads: one file converted on several threads is the same audio, bit
// for bit, whatever the number, for every converter, with the length cut
// to the expected frames or every frame kept, and through the gain, the
// guard and the dither of an integer output, which are applied on the
// threads that convert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

struct ThreadsCase {
    const char *converter;
    int in_rate;
    const char *rate;
    const char *format;  // -f, or "" to keep the input's
    const char *length;  // --length
    const char *option = nullptr;  // another option, if any, and its value, if it takes one
    const char *value = nullptr;
};

class Threads : public CliTest, public ::testing::WithParamInterface<ThreadsCase> {};

// The samples to the bit, and the format and length: a float file's header
// also holds the time it was written (its peak chunk), which may differ.
void expect_same_audio(const fs::path &got, const Audio &want, const std::string &what) {
    const Audio a = read_audio(got);
    EXPECT_EQ(a.info.frames, want.info.frames) << what;
    EXPECT_EQ(a.info.format, want.info.format) << what;
    EXPECT_EQ(rate_of(a.info), rate_of(want.info)) << what;
    ASSERT_EQ(a.samples.size(), want.samples.size()) << what;
    EXPECT_TRUE(std::memcmp(a.samples.data(), want.samples.data(), a.samples.size() * sizeof(float)) == 0)
        << what;
}

TEST_P(Threads, EveryCountGivesTheSameSamples) {
    const ThreadsCase &c = GetParam();
    // Long enough for several pieces.
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.in_rate, 2, 12 * c.in_rate);
    Audio want;
    for (const char *threads : {"1", "2", "3", "8", "16"}) {
        const std::string out = std::string("out-") + threads + ".wav";
        std::vector<std::string> args{"in.wav", out, "-c", c.converter, "-r", c.rate, "--length", c.length,
                                      "--threads", threads, "-q"};
        if (*c.format != '\0')
            args.insert(args.end(), {"-f", c.format});
        if (c.option != nullptr)
            args.push_back(c.option);
        if (c.value != nullptr)
            args.push_back(c.value);
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        if (want.samples.empty())
            want = read_audio(path(out));
        else
            expect_same_audio(path(out), want, std::string(threads) + " threads");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Threads,
                         ::testing::Values(ThreadsCase{"medium", 44100, "48000", "", "exact"},
                                           ThreadsCase{"fastest", 48000, "16000", "", "all"},
                                           ThreadsCase{"fastest", 44100, "96000", "pcm16", "exact"},
                                           ThreadsCase{"best", 96000, "44100", "", "all"},
                                           ThreadsCase{"zoh", 44100, "16000", "", "all"},
                                           ThreadsCase{"linear", 16000, "44100", "pcm24", "exact"},
                                           ThreadsCase{"best", 44100, "48000", "pcm16", "all", "--gain", "-3"},
                                           ThreadsCase{"medium", 48000, "44100", "u8", "exact", "--guard"},
                                           ThreadsCase{"fastest", 44100, "22050", "pcm32", "exact", "--dither", "tpdf"}),
                         [](const ::testing::TestParamInfo<ThreadsCase> &info) {
                             const ThreadsCase &c = info.param;
                             return std::string(c.converter) + "_" + std::to_string(c.in_rate) + "_to_" + c.rate +
                                    "_" + (*c.format != '\0' ? c.format : "float") + "_" + c.length +
                                    (c.option != nullptr ? std::string("_") + (c.option + 2) : "");
                         });

// A batch shares the processors among its jobs by default; each file is
// still the one a single run on one thread makes.
TEST_F(CliTest, BatchFilesEqualSingleRunsOnOneThread) {
    fs::create_directory(path("in"));
    write_tones(path("in/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 100000);
    write_tones(path("in/b.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1, 60000);
    const RunResult r = run({"-o", "out", "-j", "2", "-r", "48000", "-c", "fastest", "-q", "in/a.wav", "in/b.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *name : {"a.wav", "b.wav"}) {
        const std::string single = std::string("single-") + name;
        ASSERT_EQ(run({std::string("in/") + name, single, "-r", "48000", "-c", "fastest", "--threads", "1", "-q"})
                      .status,
                  0);
        expect_same_audio(path(std::string("out/") + name), read_audio(path(single)), name);
    }
}

TEST_F(CliTest, ThreadCountOutsideItsRangeIsRefused) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 1000);
    for (const char *bad : {"0", "257", "two", ""}) {
        const RunResult r = run({"in.wav", "out.wav", "-r", "48000", "--threads", bad});
        EXPECT_EQ(r.status, 2) << bad << ": " << r.err;
        EXPECT_NE(r.err.find("thread count"), std::string::npos) << r.err;
    }
}

}  // namespace
