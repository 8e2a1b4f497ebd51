/*
 * Works out how many frames a rate change should yield and trims or pads the converted stream to
 * that count. Encoded batches pass through take() in order, which forwards all but the newest
 * frame; finish(), called once after the last batch, decides that frame's fate. Both share held_
 * and made_, the count of frames taken, including the one held back.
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
    // Rounds to nearest, halves up: 1000 frames from 44100 to 48000 give 96044100 / 88200, so
    // 1088.
    return whole * out_rate + (2 * rest * out_rate + in_rate) / (2 * in_rate);
}

std::int64_t expected_frames(std::int64_t in_frames, const Ratio &ratio) {
    const double num = ratio.numerator, den = ratio.denominator;
    // Whole terms below 2^31 take the integer path, which keeps its 64-bit bound; the denominator
    // acts as the input rate.
    if (num == std::floor(num) && den == std::floor(den) && num >= 1.0 && den >= 1.0 && num < 0x1p31 &&
        den < 0x1p31)
        return expected_frames(in_frames, static_cast<std::int64_t>(den), static_cast<std::int64_t>(num));
    return std::llround(static_cast<long double>(in_frames) * num / den);
}

ExactLength::ExactLength(const SampleEncoder &encoder, EncodedSink sink)
    : encoder_(encoder), sink_(std::move(sink)) {}

void ExactLength::take(const EncodedFrames &frames) {
    const long count = frames.frames;
    if (count <= 0)
        return;
    // A further batch proves the held frame was not the last, so it goes out first to keep the
    // order.
    if (made_ > 0)
        sink_(held_, 0, 1, held_.last);
    if (count > 1)
        sink_(frames, 0, count - 1, frames.head);
    // The last frame's samples, from whichever buffer holds them.
    const auto C = static_cast<std::size_t>(encoder_.channels());
    const std::size_t last = static_cast<std::size_t>(count - 1) * C;
    const auto keep = [&](const auto &from, auto &to) {
        to.assign(from.begin() + static_cast<std::ptrdiff_t>(last),
                  from.begin() + static_cast<std::ptrdiff_t>(last + C));
    };
    switch (encoder_.buffer()) {
    case SampleEncoder::Buffer::kShorts: keep(frames.shorts, held_.shorts); break;
    case SampleEncoder::Buffer::kInts: keep(frames.ints, held_.ints); break;
    case SampleEncoder::Buffer::kFloats: keep(frames.floats, held_.floats); break;
    case SampleEncoder::Buffer::kNone: break;
    }
    held_.frames = 1;
    // The lone frame's tally lives in last, so head must be empty.
    held_.head = SampleTally{};
    held_.last = frames.last;
    made_ += count;
}

std::int64_t ExactLength::finish(std::int64_t expected) {
    if (made_ > expected + 1 || made_ < expected - 1)
        throw Failure("the converter made " + std::to_string(made_) + " frames where " +
                      std::to_string(expected) +
                      " were expected; this is a fault to report (--length all writes every frame)");
    // With 100 expected, 101 made drops the held frame, 100 writes it, and 99 writes it plus one
    // silent frame.
    if (made_ > 0 && made_ <= expected)
        sink_(held_, 0, 1, held_.last);
    if (made_ < expected) {
        // Silence, encoded at its place: an integer output dithers it.
        const std::vector<float> silence(static_cast<std::size_t>(encoder_.channels()), 0.0f);
        encoder_.encode(silence.data(), 1, made_, held_);
        sink_(held_, 0, 1, held_.last);
    }
    return expected;
}

}  // namespace resample
