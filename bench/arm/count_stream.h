// What both instruction-count drivers share: the test signal and the loop
// that streams it through a converter. The quilvane driver is a soft-float
// (armel) program and the peers' driver a hard-float (armhf) one, so both
// are compiled from this one text to make the same signal the same way.
//
// The signal is made by a recurrence, a few multiplies and adds per frame:
// the soft-float mathematics library of this target would cost more than
// some of the converters. Its own cost is measured by streaming it with no
// engine, so that the bench can take it out.
#ifndef QUILVANE_BENCH_ARM_COUNT_STREAM_H
#define QUILVANE_BENCH_ARM_COUNT_STREAM_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../servo_walk.h"

namespace insn_count {

inline constexpr long kBlockFrames = 4096;

// Two tones, at 0.2 and 1.2 radians a sample (1.4 and 8.4 kHz at 44.1 kHz), each from
// x[n + 1] = 2 cos(w) x[n] - x[n - 1]; channel c gets the first tone plus
// or minus the second, so the channels differ.
class TwoTones {
public:
    void fill(float *block, long frames, int channels) {
        for (long i = 0; i < frames; ++i) {
            const double a = ka_ * a1_ - a0_;
            const double b = kb_ * b1_ - b0_;
            a0_ = a1_;
            a1_ = a;
            b0_ = b1_;
            b1_ = b;
            const float plus = static_cast<float>(0.45 * a + 0.25 * b);
            const float minus = static_cast<float>(0.45 * a - 0.25 * b);
            for (int c = 0; c < channels; ++c) block[i * channels + c] = (c & 1) ? minus : plus;
        }
    }

private:
    // 2 cos(w), and the first two samples of sin(n w).
    double ka_ = 2.0 * 0.9800665778412416, a0_ = 0.0, a1_ = 0.19866933079506122;
    double kb_ = 2.0 * 0.3623577544766736, b0_ = 0.0, b1_ = 0.9320390859672263;
};

// One converter, streaming: convert() takes all of the input and returns
// the output frames written (the room is always ample).
struct Engine {
    virtual ~Engine() = default;
    virtual long convert(const float *in, long frames, float *out, long room) = 0;
    // The ratio of the next block, for engines that follow a varying ratio;
    // false where the engine cannot.
    virtual bool set_ratio(double) { return false; }
};

// How the ratio is fed: held at out/in in blocks of 4096 frames (the
// default), or in blocks of 480 frames (a real-time host's 10 ms) told
// before every block, either held at out/in x (1 + ppm) ("held:PPM") or
// moved by the clock servo's walk within +-ppm of out/in ("servo:PPM").
struct Feed {
    long block_frames = kBlockFrames;
    double walk = 0.0, offset = 0.0;
    bool told = false;
    double ratio_at(double base, long b) const {
        return base * (1.0 + offset + walk * bench::servo_walk(b));
    }
};

// Streams `blocks` x 4096 input frames of the signal through the engine, in
// the feed's blocks, and returns the output frames made. Without an engine
// it only makes the signal.
inline long stream_blocks(Engine *engine, int channels, long blocks, double ratio, const Feed &feed = {}) {
    const double highest = ratio * (1.0 + feed.offset + feed.walk);
    const long room = static_cast<long>(feed.block_frames * highest) + 4096;
    std::vector<float> in(static_cast<size_t>(feed.block_frames) * channels);
    std::vector<float> out(static_cast<size_t>(room) * channels);
    TwoTones signal;
    long made = 0;
    const long n = blocks * kBlockFrames / feed.block_frames;
    for (long b = 0; b < n; ++b) {
        signal.fill(in.data(), feed.block_frames, channels);
        if (!engine) continue;
        if (feed.told && !engine->set_ratio(feed.ratio_at(ratio, b))) {
            std::printf("unsupported\n");
            std::exit(3);
        }
        made += engine->convert(in.data(), feed.block_frames, out.data(), room);
    }
    return made;
}

// Both drivers' command line: ENGINE CHANNELS IN_RATE OUT_RATE BLOCKS [FEED].
struct Args {
    const char *engine;
    int channels, in_rate, out_rate;
    long blocks;
    Feed feed;
};

inline Args parse_args(int argc, char **argv, const char *engines) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: %s ENGINE CHANNELS IN_RATE OUT_RATE BLOCKS [held:PPM|servo:PPM]\nengines: %s\n",
                     argv[0], engines);
        std::exit(2);
    }
    Args a{argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atol(argv[5]), Feed{}};
    bool bad = a.channels < 1 || a.in_rate < 1 || a.out_rate < 1 || a.blocks < 0;
    if (argc == 7) {
        const char *f = argv[6];
        a.feed.block_frames = 480;
        a.feed.told = true;
        if (!std::strncmp(f, "held:", 5)) a.feed.offset = std::atof(f + 5) * 1e-6;
        else if (!std::strncmp(f, "servo:", 6)) a.feed.walk = std::atof(f + 6) * 1e-6;
        else bad = true;
    }
    if (bad) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        std::exit(2);
    }
    return a;
}

// What the bench reads: the output frames made.
inline int report(long made) {
    std::printf("output frames: %ld\n", made);
    return 0;
}

}  // namespace insn_count

#endif
