/*
 * Keeps running totals of audio and files in atomics and draws them as one status line on stderr.
 * Counters change without the lock; the mutex guards the drawn state and the terminal. Messages
 * erase the line, print, then draw it again, and finish() ends drawing for good.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace resample {

namespace {

constexpr int kWidth = 40;

}  // namespace

Progress::Progress(bool enabled, int files)
    : enabled_(enabled && isatty(STDERR_FILENO) == 1), files_(files) {}

Progress::~Progress() { finish(); }

void Progress::add_total(std::int64_t microseconds) { total_ += microseconds; }

void Progress::add_done(std::int64_t microseconds) {
    // Counted before any attempt to draw, so a skipped draw loses no progress: the next one reads
    // the new sum.
    done_ += microseconds;
    if (!enabled_)
        return;
    // Whoever finds the bar free draws it; the others go on converting.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (lock.owns_lock())
        draw_locked(false);
}

void Progress::file_done() {
    ++files_done_;
    if (!enabled_)
        return;
    // Unlike add_done, this waits for the lock and forces the draw, so the new file count is not
    // held back by the time limit.
    std::lock_guard<std::mutex> lock(mutex_);
    draw_locked(true);
}

void Progress::message(const std::string &text) {
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    std::fprintf(stderr, "quilvane-resample: %s\n", text.c_str());
    std::fflush(stderr);
    if (enabled_ && !finished_)
        draw_locked(true);
}

// Harmless to repeat: the destructor calls it again, and with nothing drawn there is nothing to
// clear. Later messages still print, without a bar.
void Progress::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    finished_ = true;
}

void Progress::draw_locked(bool force) {
    if (!enabled_ || finished_)
        return;
    // Redrawn at most ten times a second, and only when the text changes.
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - last_draw_ < std::chrono::milliseconds(100))
        return;
    const std::int64_t total = total_.load(), done = done_.load();
    char text[128];
    int length;
    if (total > 0) {
        // Done may pass the total, so it is capped to keep the bar within its width. With 30 s of
        // 120 s done, 10 of 40 cells are filled and 25.0% is shown.
        const std::int64_t clamped = done < total ? done : total;
        const int filled = static_cast<int>(clamped * kWidth / total);
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = '\0';
        length = std::snprintf(text, sizeof text, "[%s] %5.1f%%", bar,
                               100.0 * static_cast<double>(clamped) / static_cast<double>(total));
    } else {
        length = std::snprintf(text, sizeof text, "%.1f s of audio", static_cast<double>(done) / 1e6);
    }
    // snprintf returns the length it wanted, so this check keeps the remaining size from wrapping
    // below zero.
    if (files_ > 1 && length > 0 && static_cast<size_t>(length) < sizeof text)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "  %d/%d files",
                      files_done_.load(), files_);
    // The text is compared only while it is on screen; after clear_locked the same text is drawn
    // again.
    if (drawn_ && last_ == text)
        return;
    last_ = text;
    last_draw_ = now;
    std::fprintf(stderr, "\r%s", text);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::clear_locked() {
    if (!drawn_)
        return;
    // Blanks the line, so that what follows starts clean.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(last_.size()), "");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace resample
