// Every sinc kernel path gives the plain kernel's bits: batch by batch on
// frames made as the driver makes them, with and without the weight cache,
// and over whole streams through the public interface, with random cuts,
// ramps and ratios below 1, through the end of the stream. Each test runs
// on every fast path; a path this machine lacks is reported as skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quilvane.h"
#include "sinc/sinc_state.h"
#include "sinc_kernel_test_util.h"
#include "valid_ratio.h"
#include "vector_replay.h"

namespace {

using namespace sinc_kernel_test;

const int kChannelCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 128};

TEST(SincKernelPaths, EveryMachineHasThePlainAndThePortablePath) {
    for (int c : kChannelCounts) {
        EXPECT_NE(sinc_kernel_for(SINC_KERNEL_PLAIN, c), nullptr);
        EXPECT_NE(sinc_kernel_for(SINC_KERNEL_PORTABLE, c), nullptr);
        EXPECT_NE(sinc_kernel_for(sinc_kernel_default_path(), c), nullptr);
    }
    EXPECT_EQ(sinc_kernel_for(SINC_KERNEL_PATHS, 1), nullptr);
    EXPECT_EQ(sinc_kernel_for(-1, 1), nullptr);
    EXPECT_EQ(sinc_kernel_path_name(SINC_KERNEL_PATHS), nullptr);
}

TEST(SincKernelPaths, OnlySincConvertersTakeAPath) {
    int err = 0;
    SRC_STATE *hold = src_new(SRC_CONV_ZOH, 2, &err);
    ASSERT_NE(hold, nullptr);
    EXPECT_FALSE(sinc_select_kernel(hold, SINC_KERNEL_PLAIN));
    EXPECT_EQ(sinc_kernel_path_of(hold), -1);
    src_delete(hold);
    EXPECT_FALSE(sinc_select_kernel(nullptr, SINC_KERNEL_PLAIN));
    EXPECT_EQ(sinc_kernel_path_of(nullptr), -1);
    SRC_STATE *sinc = src_new(SRC_CONV_SINC_FASTEST, 2, &err);
    ASSERT_NE(sinc, nullptr);
    EXPECT_TRUE(sinc_select_kernel(sinc, SINC_KERNEL_PLAIN));
    EXPECT_EQ(sinc_kernel_path_of(sinc), SINC_KERNEL_PLAIN);
    EXPECT_FALSE(sinc_select_kernel(sinc, SINC_KERNEL_PATHS));
    EXPECT_EQ(sinc_kernel_path_of(sinc), SINC_KERNEL_PLAIN) << "a refused path changes nothing";
    src_delete(sinc);
}

class SincKernelPaths : public OnEachFastPath {};
QUILVANE_ON_EACH_FAST_PATH(SincKernelPaths);

// Ratios from 1/256 to above 1, constant and ramped; input positions near
// the start of the buffer, where the left walk drops taps, and away from it;
// runs cut into batches of random sizes; a cache that lives across runs, so
// that rows are reused, replaced and laid out anew.
TEST_P(SincKernelPaths, BatchesMatchThePlainKernel) {
    std::mt19937 rng(20261222);
    for (const Table &tab : kTables) {
        for (int C : kChannelCounts) {
            SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
            ASSERT_NE(cache, nullptr);
            const int runs = C >= 16 ? 8 : 40;
            for (int run = 0; run < runs; ++run) {
                // Above 1, or from 1 down to about 1/256 (exp(-5.545)).
                double r0 = run % 3 == 0 ? 1.0 + static_cast<double>(rng() % 1000) / 100.0
                                         : std::exp(-static_cast<double>(rng() % 5546) / 1000.0);
                double r1 = run % 2 ? r0 : run % 4 == 1 ? std::max(SRC_RATIO_MIN, r0 * 0.9) : std::min(256.0, r0 * 1.3);
                if (run == 2)
                    r0 = r1 = 1.0 / 256.0;
                if (run == 4)
                    r0 = r1 = 48000.0 / 44100.0;
                r0 = valid_ratio(r0);
                r1 = valid_ratio(r1);
                const double low = std::min(r0, r1);
                const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / std::min(low, 1.0)) + 2;
                const int count = 1 + static_cast<int>(rng() % 48);
                const int frame_pos = run % 4 == 0 ? static_cast<int>(rng() % (reach + 1)) : reach;
                std::vector<float> buffer =
                    random_buffer(static_cast<size_t>(frame_pos + count / low + 2 * reach + 8), C, rng);
                if (run % 5 == 0)  // exact zeros and tiny values among the samples
                    for (size_t i = 0; i < buffer.size(); i += 3)
                        buffer[i] = i % 2 ? 0.0f : 1e-30f;
                const std::vector<SINC_FRAME> fr =
                    driver_frames(buffer.data(), tab, r0, r1, count, frame_pos, (rng() % 1000) / 1000.0, C);
                const std::string where = std::string(tab.name) + " C=" + std::to_string(C) + " ratio " +
                                          std::to_string(r0) + ".." + std::to_string(r1);
                ASSERT_TRUE(expect_plain_bits(path(), fr, C, nullptr, rng, where + ", no cache"));
                ASSERT_TRUE(expect_plain_bits(path(), fr, C, cache, rng, where + ", cached"));
            }
            sinc_weights_free(cache);
        }
    }
}

