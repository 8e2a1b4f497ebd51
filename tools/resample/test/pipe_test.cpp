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

// A WAV goes into a pipe with the file's own header, byte for byte, where
// its length is known before it is written: a short one (held back until
// its end), a long one converted to the exact length or copied at its rate,
// an odd length padded. Where the length is not known in advance (every
// frame the converter makes, input of no stated length) the sizes say
// "until the end"; input cut short after its header went out gives a
// warning that the header is wrong.
TEST_F(CliTest, WavIntoAPipeHasTheFilesHeaderWhereTheLengthIsKnown) {
    write_tones(path("short.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2000);
    write_tones(path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 100000);
    write_tones(path("odd.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1, 100001);
    const struct {
        const char *in;
        const char *options;
    } same[] = {
        {"short.wav", "-r 48000"}, {"long.wav", "-r 48000"}, {"long.wav", "-r 44100"},
        {"odd.wav", "-r 44100"}, {"odd.wav", "--ratio 1/3 -f pcm24"},
    };
    for (const auto &c : same) {
        SCOPED_TRACE(std::string(c.in) + " " + c.options);
        const std::string options = std::string(" ") + c.options + " -q";
        ASSERT_EQ(run_shell(std::string("TOOL ") + c.in + " file.wav" + options).status, 0);
        const RunResult r = run_shell(std::string("TOOL ") + c.in + " -" + options + " | cat > piped.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(slurp(path("piped.wav")), slurp(path("file.wav")));
    }

    const struct {
        const char *script;
        size_t frames;  // 16-bit mono
    } unknown[] = {
        {"TOOL long.wav - -r 48000 -q --length all | cat > piped.wav", 108844},
        {"TOOL long.wav - -r 48000 -q --length all | TOOL - - -r 44100 -q -t wav | cat > piped.wav",
         100000},
    };
    for (const auto &c : unknown) {
        SCOPED_TRACE(c.script);
        const RunResult r = run_shell(c.script);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = slurp(path("piped.wav"));
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\xFF'));
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(bytes.substr(40, 4), std::string(4, '\xFF'));
        EXPECT_GE(bytes.size(), 44u + 2 * (c.frames - 1)) << "the converter's own length";
        EXPECT_LE(bytes.size(), 44u + 2 * (c.frames + 1));
    }

    std::string cut = slurp(path("long.wav"));
    cut.resize(44 + 2 * 50000);
    std::ofstream(path("cut.wav"), std::ios::binary) << cut;
    const RunResult r = run_shell("cat cut.wav | TOOL - - -r 48000 -q -t wav | cat > piped.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: the header sent into standard output says 108844 frames, 54422 were written"),
              std::string::npos)
        << r.err;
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
