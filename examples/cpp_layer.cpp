// The C++ layer (quilvane.hpp): a converter in push mode drained with empty
// spans, and a pull converter fed by a lambda, on a stereo tone from 44100 to
// 32000 Hz. Failures are exceptions carrying the library's message.
//
// Checks: both give exactly the frames and samples of quilvane::simple on the
// whole input, and the tone keeps its level.
#include <quilvane.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "tone.h"

namespace {

constexpr int kChannels = 2;
constexpr long kFrames = 30000;
constexpr double kRatio = 32000.0 / 44100.0;
constexpr auto kType = quilvane::converter_type::sinc_medium;

// Push mode: blocks of 2048 frames, then empty blocks with end_of_input
// until no more frames come.
std::vector<float> pushed(std::span<const float> in) {
    quilvane::converter conv(kType, kChannels);
    std::vector<float> got, room(1024 * kChannels);
    const std::size_t block = 2048 * kChannels;
    for (std::size_t at = 0; at < in.size();) {
        const auto r = conv.process(in.subspan(at, std::min(block, in.size() - at)), room, kRatio);
        got.insert(got.end(), r.output.begin(), r.output.end());
        at += static_cast<std::size_t>(r.input_frames_used) * kChannels;
    }
    for (;;) {
        const auto r = conv.process({}, room, kRatio, /*end_of_input=*/true);
        if (r.output_frames_made == 0)
            break;
        got.insert(got.end(), r.output.begin(), r.output.end());
    }
    return got;
}

// Pull mode: the lambda hands out 1000 frames at a time, then an empty span.
std::vector<float> pulled(std::span<const float> in) {
    std::size_t next = 0;
    quilvane::pull_converter conv(kType, kChannels, [&]() -> std::span<const float> {
        const std::size_t n = std::min<std::size_t>(1000 * kChannels, in.size() - next);
        const auto chunk = in.subspan(next, n);
        next += n;
        return chunk;
    });
    std::vector<float> got, room(700 * kChannels);
    for (std::span<float> r; !(r = conv.read(room, kRatio)).empty();)
        got.insert(got.end(), r.begin(), r.end());
    return got;
}

}  // namespace

int main() {
    std::vector<float> in(kFrames * kChannels);
    make_tone(in.data(), kFrames, kChannels, 44100.0);
    try {
        std::vector<float> whole(static_cast<std::size_t>(kFrames * kRatio + 64) * kChannels);
        const auto all = quilvane::simple(kType, kChannels, in, whole, kRatio);
        const std::vector<float> reference(all.output.begin(), all.output.end());

        int failed = 0;
        for (const auto &[how, got] : {std::pair{"push", pushed(in)}, std::pair{"pull", pulled(in)}}) {
            const long frames = static_cast<long>(got.size()) / kChannels;
            const double level = tone_level_db(got.data(), frames, kChannels);
            std::printf("C++ layer, %s mode: %ld frames out (quilvane::simple: %ld), tone level %+.4f dB\n", how,
                        frames, all.output_frames_made, level);
            if (got != reference) {
                std::fprintf(stderr, "%s mode differs from quilvane::simple\n", how);
                failed = 1;
            }
            if (std::fabs(level) > 0.01) {
                std::fprintf(stderr, "%s mode: the tone's level moved by %.4f dB\n", how, level);
                failed = 1;
            }
        }
        return failed;
    } catch (const quilvane::error &e) {
        std::fprintf(stderr, "quilvane: %s (code %d)\n", e.what(), e.code());
        return 1;
    }
}
