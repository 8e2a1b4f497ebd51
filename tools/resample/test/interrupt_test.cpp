// Interrupts at every step of a run: strace delivers SIGINT as the N-th call
// of one system call returns, for every N of every call the run makes once
// its input is open (and of every openat before that). Whatever the moment,
// the run must end by the signal, leave no temporary file, leave the input
// as it was, and leave at the output's name either the old file or the
// whole new one.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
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

    struct Call {
        std::string name;
        int ordinal;  // among the calls of that name
        std::string line;
    };

    // The calls of an uninterrupted run, in the order made.
    std::vector<Call> calls_of(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {"strace", "-f", "-qq", "-o", (logs_ / "trace").string()};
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

    void interrupt_everywhere(const std::vector<std::string> &args, const std::string &input,
                              const std::string &expected_output, int uninterrupted_status) {
        const std::string old_output = "old contents\n";
        const auto restore = [&] { std::ofstream(path("o.wav")) << old_output; };
        restore();
        const std::string input_bytes = slurp(path(input));
        const std::set<std::string> files = listing();

        const std::vector<Call> calls = calls_of(args);
        size_t input_opened = calls.size(), temp_made = calls.size();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].name != "openat")
                continue;
            if (input_opened == calls.size() && calls[i].line.find("\"" + input + "\"") != std::string::npos)
                input_opened = i;
            if (calls[i].line.find("\".o.wav.quilvane-partial-") != std::string::npos)
                temp_made = i;
        }
        ASSERT_LT(input_opened, calls.size()) << "the trace shows the input opened";
        ASSERT_LT(temp_made, calls.size())
            << "the run makes its temporary file, so some interrupts fall while it exists";
        restore();

        for (size_t i = 0; i < calls.size(); ++i) {
            const Call &call = calls[i];
            if ((i < input_opened && call.name != "openat") || call.name == "exit_group")
                continue;  // exit_group does not return, so no signal comes after it
            const std::vector<std::string> strace = {
                "strace", "-f", "-qq", "-o", (logs_ / "injected").string(), "-e", "trace=" + call.name, "-e",
                "inject=" + call.name + ":signal=SIGINT:when=" + std::to_string(call.ordinal)};
            std::vector<std::string> argv = strace;
            argv.push_back(QUILVANE_RESAMPLE_PATH);
            argv.insert(argv.end(), args.begin(), args.end());
            const RunResult r = run_program(argv);
            const std::string where = call.name + " #" + std::to_string(call.ordinal);
            // A few calls come a varying number of times (mkostemp draws
            // random bits until they suit it): a call that did not come this
            // time brought no signal.
            if (slurp(logs_ / "injected").find("--- SIGINT {si_signo=SIGINT, si_code=SI_KERNEL") !=
                std::string::npos)
                EXPECT_EQ(r.signal, SIGINT) << where << ": status " << r.status << ", " << r.err;
            else
                EXPECT_EQ(r.status, uninterrupted_status) << where << ": " << r.err;
            EXPECT_EQ(listing(), files) << where;
            EXPECT_EQ(slurp(path(input)), input_bytes) << where;
            const std::string now = slurp(path("o.wav"));
            EXPECT_TRUE(now == old_output || (!expected_output.empty() && now == expected_output))
                << where << ": the output is neither the old file nor the whole new one";
            if (::testing::Test::HasFailure())
                return;
            restore();
        }
    }
};

TEST_F(Interrupt, AConversionLeavesTheOldOutputOrTheNewOneAndNothingElse) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3000);
    const std::vector<std::string> args = {"in.wav", "o.wav", "-r", "48000", "-c", "linear", "-q"};
    // The whole new output, for comparison: the same bytes every run.
    ASSERT_EQ(run(args).status, 0);
    const std::string expected = slurp(path("o.wav"));
    interrupt_everywhere(args, "in.wav", expected, 0);
}

// A run that fails once its temporary file exists (no sinc converter takes
// 129 channels) removes it on the way out; interrupts on that way too.
TEST_F(Interrupt, AFailingRunLeavesTheOldOutput) {
    write_tones(path("wide.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 129, 200);
    const std::vector<std::string> args = {"wide.wav", "o.wav", "-r", "48000", "-c", "best", "-q"};
    { std::ofstream(path("o.wav")) << "old contents\n"; }
    ASSERT_EQ(run(args).status, 1);
    interrupt_everywhere(args, "wide.wav", "", 1);
}

}  // namespace
