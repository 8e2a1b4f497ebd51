// How the comparison measures (measure.h).
#include "measure.h"

#include "servo_walk.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace bench {
namespace {

// The input a stream loops over: enough distinct blocks that it does not
// sit in the first-level cache.
constexpr long kSignalFrames = 32 * 4096;

// A stream of one engine through its case, block after block, the ratio
// following the feed; it loops over the signal.
struct Stream {
    // Both are references, so the case and the signal must outlive the stream.
    const Case &c;
    const std::vector<float> &sig;
    std::vector<float> out;
    long room;
    long at = 0;     // frame of the signal where the next block starts
    long block = 0;  // blocks fed so far

    Stream(const Case &cs, const std::vector<float> &s)
        : c(cs), sig(s), room(static_cast<long>(cs.feed.block_frames * cs.feed.highest_ratio()) + 4096) {
        // Sized here and not in the initializer list, because `out` is declared before `room` and
        // would be built before `room` has its value.
        out.resize(static_cast<size_t>(room) * c.channels);
    }

    // One block; the output frames made.
    long next(Engine &e) {
        // `block` carries on across calls of run, so timed blocks continue the ratio's course from
        // where the warm-up left it.
        if (c.feed.varies()) e.set_ratio(c.feed.ratio_at(block));
        const long made = e.convert(sig.data() + at * c.channels, c.feed.block_frames, out.data(), room);
        ++block;
        at += c.feed.block_frames;
        // Wraps as soon as a whole block no longer fits. Blocks of 480 frames restart at frame
        // 131040, after 273 blocks, and the last 32 frames go unused. The check comes after the
        // read, so block_frames must not exceed kSignalFrames.
        if (at + c.feed.block_frames > kSignalFrames) at = 0;
        return made;
    }

    long run(Engine &e, long blocks) {
        long made = 0;
        for (long b = 0; b < blocks; ++b) made += next(e);
        return made;
    }
};

}  // namespace

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Sorts its own copy, so callers' samples keep their order. An even count averages the middle two:
// 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Feed::ratio_at(long b) const {
    // A walk takes precedence over a swing when both are set.
    if (walk > 0.0) return center * (1.0 + walk * servo_walk(b));
    if (swing <= 0.0) return center;
    // With period 100, block 25 gives center x (1 + swing), block 75 the lowest ratio, and block
    // 125 repeats block 25.
    return center * (1.0 + swing * std::sin(2.0 * M_PI * static_cast<double>(b % period) / period));
}

std::vector<Throughput> measure_throughput(const std::vector<const EngineKind *> &kinds, const Case &c,
                                           double seconds, int reps) {
    const size_t nk = kinds.size();
    const std::vector<float> sig = noise(kSignalFrames, c.channels);
    std::vector<std::unique_ptr<Engine>> eng(nk);
    std::vector<std::unique_ptr<Stream>> st(nk);
    std::vector<long> blocks(nk, 0);
    for (size_t k = 0; k < nk; ++k) {
        eng[k] = kinds[k]->make(c.channels, c.in_rate, c.out_rate);
        // A kind that cannot be made keeps a null engine and no samples, so its result stays NaN.
        if (!eng[k]) continue;
        st[k] = std::make_unique<Stream>(c, sig);
        // Warm up and calibrate: blocks for about `seconds`.
        long b = 4;
        // Runs grow fourfold until one lasts over a quarter of `seconds`; only that one sets the
        // count. For 1 second, 256 blocks in 0.32 s give 800.
        for (;;) {
            const double t0 = seconds_now();
            st[k]->run(*eng[k], b);
            const double dt = seconds_now() - t0;
            if (dt > seconds / 4 || b > (1L << 22)) {
                blocks[k] = std::max(4L, static_cast<long>(b * seconds / dt));
                break;
            }
            b *= 4;
        }
    }
    std::vector<std::vector<double>> t_out(nk), t_in(nk);
    for (int r = 0; r < reps; ++r) {
        for (size_t j = 0; j < nk; ++j) {
            // Three engines run 0, 1, 2 and then 2, 1, 0, so that a slow drift of the machine does
            // not favour one position.
            const size_t k = (r % 2) ? nk - 1 - j : j;
            if (!eng[k]) continue;
            const double t0 = seconds_now();
            const long made = st[k]->run(*eng[k], blocks[k]);
            const double dt = seconds_now() - t0;
            t_out[k].push_back(static_cast<double>(made) / dt);
            t_in[k].push_back(static_cast<double>(blocks[k] * c.feed.block_frames) / dt);
        }
    }
    std::vector<Throughput> res(nk, Throughput{NAN, NAN});
    for (size_t k = 0; k < nk; ++k)
        if (!t_out[k].empty()) res[k] = {median(t_out[k]), median(t_in[k])};
    return res;
}

CallTimes measure_calls(const EngineKind &kind, const Case &c, long calls, long settling, int streams) {
    const std::vector<float> sig = noise(kSignalFrames, c.channels);
    // Leaves at least one call on each side of the split, given at least two calls: 100 calls with
    // settling 500 become 99 and 1.
    settling = std::max(1L, std::min(calls - 1, settling));
    std::vector<double> first, first_worst, med, worst;
    std::vector<double> t(static_cast<size_t>(calls));
    for (int s = 0; s < streams; ++s) {
        std::unique_ptr<Engine> e = kind.make(c.channels, c.in_rate, c.out_rate);
        if (!e) return {NAN, NAN, NAN, NAN, false};
        Stream st(c, sig);
        for (long i = 0; i < calls; ++i) {
            // The timed span includes set_ratio when the feed varies.
            const double t0 = seconds_now();
            st.next(*e);
            t[static_cast<size_t>(i)] = seconds_now() - t0;
        }
        first.push_back(t[0]);
        first_worst.push_back(*std::max_element(t.begin(), t.begin() + settling));
        const std::vector<double> after(t.begin() + settling, t.end());
        med.push_back(median(after));
        worst.push_back(*std::max_element(after.begin(), after.end()));
    }
    // Worst calls of 2, 3 and 50 ms report 3; with only two streams the median is their mean, and
    // an outlier still shows.
    return {median(first), median(first_worst), median(med), median(worst), true};
}

}  // namespace bench
