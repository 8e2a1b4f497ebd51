// Standard input and output: real shell pipelines through the tool, every
// common file type through a pipe both ways, raw samples, and what a
// closed pipe or a wrong use of - leaves behind.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

// The pipeline people type: a file into the tool, the tool into the tool.
TEST_F(CliTest, ShellPipelineThroughTheTool) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 44100);
    const RunResult r =
        run_shell("cat in.wav | TOOL - - -r 48000 -t wav -c medium | TOOL - out.flac -r 22050 -c medium");
    ASSERT_EQ(r.status, 0) << r.err;
    // Both summaries on stderr (the first because its stdout carries the
    // audio), nothing else.
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("quilvane-resample: standard output: 44100 Hz -> 48000 Hz"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("out.flac: 48000 Hz -> 22050 Hz"), std::string::npos) << r.out;
    const Audio out = read_audio(path("out.flac"));
    EXPECT_EQ(rate_of(out.info), 22050);
    EXPECT_EQ(out.info.frames, 22050);
    for (double snr : channel_snrs(out))
        EXPECT_GT(snr, 90.0);
    EXPECT_EQ(listing(), (std::set<std::string>{"in.wav", "out.flac"}));
}

// Each type written into a pipe holds the same samples as the same type
// written to a file, and the tool reads each back from a pipe. The files
// are long enough (several hundred KiB) for a streamed header.
TEST_F(CliTest, EveryTypeThroughAPipeBothWays) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 88200);
    ASSERT_EQ(run({"in.wav", "reference.wav", "-r", "48000", "-q"}).status, 0);
    const std::vector<int> reference = read_ints(path("reference.wav"));
    ASSERT_EQ(reference.size(), 96000u * 2);
    const struct {
        const char *type;
        const char *raw_options;  // how to read it back, for raw samples
    } cases[] = {
        {"wav", ""}, {"flac", ""}, {"caf", ""}, {"aiff", ""}, {"au", ""}, {"w64", ""},
        {"rf64", ""}, {"raw", " --in-rate 48000 --channels 2 --encoding pcm16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const std::string type = c.type;
        const RunResult piped = run_shell("TOOL in.wav - -r 48000 -q -t " + type + " | cat > piped." + type);
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        if (type == "raw") {
            ASSERT_EQ(run({"in.wav", "direct.raw", "-r", "48000", "-q"}).status, 0);
            EXPECT_EQ(slurp(path("piped.raw")), slurp(path("direct.raw")));
            EXPECT_EQ(fs::file_size(path("piped.raw")), 96000u * 2 * 2) << "nothing but the samples";
        } else {
            EXPECT_EQ(read_ints(path("piped." + type)), reference);
        }
        // At the same rate the samples come back as they were.
        const RunResult back = run_shell("cat piped." + type + " | TOOL - back.wav -r 48000 -q" + c.raw_options);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(read_ints(path("back.wav")), reference);
    }
}