// Frames of C channels at a constant ratio, from a cache that lives across
// passes (so that rows and quad rows are filled, then reused), through the
// path in batches cut anywhere: the plain kernel's bits, pass after pass;
// and, where quads is set and the cache has quad rows, quad rows of the
// current layout are keyed afterwards.
void check_constant_ratio(int path, const Table &tab, double ratio, int C, int count, int passes, bool quads,
                          std::mt19937 &rng) {
    SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
    ASSERT_NE(cache, nullptr);
    const double low = std::min(ratio, 1.0);
    const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / low) + 2;
    const std::vector<float> buffer = random_buffer(static_cast<size_t>(reach + count / ratio + 2 * reach + 8), C, rng);
    const std::vector<SINC_FRAME> fr = driver_frames(buffer.data(), tab, ratio, ratio, count, reach, 0.37, C);
    const std::string where = std::string(sinc_kernel_path_name(path)) + " " + tab.name + " C=" +
                              std::to_string(C) + " ratio " + std::to_string(ratio);
    for (int pass = 0; pass < passes; ++pass)
        expect_plain_bits(path, fr, C, cache, rng, where + " pass " + std::to_string(pass));
    if (quads && cache->quad_capacity > 0)
        EXPECT_GT(sinc_weights_quads_in_use(cache), 0) << where;
    sinc_weights_free(cache);
}

// Stereo at constant ratios, below 1 where four consecutive frames lie
// several input frames apart (up to 15 apart for the AVX-512 windows, more
// at 0.3 and 0.2), and above: the AVX2 and AVX-512 paths sum them four at a
// time, from quad rows where the table has them, from the rows otherwise,
// and give the plain kernel's bits, for batches cut anywhere.
TEST_P(SincKernelPaths, StereoFourFramesGiveThePlainBits) {
    const double kRatios[] = {44100.0 / 96000.0, 44100.0 / 48000.0, 0.3, 0.2, 0.75, 48000.0 / 44100.0, 2.0};
    std::mt19937 rng(96000);
    for (const Table &tab : kTables)
        for (double ratio : kRatios)
            check_constant_ratio(path(), tab, ratio, 2, 300, 1, path() != SINC_KERNEL_PORTABLE, rng);
}

