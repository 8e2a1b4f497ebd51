// Interrupts at every step of a run: strace delivers SIGINT as the N-th call
// of one system call returns, for every N of every call the run makes once
// its input is open (and of every openat before that). Whatever the moment,
// the run must end by the signal, leave no temporary file, leave the input
// as it was, and leave at the output's name either the old file or the
// whole new one.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace {

using namespace cli_test;

class Interrupt : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (run_program({"strace", "-o", "/dev/null", "true"}).status != 0)
            GTEST_SKIP() << "strace is missing or cannot trace here (scripts/test installs it)";
    }

    // LeakSanitizer cannot run under ptrace: in a sanitizer build the traced
    // tool goes without it (the other tests run it with it).
    static std::string no_leak_check() {
        const char *options = std::getenv("ASAN_OPTIONS");
        return std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") + ":detect_leaks=0";
    }

    struct Call {
        std::string name;
        int ordinal;  // among the calls of that name
        std::string line;
    };

    // The calls of an uninterrupted run, in the order made.
    std::vector<Call> calls_of(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {"strace", "-f", "-qq", "-o", (logs_ / "trace").string()};
        argv.insert(argv.end(), {"-E", no_leak_check()});
        argv.push_back(QUILVANE_RESAMPLE_PATH);
        argv.insert(argv.end(), args.begin(), args.end());
        run_program(argv);
        std::vector<Call> calls;
        std::map<std::string, int> seen;
        std::istringstream lines(slurp(logs_ / "trace"));
        std::string line;
        while (std::getline(lines, line)) {
            // "PID name(args) = result", or the start of an unfinished call;
            // resumed calls, signals and exits are not new calls.
            const auto start = line.find_first_not_of(' ', line.find(' '));
            const auto paren = line.find('(');
            if (start == std::string::npos || paren == std::string::npos || paren < start ||
                line.find("resumed>") != std::string::npos)
                continue;
            const std::string name = line.substr(start, paren - start);
            if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") !=
                                    std::string::npos)
                continue;
            calls.push_back({name, ++seen[name], line});
        }
        return calls;
    }

    struct Scenario {
        std::vector<std::string> args;
        std::string input;      // the first input the run opens
        std::string temp_mark;  // in the name of each temporary file it makes
        int uninterrupted_status = 0;
        std::set<std::string> kinds;  // the calls to interrupt; empty: all
        std::function<void()> restore;                    // before each run
        std::function<void(const std::string &)> check;  // after it
    };

    void interrupt_everywhere(const Scenario &s) {
        s.restore();
        const std::vector<Call> calls = calls_of(s.args);
        size_t input_opened = calls.size(), temp_made = calls.size();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].name != "openat")
                continue;
            if (input_opened == calls.size() && calls[i].line.find("\"" + s.input + "\"") != std::string::npos)
                input_opened = i;
            if (calls[i].line.find(s.temp_mark) != std::string::npos)
                temp_made = i;
        }
        ASSERT_LT(input_opened, calls.size()) << "the trace shows the input opened";
        ASSERT_LT(temp_made, calls.size())
            << "the run makes its temporary file, so some interrupts fall while it exists";

        for (size_t i = 0; i < calls.size(); ++i) {
            const Call &call = calls[i];
            if ((i < input_opened && call.name != "openat") || call.name == "exit_group" ||
                call.name == "exit" || (!s.kinds.empty() && s.kinds.count(call.name) == 0))
                continue;  // exit_group and exit do not return, so no signal comes after them
            s.restore();
            const std::vector<std::string> strace = {
                "strace", "-f", "-qq", "-o", (logs_ / "injected").string(), "-e", "trace=" + call.name, "-e",
                "inject=" + call.name + ":signal=SIGINT:when=" + std::to_string(call.ordinal)};
            std::vector<std::string> argv = strace;
            argv.insert(argv.end(), {"-E", no_leak_check()});
            argv.push_back(QUILVANE_RESAMPLE_PATH);
            argv.insert(argv.end(), s.args.begin(), s.args.end());
            // strace itself can fail to follow a thread through a signal's
            // group stop (ptrace answers PTRACE_LISTEN with EIO when the
            // machine is busy): that run tells nothing about the program,
            // so it is made again.
            RunResult r = run_program(argv);
            for (int again = 0; again < 3 && r.err.find("strace: ptrace(") != std::string::npos; ++again) {
                s.restore();
                r = run_program(argv);
            }
            const std::string where = call.name + " #" + std::to_string(call.ordinal);
            // A few calls come a varying number of times (mkostemp draws
            // random bits until they suit it; a batch's threads share the
            // work differently each run): a call that did not come this
            // time brought no signal.
            if (slurp(logs_ / "injected").find("--- SIGINT {si_signo=SIGINT, si_code=SI_KERNEL") !=
                std::string::npos)
                EXPECT_EQ(r.signal, SIGINT) << where << ": status " << r.status << ", " << r.err;
            else
                EXPECT_EQ(r.status, s.uninterrupted_status) << where << ": " << r.err;
            s.check(where);
            if (::testing::Test::HasFailure())
                return;
        }
    }

    // One input into o.wav, which holds old contents before each run.
    void interrupt_one(const std::vector<std::string> &args, const std::string &input,
                       const std::string &expected_output, int uninterrupted_status) {
        const std::string old_output = "old contents\n";
        const auto restore = [&] { std::ofstream(path("o.wav")) << old_output; };
        restore();
        const std::string input_bytes = slurp(path(input));
        const std::set<std::string> files = listing();
        Scenario s;
        s.args = args;
        s.input = input;
        s.temp_mark = "\".o.wav.quilvane-partial-";
        s.uninterrupted_status = uninterrupted_status;
        s.restore = restore;
        s.check = [&](const std::string &where) {
            EXPECT_EQ(listing(), files) << where;
            EXPECT_EQ(slurp(path(input)), input_bytes) << where;
            const std::string now = slurp(path("o.wav"));
            EXPECT_TRUE(now == old_output || (!expected_output.empty() && now == expected_output))
                << where << ": the output is neither the old file nor the whole new one";
        };
        interrupt_everywhere(s);
    }
};

