// A one-line progress bar on stderr, drawn only when stderr is a terminal.
#ifndef QUILVANE_RESAMPLE_PROGRESS_H
#define QUILVANE_RESAMPLE_PROGRESS_H

#include <chrono>
#include <cstdint>

namespace resample {

class ProgressBar {
public:
    // total may be 0 or negative when the length is not known.
    ProgressBar(bool enabled, std::int64_t total);
    ~ProgressBar();
    void update(std::int64_t done);
    void finish();

private:
    void draw(std::int64_t done);
    bool enabled_;
    bool drawn_ = false;
    std::int64_t total_;
    int last_permille_ = -1;
    std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace resample

#endif