// A short WAV goes into a pipe with its final header, byte for byte the
// file's; a long one with the sizes that say "until the end".
TEST_F(CliTest, WavIntoAPipeHasTheFilesHeaderOrAStreamingOne) {
    write_tones(path("short.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2000);
    ASSERT_EQ(run({"short.wav", "file.wav", "-r", "48000", "-q"}).status, 0);
    ASSERT_EQ(run_shell("TOOL short.wav - -r 48000 -q | cat > piped.wav").status, 0);
    EXPECT_EQ(slurp(path("piped.wav")), slurp(path("file.wav")));

    write_tones(path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 100000);
    ASSERT_EQ(run_shell("TOOL long.wav - -r 48000 -q | cat > long-piped.wav").status, 0);
    const std::string bytes = slurp(path("long-piped.wav"));
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\xFF'));
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(bytes.substr(40, 4), std::string(4, '\xFF'));
    EXPECT_EQ(bytes.size(), 44u + 2 * 108844u);
}

// Raw samples on standard input, described by the options; the same
// samples as a WAV file give the same output.
TEST_F(CliTest, RawStandardInput) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 8000);
    ASSERT_EQ(run({"in.wav", "in.raw", "-r", "8000", "-q"}).status, 0);  // the samples, as they are
    ASSERT_EQ(fs::file_size(path("in.raw")), 16000u);
    // Without dither, whose seed is each file's own content: the samples
    // read must be the same, not the files.
    ASSERT_EQ(run({"in.wav", "from-wav.wav", "-r", "48000", "-q", "--dither", "none"}).status, 0);
    for (const std::string options : {"-t raw --in-rate 8000 --channels 1 --encoding pcm16",
                                      "--in-rate=8k --channels=1 --encoding=s16"}) {
        SCOPED_TRACE(options);
        const RunResult r = run_shell("TOOL " + options + " - from-raw.wav -r 48000 -q --dither none", "in.raw");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_ints(path("from-raw.wav")), read_ints(path("from-wav.wav")));
    }
    // A raw file named on the command line, too.
    ASSERT_EQ(run({"in.raw", "named.wav", "-r", "48000", "-q", "--in-rate", "8000", "--channels", "1",
                   "--encoding", "pcm16", "--dither", "none"})
                  .status,
              0);
    EXPECT_EQ(read_ints(path("named.wav")), read_ints(path("from-wav.wav")));
}

// Other names for standard output, and streams that are not pipes: a
// redirected file takes any type as a file does, a device takes the audio.
TEST_F(CliTest, OtherStreamOutputs) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 20000);
    ASSERT_EQ(run({"in.wav", "file.flac", "-r", "48000", "-q"}).status, 0);
    const RunResult r = run_shell("TOOL in.wav /dev/stdout -r 48000 -t flac | TOOL - back.flac -r 48000 -q");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("/dev/stdout: 44100 Hz -> 48000 Hz"), std::string::npos)
        << "the summary is not written into the audio: " << r.err;
    EXPECT_EQ(read_ints(path("back.flac")), read_ints(path("file.flac")));

    ASSERT_EQ(run_shell("TOOL in.wav - -r 48000 -q -t caf > redirected.caf").status, 0);
    ASSERT_EQ(run({"in.wav", "file.caf", "-r", "48000", "-q"}).status, 0);
    EXPECT_EQ(slurp(path("redirected.caf")), slurp(path("file.caf")));

    const RunResult null = run({"in.wav", "/dev/null", "-r", "48000", "-t", "wav"});
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_NE(null.out.find("/dev/null: 44100 Hz -> 48000 Hz"), std::string::npos) << null.out;
}

// A reader that stops early ends the run with one line and status 1, the
// input untouched and nothing left behind; so does standard output being
// the input itself.
TEST_F(CliTest, ClosedPipeAndOtherStreamFailures) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 441000);
    const std::string before = slurp(path("in.wav"));
    for (const char *type : {"wav", "flac", "raw", "aiff"}) {
        SCOPED_TRACE(type);
        const RunResult r = run_shell(std::string("TOOL in.wav - -r 48000 -t ") + type +
                                      " | head -c 100 > /dev/null; exit ${PIPESTATUS[0]}");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "quilvane-resample: cannot write standard output: the pipe was closed (by the "
                         "program reading it)\n");
    }
    const RunResult same = run_shell("TOOL in.wav - -r 48000 -t wav >> in.wav");
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "quilvane-resample: standard output is the input file; refusing to overwrite it\n");
    EXPECT_EQ(slurp(path("in.wav")), before);
    EXPECT_EQ(listing(), (std::set<std::string>{"in.wav"}));
}

// Standard input that is a terminal holds no audio.
TEST_F(CliTest, TerminalAsStandardInputIsRefused) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const RunResult r = run_program({QUILVANE_RESAMPLE_PATH, "-", "out.wav", "-r", "48000"}, ptsname(terminal));
    close(terminal);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard input is a terminal"), std::string::npos) << r.err;
    EXPECT_EQ(count_lines(r.err), 1);
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

}  // namespace
