// The progress bar on stderr (drawn only when stderr is a terminal) and the
// lines printed around it. Safe to use from several threads: a batch's jobs
// add to one bar, and each message line is printed whole, the bar redrawn
// below it.
#ifndef QUILVANE_RESAMPLE_PROGRESS_H
#define QUILVANE_RESAMPLE_PROGRESS_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace resample {

class Progress {
public:
    // `files` is the number of files in the run (1 for a single
    // conversion); the file count is shown for more than one.
    Progress(bool enabled, int files);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // The work, in microseconds of input audio; a total of 0 is unknown.
    void add_total(std::int64_t microseconds);
    void add_done(std::int64_t microseconds);
    void file_done();
    // Prints "quilvane-resample: TEXT" as one line on stderr.
    void message(const std::string &text);
    // Clears the bar for good.
    void finish();
    // Whether the bar is drawn at all.
    bool enabled() const { return enabled_; }

private:
    void draw_locked(bool force);
    void clear_locked();

    const bool enabled_;
    const int files_;
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> done_{0};
    std::atomic<int> files_done_{0};
    std::mutex mutex_;
    bool drawn_ = false;
    bool finished_ = false;
    std::string last_;
    std::chrono::steady_clock::time_point last_draw_{};
};

// Microseconds of audio in `frames` frames at `rate` Hz.
inline std::int64_t audio_microseconds(std::int64_t frames, int rate) {
    return rate > 0 ? static_cast<std::int64_t>(static_cast<double>(frames) * 1e6 / rate) : 0;
}

}  // namespace resample

#endif
