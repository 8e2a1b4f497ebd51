// Input cut short: converted as far as it goes, with a warning as sox gives
// one; whole files and streamed ones whose header says "until the end" get
// none.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

TEST_F(CliTest, TruncatedInputIsConvertedWithAWarning) {
    const struct {
        const char *name;
        int format;
        const char *detail;  // in the warning's parentheses, its start
        bool piped;
    } cases[] = {
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "the header says 1152000 bytes, the file holds ", false},
        {"cut_float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "the header says 2304000 bytes, the file holds ", false},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "the header says 1728008 bytes, the file holds ", false},
        {"cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "the header says 1152000 bytes, the file holds ", false},
        {"cut.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "the header says ", false},
        {"cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, "the ds64 chunk's frame count", false},
        {"piped.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "the header says 576000 frames, ", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_tones(path(c.name), c.format, 44100, 1, 576000);
        ASSERT_EQ(truncate(path(c.name).c_str(), static_cast<off_t>(fs::file_size(path(c.name)) / 30)), 0);
        const sf_count_t present = read_audio(path(c.name)).info.frames;
        ASSERT_GT(present, 10000);
        ASSERT_LT(present, 576000 / 20);
        const std::string name = c.piped ? "standard input" : "'" + std::string(c.name) + "'";
        const RunResult r = c.piped ? run_shell(std::string("cat ") + c.name + " | TOOL - out.wav -r 48000 -q")
                                    : run({c.name, "out.wav", "-r", "48000", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string warning =
            "quilvane-resample: warning: " + name + ": premature end of file (" + c.detail;
        EXPECT_EQ(r.err.rfind(warning, 0), 0u) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_EQ(read_audio(path("out.wav")).info.frames, (present * 48000 + 22050) / 44100);
    }
}

// A long WAV streamed into a pipe says its sizes are 0xFFFFFFFF: read back
// from a file or a pipe it is whole.
TEST_F(CliTest, StreamedWavIsNotTakenForATruncatedOne) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 88200);
    ASSERT_EQ(run_shell("TOOL in.wav - -r 48000 -q -t wav | cat > streamed.wav").status, 0);
    for (const char *script : {"TOOL streamed.wav out.wav -r 44100 -q --force-convert",
                               "cat streamed.wav | TOOL - out.wav -r 44100 -q --force-convert"}) {
        SCOPED_TRACE(script);
        const RunResult r = run_shell(script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
