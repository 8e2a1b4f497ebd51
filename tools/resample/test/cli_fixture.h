// What the end-to-end tests of quilvane-resample share: a scratch directory,
// the tool run in it, and small generated audio files.
#ifndef QUILVANE_RESAMPLE_TEST_CLI_FIXTURE_H
#define QUILVANE_RESAMPLE_TEST_CLI_FIXTURE_H

#include <sndfile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace cli_test {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

std::string slurp(const fs::path &path);
int count_lines(const std::string &text);
// The names of the entries of a directory.
std::set<std::string> names_in(const fs::path &dir);

// A tone per channel, distinct so that a swapped or mixed channel shows.
double channel_tone(int channel);

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    fs::path path(const std::string &name) const { return dir_ / name; }

    // Runs the tool in the scratch directory with stdout and stderr going to
    // files, so neither is a terminal; or with stderr on a pseudo-terminal.
    RunResult run(const std::vector<std::string> &args, bool stderr_on_terminal = false);
    // Runs the tool as an ordinary user, for what root's privileges would
    // hide: as root through setpriv as "nobody", the scratch directory then
    // open to all.
    RunResult run_unprivileged(const std::vector<std::string> &args);
    // Runs any program (found on PATH) the same way, its standard input read
    // from `input` in the scratch directory (empty: /dev/null).
    RunResult run_program(const std::vector<std::string> &argv, const std::string &input = "",
                          bool stderr_on_terminal = false);

    // Runs a bash script in the scratch directory, each word TOOL in it
    // replaced by the tool's path; its standard input is /dev/null unless
    // `input` names a file there.
    RunResult run_shell(const std::string &script, const std::string &input = "");

    // Names of the files in the scratch directory, the logs excepted.
    std::set<std::string> listing() const;

    fs::path dir_, logs_;
};

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved, as libsndfile scales them
};

// Writes frames of a tone per channel at -6 dBFS.
void write_tones(const fs::path &file, int format, int rate, int channels, long frames);
void write_samples(const fs::path &file, int format, int rate, const std::vector<float> &mono);
Audio read_audio(const fs::path &file);
std::vector<int> read_ints(const fs::path &file);
std::vector<double> read_doubles(const fs::path &file);
// SNR of each channel's own tone over the middle 80% of the output.
std::vector<double> channel_snrs(const Audio &audio);

}  // namespace cli_test

#endif
