#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace resample {

ProgressBar::ProgressBar(bool enabled, std::int64_t total)
    : enabled_(enabled && isatty(STDERR_FILENO) == 1), total_(total) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::int64_t done) {
    if (!enabled_)
        return;
    // Redrawn at most ten times a second, and only when the figure changes.
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_draw_ < std::chrono::milliseconds(100))
        return;
    const int permille = total_ > 0 ? static_cast<int>(done * 1000 / total_) : -1;
    if (drawn_ && total_ > 0 && permille == last_permille_)
        return;
    last_permille_ = permille;
    last_draw_ = now;
    draw(done);
}

void ProgressBar::draw(std::int64_t done) {
    constexpr int kWidth = 40;
    if (total_ > 0) {
        const std::int64_t clamped = done < total_ ? done : total_;
        const int filled = static_cast<int>(clamped * kWidth / total_);
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\r[%s] %5.1f%%", bar, 100.0 * static_cast<double>(clamped) /
                                                        static_cast<double>(total_));
    } else {
        std::fprintf(stderr, "\r%lld frames", static_cast<long long>(done));
    }
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (enabled_ && drawn_) {
        // Clears the line, so that what follows starts clean.
        std::fprintf(stderr, "\r%*s\r", 60, "");
        std::fflush(stderr);
    }
    drawn_ = false;
    enabled_ = false;
}

}  // namespace resample