TEST_F(Interrupt, AConversionLeavesTheOldOutputOrTheNewOneAndNothingElse) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3000);
    const std::vector<std::string> args = {"in.wav", "o.wav", "-r", "48000", "-c", "linear", "-q"};
    // The whole new output, for comparison: the same bytes every run.
    ASSERT_EQ(run(args).status, 0);
    const std::string expected = slurp(path("o.wav"));
    interrupt_one(args, "in.wav", expected, 0);
}

// A run that fails once its temporary file exists (no sinc converter takes
// 129 channels) removes it on the way out; interrupts on that way too.
TEST_F(Interrupt, AFailingRunLeavesTheOldOutput) {
    write_tones(path("wide.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 129, 200);
    const std::vector<std::string> args = {"wide.wav", "o.wav", "-r", "48000", "-c", "best", "-q"};
    { std::ofstream(path("o.wav")) << "old contents\n"; }
    ASSERT_EQ(run(args).status, 1);
    interrupt_one(args, "wide.wav", "", 1);
}

// A batch's jobs each have a temporary file, at times at once, in two
// threads: after an interrupt the output directory holds whole outputs and
// nothing else. The calls interrupted are those of the files' lives.
TEST_F(Interrupt, ABatchLeavesWholeOutputsOnly) {
    fs::create_directory(path("in"));
    const std::vector<std::string> names = {"x1.wav", "x2.wav", "x3.wav"};
    for (const std::string &name : names)
        write_tones(path("in/" + name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3000);
    const std::vector<std::string> args = {"-o", "out", "-j", "2", "-r", "48000", "-q",
                                           "in/x1.wav", "in/x2.wav", "in/x3.wav"};
    ASSERT_EQ(run(args).status, 0);
    std::map<std::string, std::string> expected;
    for (const std::string &name : names)
        expected[name] = slurp(path("out/" + name));
    const std::set<std::string> files = {"in"};
    Scenario s;
    s.args = args;
    s.input = "in/x1.wav";
    s.temp_mark = ".wav.quilvane-partial-";
    s.kinds = {"openat", "close", "rename", "unlink", "fsync", "fchmod", "rt_sigprocmask", "mkdir", "futex"};
    s.restore = [&] { fs::remove_all(path("out")); };
    s.check = [&](const std::string &where) {
        std::set<std::string> top = listing();
        top.erase("out");  // looked into below
        EXPECT_EQ(top, files) << where;
        if (!fs::exists(path("out")))
            return;
        for (const std::string &name : names_in(path("out"))) {
            ASSERT_EQ(expected.count(name), 1u) << where << ": " << name << " left behind";
            EXPECT_EQ(slurp(path("out/" + name)), expected[name]) << where << ": " << name << " is not whole";
        }
    };
    interrupt_everywhere(s);
}

}  // namespace
