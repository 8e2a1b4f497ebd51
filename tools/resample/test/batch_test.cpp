// Batches: several inputs into one directory, several at once, one bad file
// among them.
#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

class Batch : public CliTest {
protected:
    // Four good inputs of different types and rates (one at the target rate
    // already) and one that is not audio.
    void SetUp() override {
        CliTest::SetUp();
        fs::create_directory(path("in"));
        write_tones(path("in/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 30000);
        write_tones(path("in/b.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 1, 50000);
        write_tones(path("in/c.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 3, 11025);
        write_tones(path("in/d.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 4800);
        std::ofstream(path("in/bad.wav")) << "not audio\n";
        for (const char *name : {"a.wav", "b.flac", "c.aiff", "d.wav", "bad.wav"})
            inputs_before_.push_back(slurp(path(std::string("in/") + name)));
    }

    void expect_inputs_untouched() {
        size_t i = 0;
        for (const char *name : {"a.wav", "b.flac", "c.aiff", "d.wav", "bad.wav"})
            EXPECT_EQ(slurp(path(std::string("in/") + name)), inputs_before_[i++]) << name;
    }

    std::vector<std::string> inputs_before_;
};

// The bad file gets one line and makes the status 1; the others are all
// converted, under their own names, each the same bytes as a single run
// makes of it (the jobs run at once, dither and all).
TEST_F(Batch, OneBadFileAmongGoodOnes) {
    const RunResult r = run({"-o", "out/sub", "-j", "3", "-r", "48000", "in/a.wav", "in/b.flac",
                             "in/bad.wav", "in/c.aiff", "in/d.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_lines(r.err), 2) << r.err;
    EXPECT_NE(r.err.find("quilvane-resample: in/bad.wav: cannot read 'in/bad.wav': "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("quilvane-resample: note: 1 file was at the output rate already"), std::string::npos)
        << r.err;
    EXPECT_EQ(count_lines(r.out), 1) << r.out;
    EXPECT_EQ(r.out.rfind("4 of 5 files converted into 'out/sub', 1 failed, ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(", 3 jobs, "), std::string::npos) << r.out;
    EXPECT_EQ(names_in(path("out/sub")), (std::set<std::string>{"a.wav", "b.flac", "c.aiff", "d.wav"}));
    expect_inputs_untouched();

    fs::create_directory(path("single"));
    const struct {
        const char *name;
        long frames;
    } outputs[] = {{"a.wav", 32653}, {"b.flac", 25000}, {"c.aiff", 24000}, {"d.wav", 4800}};
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.name);
        const Audio audio = read_audio(path(std::string("out/sub/") + o.name));
        EXPECT_EQ(rate_of(audio.info), 48000);
        EXPECT_EQ(audio.info.frames, o.frames);
        const std::string single = std::string("single/") + o.name;
        ASSERT_EQ(run({std::string("in/") + o.name, single, "-r", "48000", "-q"}).status, 0);
        EXPECT_EQ(slurp(path(std::string("out/sub/") + o.name)), slurp(path(single)));
    }
}

// With -t every output takes that type and its extension; two inputs that
// would have one output name: the second fails, the first is converted.
TEST_F(Batch, TypeAndClashingNames) {
    fs::create_directory(path("other"));
    write_tones(path("other/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1000);
    const RunResult r = run({"-oout", "-tflac", "-j1", "-r48k", "-q", "in/a.wav", "in/c.aiff", "other/a.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quilvane-resample: other/a.wav: its output 'out/a.flac' would be that of 'in/a.wav'\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(names_in(path("out")), (std::set<std::string>{"a.flac", "c.flac"}));
    EXPECT_EQ(read_audio(path("out/a.flac")).info.channels, 2) << "the first input's";
    EXPECT_EQ(read_audio(path("out/c.flac")).info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);

    const RunResult ok = run({"--output-dir=all", "--jobs=8", "-r", "48000", "in/a.wav", "in/d.wav"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out.rfind("2 of 2 files converted into 'all', 0 failed, ", 0), 0u) << ok.out;
    EXPECT_NE(ok.out.find(", 2 jobs, "), std::string::npos) << "no more jobs than files: " << ok.out;
}

// Inputs whose names differ only in their extension meet in one name once
// -t gives every output the same one: the second is refused, never written
// over the first.
TEST_F(Batch, InputsDifferingOnlyInExtensionMeetUnderOneType) {
    write_tones(path("in/a.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 1, 1000);
    const RunResult r = run({"-o", "out", "-t", "flac", "-j", "2", "-r", "48000", "-q", "in/a.wav", "in/a.aiff"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quilvane-resample: in/a.aiff: its output 'out/a.flac' would be that of 'in/a.wav'\n");
    EXPECT_EQ(names_in(path("out")), (std::set<std::string>{"a.flac"}));
    const Audio out = read_audio(path("out/a.flac"));
    EXPECT_EQ(out.info.channels, 2) << "the first input's";
    EXPECT_EQ(out.info.frames, 32653);
}

// Without -j a batch runs one job per processor the process may use, no
// more than it has files, and never none.
TEST_F(Batch, JobsDefaultToTheProcessors) {
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int processors = CPU_COUNT(&set);
    const struct {
        std::vector<std::string> inputs;
        int jobs;
    } cases[] = {
        {{"in/a.wav"}, 1},
        {{"in/a.wav", "in/b.flac", "in/c.aiff", "in/d.wav"}, std::min(processors, 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inputs.size());
        fs::remove_all(path("out"));
        std::vector<std::string> args = {"-o", "out", "-r", "48000"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(names_in(path("out")).size(), c.inputs.size());
        const std::string files = std::to_string(c.inputs.size());
        EXPECT_EQ(r.out.rfind(files + " of " + files + " file", 0), 0u) << r.out;
        const std::string jobs = std::to_string(c.jobs) + (c.jobs == 1 ? " job, " : " jobs, ");
        EXPECT_NE(r.out.find(", " + jobs), std::string::npos) << r.out;
    }
}

// The bar shows the whole batch: its share done and the files finished.
TEST_F(Batch, ProgressCoversTheBatch) {
    const RunResult r = run({"-o", "out", "-r", "48000", "in/a.wav", "in/b.flac", "in/c.aiff"}, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3/3 files"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("%"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\r') << "the bar's line is cleared";
}

// Command lines a batch cannot act on, and an output directory it cannot
// use: one line, nothing written.
TEST_F(Batch, Refusals) {
    std::ofstream(path("file")) << "a file\n";
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{"-o", "out", "-r", "48000"}, 2, "no input files"},
        {{"-o", "out", "-r", "48000", "in/a.wav", "-"}, 2, "standard input cannot be"},
        {{"-j", "2", "-r", "48000", "in/a.wav", "out.wav"}, 2, "--jobs is for a batch"},
        {{"-o", "out", "-j", "0", "-r", "48000", "in/a.wav"}, 2, "bad job count '0'"},
        {{"-o", "out", "-j", "257", "-r", "48000", "in/a.wav"}, 2, "bad job count '257'"},
        {{"-r", "48000", "in/a.wav", "in/d.wav", "x.wav"}, 2, "several inputs need --output-dir"},
        {{"-o", "file", "-r", "48000", "in/a.wav"}, 1, "it is not a directory"},
        {{"-o", "file/sub", "-r", "48000", "in/a.wav"}, 1, "cannot make the output directory"},
    };
    const std::set<std::string> files = listing();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(listing(), files);
    }
    expect_inputs_untouched();
}

}  // namespace