// Mono at constant ratios whose frames reuse quad rows: the AVX-512 path
// sums eight frames at once where their samples of a tap lie within 16
// input frames, or within 32, and four at a time where a batch has fewer
// left; ratios of 1 and 2, where frames fall on whole input frames, among
// them. At 0.3 four frames lie too far apart to share quad rows at all; at
// 3/8 and 3/8.5 the walks of four frames start 7, 8 or 9 samples apart, on
// both sides of what one window of eight floats can hold.
TEST_P(SincKernelPaths, MonoFramesFromQuadRowsGiveThePlainBits) {
    const double kRatios[] = {48000.0 / 44100.0, 44100.0 / 48000.0, 44100.0 / 96000.0, 96000.0 / 44100.0,
                              1.0, 2.0, 0.3, 3.0 / 8.0, 3.0 / 8.5};
    std::mt19937 rng(44100);
    for (const Table &tab : kTables)
        for (double ratio : kRatios)
            check_constant_ratio(path(), tab, ratio, 1, 700, 2, path() != SINC_KERNEL_PORTABLE && ratio > 0.4, rng);
}

// Ratios whose offsets do not repeat within a run, as in clock-drift
// compensation, up and down, and one so close to 1 that an offset holds for
// many frames and then moves on: rows are seldom or never reused, and the
// Arm routes compute the weights as they sum, two frames at once where
// they read the same table entries.
TEST_P(SincKernelPaths, FramesWhoseOffsetsDriftGiveThePlainBits) {
    const double kRatios[] = {1000012.0 / 1000000.0, 1000000.0 / 1000012.0, 1.0 + 1e-9};
    std::mt19937 rng(1000012);
    for (const Table &tab : kTables)
        for (int C = 1; C <= 2; ++C)
            for (double ratio : kRatios)
                check_constant_ratio(path(), tab, ratio, C, 700, 2, false, rng);
}

// Drifts of both signs at offsets from a few ppm to a few percent, around 1
// and around 48000/44100 and its inverse: below 1 every tap's fraction
// differs and a walk's fraction wraps from never to every few taps, which
// is where the Arm routes' runs between wraps begin and end.
TEST_P(SincKernelPaths, DriftsOnBothSidesGiveThePlainBits) {
    const double kCentres[] = {1.0, 48000.0 / 44100.0, 44100.0 / 48000.0};
    const double kOffsets[] = {3e-6, 12e-6, 100e-6, 250e-6, 1000e-6, 0.01, 0.03};
    std::mt19937 rng(4800);
    for (const Table &tab : kTables)
        for (int C : {1, 2, 8})
            for (double centre : kCentres)
                for (double offset : kOffsets)
                    for (double sign : {1.0, -1.0})
                        check_constant_ratio(path(), tab, centre * (1.0 + sign * offset), C, 300, 2, false, rng);
}

// One past the last sample the plain kernel reads for the frames.
size_t samples_read(const std::vector<SINC_FRAME> &frames, int C) {
    size_t end = 0;
    for (const SINC_FRAME &f : frames) {
        const int first = f.fixed_step - f.tap_offset;
        const int taps = (f.tap_limit - first) / f.fixed_step;
        end = std::max(end, static_cast<size_t>(f.buf_pos + C * (taps + 1) + C));
    }
    return end;
}

// Frames whose weights are computed rather than looked up: drifts and
// ratios just above and below 1 (offsets that never repeat), ramps across 1
// and around 48000/44100 (below 1 every frame has a stride of its own),
// down to where the scratch ends (0.44 to 0.46), near the start of the
// buffer (left walks drop taps), and in a buffer that ends where the last
// frame's right walk does (a read past it leaves the allocation). Three
// passes over one cache: quad rows kept in empty slots, the rest computed
// into the scratch.
TEST_P(SincKernelPaths, ComputedWeightsGiveThePlainBits) {
    struct Run {
        double r0, r1;
        bool near_start;
    };
    const Run kRuns[] = {{1000012.0 / 1000000.0, 1000012.0 / 1000000.0, false},
                         {1.0 + 1e-9, 1.0 + 1e-9, false},
                         {0.999988, 0.999988, false},
                         {0.9, 1.1, false},
                         {1.1, 0.9, true},
                         {48000.0 / 44100.0 * 0.9, 48000.0 / 44100.0 * 1.1, false},
                         {1.0000001, 1.0000001, true},
                         {0.46, 0.44, false},
                         {0.44, 0.46, true},
                         {1.7, 1.7, false}};
    std::mt19937 rng(1000012);
    for (const Table &tab : kTables)
        for (int C : {1, 2}) {
            SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
            ASSERT_NE(cache, nullptr);
            for (const Run &run : kRuns) {
                const double low = std::min(std::min(run.r0, run.r1), 1.0);
                const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / low) + 2;
                const int count = 200 + static_cast<int>(rng() % 64);
                std::vector<SINC_FRAME> fr = driver_frames(nullptr, tab, run.r0, run.r1, count,
                                                           run.near_start ? reach / 3 : reach, 0.61, C);
                const std::vector<float> buffer = random_buffer(samples_read(fr, C) / C + 1, C, rng);
                for (SINC_FRAME &f : fr)
                    f.buffer = buffer.data();
                const std::string where = std::string(tab.name) + " C=" + std::to_string(C) + " ratio " +
                                          std::to_string(run.r0) + ".." + std::to_string(run.r1);
                for (int pass = 0; pass < 3; ++pass)
                    ASSERT_TRUE(expect_plain_bits(path(), fr, C, cache, rng, where + " pass " + std::to_string(pass)));
            }
            sinc_weights_free(cache);
        }
}

