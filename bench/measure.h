// How the comparison measures: the signal, the blocks a stream is fed in
// (a constant ratio, or one that moves every block), the throughput of a
// set of engines on one case (repetitions in alternating order, medians),
// and the time of single calls (the first, the median and the worst).
#ifndef QUILVANE_BENCH_MEASURE_H
#define QUILVANE_BENCH_MEASURE_H

#include <memory>
#include <vector>

#include "engines.h"
#include "noise.h"

namespace bench {

double seconds_now();
double median(std::vector<double> v);

// The blocks of a stream: block_frames input frames each; the ratio stays
// at `center`, or with swing > 0 moves every block, block b's being
// center x (1 + swing x sin(2 pi b / period)), or with walk > 0 follows a
// clock servo: center x (1 + walk x servo_walk(b)) (servo_walk.h, the same
// for every engine).
// With `told`, the engine is told the ratio before every block even when
// it stays put: it was made for the nominal rates of the case, and follows
// a drift from them as a clock-locked host drives it.
struct Feed {
    long block_frames;
    double center;
    double swing = 0.0;
    int period = 100;
    double walk = 0.0;
    bool told = false;
    double ratio_at(long block) const;
    bool varies() const { return swing > 0.0 || walk > 0.0 || told; }
    double highest_ratio() const { return center * (1.0 + (swing > walk ? swing : walk)); }
};

// One case: the rates an engine is made for, its channels and its feed.
struct Case {
    int in_rate, out_rate, channels;
    Feed feed;
};

struct Throughput {
    double out_fps, in_fps;  // NaN where the engine could not be made
};

// Each engine of `kinds` streams the case for about `seconds` per
// repetition, after a warm-up that also calibrates; the repetitions run the
// engines in alternating order (forward, then backward); medians.
std::vector<Throughput> measure_throughput(const std::vector<const EngineKind *> &kinds, const Case &c,
                                           double seconds, int reps);

// Single calls, one block each, of fresh streams.
struct CallTimes {
    double first;        // the first call of a new converter, seconds
    double first_worst;  // the slowest call of the first second
    double median;       // the median call after the first second
    double worst;        // the slowest call after the first second
    bool valid;
};

// `streams` streams of `calls` calls each through new engines of one kind,
// the first `settling` calls counted as the first second; each figure is
// the median over the streams (so that one stream preempted by other work
// on the core does not stand for all).
CallTimes measure_calls(const EngineKind &kind, const Case &c, long calls, long settling, int streams);

}  // namespace bench

#endif
