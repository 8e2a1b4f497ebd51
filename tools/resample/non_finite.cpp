/*
 * Scans interleaved samples in place for NaN and infinities, and either throws at the first or
 * zeroes each and remembers how many there were and where they began. Blocks must come in stream
 * order, as positions are counted across calls.
 */
#include "non_finite.h"

#include <cmath>
#include <utility>

#include "failure.h"

namespace resample {

NonFiniteGuard::NonFiniteGuard(std::string name, int channels, NonFiniteChoice choice)
    : name_(std::move(name)), channels_(channels), choice_(choice) {}

template <typename Sample>
void NonFiniteGuard::check_block(Sample *samples, long frames) {
    const long count = frames * channels_;
    for (long i = 0; i < count; ++i) {
        if (std::isfinite(samples[i]))
            continue;
        // Frames from 0, as editors number them; channels from 1.
        const std::string where = "frame " + std::to_string(frame_ + i / channels_) + ", channel " +
                                  std::to_string(i % channels_ + 1);
        const char *kind = std::isnan(samples[i]) ? "NaN" : samples[i] > 0 ? "+Inf" : "-Inf";
        // Nothing in the block has been changed at this point, as the first bad sample already
        // throws.
        if (choice_ == NonFiniteChoice::kFail)
            throw Failure(name_ + " holds a non-finite sample (" + kind + ") at " + where +
                          "; refusing to convert it (--non-finite zero replaces such samples by 0)");
        if (replaced_++ == 0)
            first_ = where;
        samples[i] = 0;
    }
    // Makes the next block's places count from the stream's start: with 2 channels and frame_ at
    // 1024, index 5 is frame 1026, channel 2.
    frame_ += frames;
}

void NonFiniteGuard::check(float *samples, long frames) { check_block(samples, frames); }
void NonFiniteGuard::check(double *samples, long frames) { check_block(samples, frames); }

std::string NonFiniteGuard::warning() const {
    if (replaced_ == 0)
        return "";
    return "warning: " + std::to_string(replaced_) + " non-finite sample" +
           (replaced_ == 1 ? "" : "s") + " of " + name_ + " replaced by 0 (the first at " + first_ + ")";
}

}  // namespace resample