// Whole streams: one converter on the plain path and one on the fast one,
// fed the same random blocks, must agree call by call in the counts and in
// every output bit.
struct StreamCase {
    int converter;
    int channels;
    double r0, r1;  // the ratio of each block alternates between these
};

struct StreamResult {
    std::vector<float> out;
    std::vector<long> counts;
};

// A converter whose kernel runs on `path`; null (a failure noted) when it
// cannot be made.
SRC_STATE *converter_on_path(int converter, int C, int path) {
    int err = 0;
    SRC_STATE *s = src_new(converter, C, &err);
    EXPECT_NE(s, nullptr) << err;
    if (s != nullptr)
        EXPECT_TRUE(sinc_select_kernel(s, path));
    return s;
}

// Both streams made the same counts, call by call, and the same bits.
void expect_same_stream(const StreamResult &want, const StreamResult &got, const std::string &where) {
    ASSERT_EQ(want.counts, got.counts) << where;
    ASSERT_EQ(want.out.size(), got.out.size()) << where;
    ASSERT_EQ(0, std::memcmp(want.out.data(), got.out.data(), sizeof(float) * want.out.size())) << where;
}

StreamResult run_stream(const StreamCase &sc, int path, unsigned seed) {
    StreamResult res;
    SRC_STATE *s = converter_on_path(sc.converter, sc.channels, path);
    if (s == nullptr)
        return res;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    const long total = sc.channels > 16 ? 600 : 3000;
    std::vector<float> in(static_cast<size_t>(total) * sc.channels);
    for (float &v : in)
        v = sample(rng);
    std::vector<float> block(static_cast<size_t>(4096) * sc.channels);
    long at = 0;
    for (int call = 0; call < 2000; ++call) {
        SRC_DATA d{};
        const long n = std::min<long>(total - at, rng() % 700);
        d.data_in = in.data() + at * sc.channels;
        d.in_frames = n;
        d.end_of_input = at + n >= total;
        d.data_out = block.data();
        d.out_frames = 1 + rng() % 4000;
        d.ratio = (call / 3) % 2 ? sc.r1 : sc.r0;
        EXPECT_EQ(0, src_process(s, &d));
        at += d.in_frames_used;
        res.counts.push_back(d.in_frames_used);
        res.counts.push_back(d.out_frames_made);
        res.out.insert(res.out.end(), block.begin(), block.begin() + d.out_frames_made * sc.channels);
        if (d.end_of_input && d.out_frames_made == 0)
            break;
    }
    src_delete(s);
    return res;
}

