/*
 * Runs the command-line tool as a child process in a temporary directory of its own, and makes and
 * measures the audio files the tests give it. Each way of running ends in run_program, which
 * redirects the three standard streams, waits for the child and collects its output and status.
 * The writers put a known sine in each channel, and channel_snrs later looks for those same sines
 * in what the tool produced.
 */
#include "cli_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "sf_info.h"
#include "tone_fit.h"

extern char **environ;

namespace cli_test {

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int count_lines(const std::string &text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

std::set<std::string> names_in(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Each channel gets its own frequency (441, 882, 1323 Hz and so on), so swapped or mixed channels
// show up as a poor fit. The writer and the measurement must both take it from here.
double channel_tone(int channel) { return 441.0 * (channel + 1); }

void CliTest::SetUp() {
    // A writable array, because mkdtemp puts the chosen name over the X's in place.
    char pattern[] = "/tmp/quilvane-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    logs_ = dir_ / ".logs";
    fs::create_directory(logs_);
}

void CliTest::TearDown() { fs::remove_all(dir_); }

RunResult CliTest::run(const std::vector<std::string> &args, bool stderr_on_terminal) {
    std::vector<std::string> argv = {QUILVANE_RESAMPLE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, "", stderr_on_terminal);
}

// Root passes file permission checks, so tests that rely on a refusal would not see one. When the
// tests run as root, the tool is started through setpriv under an ordinary user id instead.
RunResult CliTest::run_unprivileged(const std::vector<std::string> &args) {
    if (geteuid() != 0)
        return run(args);
    // mkdtemp made the directory for its owner alone; the other user must be able to enter it and
    // write there.
    fs::permissions(dir_, fs::perms::all);
    std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     QUILVANE_RESAMPLE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

RunResult CliTest::run_program(const std::vector<std::string> &args, const std::string &input,
                               bool stderr_on_terminal) {
    // posix_spawnp takes pointers to non-const characters, so the arguments are copied. The copy
    // must not grow after its pointers are taken, and must live until the spawn.
    std::vector<std::string> argv_strings = args;
    std::vector<char *> argv;
    for (auto &s : argv_strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const fs::path out = logs_ / "stdout", err = logs_ / "stderr";
    const std::string in = input.empty() ? std::string("/dev/null") : path(input).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int terminal = -1;
    if (stderr_on_terminal) {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        posix_spawn_file_actions_addopen(&actions, 2, ptsname(terminal), O_RDWR | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The child starts in the test's directory, so relative names in the arguments resolve there.
    // The actions run in the order they were added; the log paths are absolute and do not depend
    // on this step.
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    pid_t pid;
    RunResult result;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << argv[0];
        return result;
    }
    int wstatus = 0;
    // The logs are read only after the child has ended, when everything it wrote is in them.
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    // A child ended by a signal has no exit status, so `signal` is set and `status` keeps its
    // initial value.
    if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);
    result.out = slurp(out);
    if (terminal >= 0) {
        // What the tool wrote stays readable after it exits, then the
        // terminal reports an error.
        fcntl(terminal, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        ssize_t n;
        // The descriptor does not block, so the loop ends with -1 both when nothing more is
        // waiting and when the terminal reports its error.
        while ((n = read(terminal, buffer, sizeof buffer)) > 0)
            result.err.append(buffer, static_cast<size_t>(n));
        close(terminal);
    } else {
        result.err = slurp(err);
    }
    return result;
}

// Puts the tool's quoted path in place of every TOOL in the script, then runs it in bash: "TOOL a
// - | TOOL - b" starts the tool twice. The match is on plain text, so TOOL inside a longer word is
// replaced too.
RunResult CliTest::run_shell(const std::string &script, const std::string &input) {
    std::string expanded;
    const std::string word = "TOOL";
    for (size_t at = 0;;) {
        const size_t found = script.find(word, at);
        // Copies the text between two matches; after the last match, the length npos takes the
        // rest of the script.
        expanded += script.substr(at, found == std::string::npos ? std::string::npos : found - at);
        if (found == std::string::npos)
            break;
        expanded += std::string("'") + QUILVANE_RESAMPLE_PATH + "'";
        at = found + word.size();
    }
    return run_program({"/bin/bash", "-c", expanded}, input);
}

// Names only the top level of the test's directory and leaves out the log directory, so that
// running the tool does not itself change the result.
std::set<std::string> CliTest::listing() const {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_))
        if (entry.path() != logs_)
            names.insert(entry.path().filename().string());
    return names;
}

namespace {

// Everything to the end: a streamed file's header may not tell its length.
template <typename Sample>
std::vector<Sample> read_all(SNDFILE *sf, int channels, sf_count_t (*read)(SNDFILE *, Sample *, sf_count_t)) {
    std::vector<Sample> data;
    constexpr sf_count_t kBlock = 4096;
    for (;;) {
        const size_t at = data.size();
        // Makes room for a full block, then trims to what arrived. The reader counts frames while
        // the vector counts samples: a stereo file of 5000 frames gives 4096 and then 904, and
        // ends with 10000 samples.
        data.resize(at + static_cast<size_t>(kBlock * channels));
        const sf_count_t got = read(sf, data.data() + at, kBlock);
        data.resize(at + static_cast<size_t>(got * channels));
        if (got < kBlock)
            return data;
    }
}

}  // namespace

// Writes half-scale sines, one per channel, with the samples interleaved: in a stereo file, frame
// 2 of channel 1 is at index 2 * 2 + 1 = 5.
void write_tones(const fs::path &file, int format, int rate, int channels, long frames) {
    SF_INFO info = info_for(format, channels, rate);
    SNDFILE *sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (long n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(n * channels + c)] = static_cast<float>(
                0.5 * std::sin(2.0 * std::numbers::pi * channel_tone(c) * n / rate));
    ASSERT_EQ(sf_writef_float(sf, data.data(), frames), frames);
    sf_close(sf);
}

void write_samples(const fs::path &file, int format, int rate, const std::vector<float> &mono) {
    SF_INFO info = info_for(format, 1, rate);
    SNDFILE *sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    // With one channel a frame is one sample, so the vector's size is the frame count.
    ASSERT_EQ(sf_writef_float(sf, mono.data(), static_cast<sf_count_t>(mono.size())),
              static_cast<sf_count_t>(mono.size()));
    sf_close(sf);
}

Audio read_audio(const fs::path &file) {
    Audio audio;
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &audio.info);
    if (sf == nullptr) {
        ADD_FAILURE() << "cannot read " << file << ": " << sf_strerror(nullptr);
        return audio;
    }
    audio.samples = read_all<float>(sf, audio.info.channels, sf_readf_float);
    // Replaces the header's length with the count really read, which channel_snrs relies on to
    // stay inside the samples.
    audio.info.frames = static_cast<sf_count_t>(audio.samples.size()) / audio.info.channels;
    sf_close(sf);
    return audio;
}

// The samples as libsndfile reads them into the given type: ints hold every
// integer width in their top bits, doubles every format exactly.
template <typename Sample>
std::vector<Sample> read_as(const fs::path &file, sf_count_t (*read)(SNDFILE *, Sample *, sf_count_t)) {
    SF_INFO info{};
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &info);
    if (sf == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return {};
    }
    std::vector<Sample> data = read_all<Sample>(sf, info.channels, read);
    sf_close(sf);
    return data;
}

// A 16-bit sample fills the upper half of the int, so 1 in the file is read as 65536.
std::vector<int> read_ints(const fs::path &file) { return read_as<int>(file, sf_readf_int); }

std::vector<double> read_doubles(const fs::path &file) { return read_as<double>(file, sf_readf_double); }

std::vector<double> channel_snrs(const Audio &audio) {
    std::vector<double> snrs;
    const auto frames = static_cast<size_t>(audio.info.frames);
    // Leaves out a tenth at each end, where a converter's output is disturbed by the start and the
    // stop of the signal. Of 48000 frames, the middle 38400 are measured.
    const size_t skip = frames / 10;
    // Each channel is read in place, starting at its own sample of the first measured frame and
    // stepping by the channel count. The frequency is passed in cycles per frame: 441 Hz at 44100
    // is 0.01.
    for (int c = 0; c < audio.info.channels; ++c)
        snrs.push_back(resample::tone_snr_db(audio.samples.data() + skip * audio.info.channels + c,
                                             frames - 2 * skip, audio.info.channels,
                                             channel_tone(c) / rate_of(audio.info)));
    return snrs;
}

}  // namespace cli_test
