/*
 * Works out how many frames an output should have and fits the converter's output to that count.
 * ExactLength passes frames on one late, with take keeping back the newest. finish, called once
 * after the last take, can then drop that frame, write it, or follow it with silence.
 */
#include "length.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "failure.h"

namespace resample {

std::int64_t expected_frames(std::int64_t in_frames, std::int64_t in_rate, std::int64_t out_rate) {
    // In two parts, so that no product leaves 64 bits: the whole multiples
    // of in_rate, then the rest (below in_rate, so its product with
    // out_rate stays below 2^62).
    const std::int64_t whole = in_frames / in_rate, rest = in_frames % in_rate;
    // Rounds to the nearest frame, halves upwards: 1000 frames from 44100 to 48000 Hz give
    // (96000000 + 44100) / 88200 = 1088.
    return whole * out_rate + (2 * rest * out_rate + in_rate) / (2 * in_rate);
}

std::int64_t expected_frames(std::int64_t in_frames, const Ratio &ratio) {
    const double num = ratio.numerator, den = ratio.denominator;
    if (num == std::floor(num) && den == std::floor(den) && num >= 1.0 && den >= 1.0 && num < 0x1p31 &&
        den < 0x1p31)
        return expected_frames(in_frames, static_cast<std::int64_t>(den), static_cast<std::int64_t>(num));
    return std::llround(static_cast<long double>(in_frames) * num / den);
}

ExactLength::ExactLength(int channels, FrameSink sink)
    : channels_(channels), sink_(std::move(sink)), held_(static_cast<size_t>(channels)) {}

void ExactLength::take(const float *frames, long count) {
    if (count <= 0)
        return;
    const auto C = static_cast<size_t>(channels_);
    // More frames have come, so the held one was not the last and goes out first, in order.
    if (made_ > 0)
        sink_(held_.data(), 1);
    if (count > 1)
        sink_(frames, count - 1);
    std::copy(frames + static_cast<size_t>(count - 1) * C, frames + static_cast<size_t>(count) * C,
              held_.begin());
    made_ += count;
}

std::int64_t ExactLength::finish(std::int64_t expected) {
    if (made_ > expected + 1 || made_ < expected - 1)
        throw Failure("the converter made " + std::to_string(made_) + " frames where " +
                      std::to_string(expected) +
                      " were expected; this is a fault to report (--length all writes every frame)");
    // With 10 expected, 11 made drops the held frame, 10 writes it, and 9 writes it and then one
    // silent frame.
    if (made_ > 0 && made_ <= expected)
        sink_(held_.data(), 1);
    if (made_ < expected) {
        std::fill(held_.begin(), held_.end(), 0.0f);
        sink_(held_.data(), 1);
    }
    return expected;
}

}  // namespace resample