TEST_P(SincKernelPaths, StreamsMatchThePlainKernel) {
    std::vector<StreamCase> cases;
    for (int conv = 0; conv <= 2; ++conv)
        for (int C : kChannelCounts) {
            cases.push_back({conv, C, 48000.0 / 44100.0, 48000.0 / 44100.0});
            cases.push_back({conv, C, 44100.0 / 96000.0, 44100.0 / 96000.0});
            cases.push_back({conv, C, 0.7, 1.6});  // ramps across 1
            cases.push_back({conv, C, 1000012.0 / 1000000.0, 1000012.0 / 1000000.0});  // a drift
            if (C <= 2)
                cases.push_back({conv, C, 0.1, 0.02});  // far below 1
        }
    unsigned seed = 7;
    for (const StreamCase &sc : cases) {
        ++seed;
        const StreamResult want = run_stream(sc, SINC_KERNEL_PLAIN, seed);
        ASSERT_FALSE(want.out.empty());
        const StreamResult got = run_stream(sc, path(), seed);
        const std::string where = "converter " + std::to_string(sc.converter) + " C=" + std::to_string(sc.channels) +
                                  " ratio " + std::to_string(sc.r0) + "/" + std::to_string(sc.r1);
        expect_same_stream(want, got, where);
        if (HasFatalFailure())
            return;
    }
}

// A clock servo: the ratio moved before every block of `block` frames by a
// small random walk within +-`span` of the centre (crossing it), each block
// ramping from the last one's ratio; blocks of input sized to the ratio.
StreamResult run_servo(int converter, int C, double centre, double span, int block, int path, unsigned seed) {
    StreamResult res;
    SRC_STATE *s = converter_on_path(converter, C, path);
    if (s == nullptr)
        return res;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_real_distribution<double> nudge(-0.25, 0.25);
    const long most_in = static_cast<long>(block / centre) + 8;
    std::vector<float> in(static_cast<size_t>(most_in) * C), out(static_cast<size_t>(2 * block) * C);
    double walk = 0.0;
    for (int call = 0; call < 24; ++call) {
        walk = std::clamp(walk + nudge(rng) * span, -span, span);
        for (float &v : in)
            v = sample(rng);
        SRC_DATA d{};
        d.data_in = in.data();
        d.in_frames = most_in - static_cast<long>(rng() % 8);
        d.data_out = out.data();
        d.out_frames = 2 * block;
        d.ratio = centre * (1.0 + walk);
        EXPECT_EQ(0, src_process(s, &d));
        res.counts.push_back(d.in_frames_used);
        res.counts.push_back(d.out_frames_made);
        res.out.insert(res.out.end(), out.begin(), out.begin() + d.out_frames_made * C);
    }
    src_delete(s);
    return res;
}

TEST_P(SincKernelPaths, ServoRatiosMatchThePlainKernel) {
    struct Servo {
        double centre, span;
        int block;
    };
    const Servo kServos[] = {{1.0, 100e-6, 480}, {1.0, 20e-6, 256}, {1.0, 1000e-6, 1024},
                             {48000.0 / 44100.0, 100e-6, 480}, {44100.0 / 48000.0, 100e-6, 480}};
    unsigned seed = 100;
    for (int conv = 0; conv <= 2; ++conv)
        for (int C : {1, 2, 8})
            for (const Servo &sv : kServos) {
                ++seed;
                const StreamResult want = run_servo(conv, C, sv.centre, sv.span, sv.block, SINC_KERNEL_PLAIN, seed);
                ASSERT_FALSE(want.out.empty());
                const StreamResult got = run_servo(conv, C, sv.centre, sv.span, sv.block, path(), seed);
                const std::string where = "converter " + std::to_string(conv) + " C=" + std::to_string(C) +
                                          " servo around " + std::to_string(sv.centre) + " within " +
                                          std::to_string(sv.span) + " blocks of " + std::to_string(sv.block);
                expect_same_stream(want, got, where);
                if (HasFatalFailure())
                    return;
            }
}

// A clone taken mid-stream continues as its source, whatever rows the
// source had cached.
TEST_P(SincKernelPaths, CloneMidStreamContinuesExactly) {
    int err = 0;
    SRC_STATE *s = src_new(SRC_CONV_SINC_MEDIUM, 1, &err);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(sinc_select_kernel(s, path()));
    std::vector<float> in(20000), a(30000), b(30000);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (float &v : in)
        v = sample(rng);
    SRC_DATA d{};
    d.data_in = in.data();
    d.in_frames = 10000;
    d.data_out = a.data();
    d.out_frames = 30000;
    d.ratio = 48000.0 / 44100.0;
    ASSERT_EQ(0, src_process(s, &d));
    SRC_STATE *c = src_clone(s, &err);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(sinc_kernel_path_of(c), path()) << "a clone keeps its source's path";
    SRC_DATA e = d;
    e.data_in = in.data() + d.in_frames_used;
    e.in_frames = 10000;
    e.data_out = a.data();
    SRC_DATA f = e;
    f.data_out = b.data();
    ASSERT_EQ(0, src_process(s, &e));
    ASSERT_EQ(0, src_process(c, &f));
    ASSERT_EQ(e.out_frames_made, f.out_frames_made);
    ASSERT_GT(e.out_frames_made, 0);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(float) * e.out_frames_made));
    src_delete(c);
    src_delete(s);
}

// A clone owns its cache of weight rows: the source laying its cache out
// anew for another ratio, and then its release, leave the clone's stream as
// it would have been without them. (A clone that kept the source's rows
// would read rows of the other stride, then freed memory.)
TEST_P(SincKernelPaths, CloneOwnsItsWeightRows) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int C : {1, 2}) {
        SCOPED_TRACE(testing::Message() << C << " channels");
        std::vector<float> in(static_cast<std::size_t>(30000 * C));
        for (float &v : in)
            v = sample(rng);
        auto make = [&] {
            SRC_STATE *s = src_new(SRC_CONV_SINC_BEST, C, nullptr);
            EXPECT_TRUE(sinc_select_kernel(s, path()));
            return s;
        };
        const double ratio = 48000.0 / 44100.0;
        // Blocks of 5000 frames at 44.1 to 48 kHz, with room for all.
        auto push = [&](SRC_STATE *s, long at, double r, std::vector<float> &out) {
            out.assign(static_cast<std::size_t>(12000 * C), 0.0f);
            SRC_DATA d{in.data() + at * C, out.data(), 5000, 12000, 0, 0, 0, r};
            EXPECT_EQ(src_process(s, &d), 0);
            out.resize(static_cast<std::size_t>(d.out_frames_made * C));
            return d.in_frames_used;
        };
        SRC_STATE *reference = make();
        SRC_STATE *source = make();
        std::vector<float> want, got, other;
        long at = push(reference, 0, ratio, want);
        ASSERT_EQ(push(source, 0, ratio, got), at);
        SRC_STATE *clone = src_clone(source, nullptr);
        ASSERT_NE(clone, nullptr);
        // The source moves on at another ratio: another stride, another layout.
        push(source, at, 0.5, other);
        src_delete(source);
        for (int block = 0; block < 3; ++block) {
            const long used = push(reference, at, ratio, want);
            ASSERT_EQ(push(clone, at, ratio, got), used);
            ASSERT_FALSE(want.empty());
            ASSERT_EQ(want.size(), got.size());
            EXPECT_EQ(0, std::memcmp(want.data(), got.data(), sizeof(float) * want.size())) << "block " << block;
            at += used;
        }
        src_delete(clone);
        src_delete(reference);
    }
}

// The reference vectors of the sinc converters with the path forced give
// what the plain kernel gives (which their own suite holds to the reference
// counts and digests), in push and in pull mode.
TEST_P(SincKernelPaths, ReferenceVectorsReplayAsOnThePlainPath) {
    const std::vector<Vector> vectors =
        vectors_of(load_vectors(std::string(QUILVANE_TEST_DATA_DIR) + "/vectors.txt"),
                   {SRC_CONV_SINC_BEST, SRC_CONV_SINC_MEDIUM, SRC_CONV_SINC_FASTEST});
    ASSERT_FALSE(vectors.empty());
    auto forced = [](int path) {
        return [path](SRC_STATE *s) { ASSERT_TRUE(sinc_select_kernel(s, path)); };
    };
    for (const Vector &v : vectors)
        EXPECT_EQ(replay(v, forced(path())), replay(v, forced(SINC_KERNEL_PLAIN))) << v;
}

}  // namespace
