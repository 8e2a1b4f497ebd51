// Long batches of one constant ratio, as a run of the driver hands them to
// the kernel: every fast path gives the plain kernel's bits, and the x86
// paths make most of the frames in period lanes (frames a period of tap
// offsets apart, or channels, in vector lanes: sinc/fast/x86/period_lanes.h),
// the rest down the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sinc/kernel_routes.h"
#include "sinc_kernel_test_util.h"

namespace {

using namespace sinc_kernel_test;

long period_frames() {
    return sinc_route_count(SINC_ROUTE_PERIOD_LANES) + sinc_route_count(SINC_ROUTE_PERIOD_LANES_WIDE);
}

// One past the last sample a frame reads: its right walk's first, as the
// plain kernel finds it.
int frame_end(const SINC_FRAME &f, int C) {
    const int first = f.fixed_step - f.tap_offset;
    const int taps = (f.tap_limit - first) / f.fixed_step;
    return f.buf_pos + C * (taps + 1) + C;
}

// `count` frames of a ratio from input frame `pos` on, in a staging area
// that ends where the last frame's reads end (so that a read past what the
// frames read leaves the allocation, which AddressSanitizer reports).
struct StagedRun {
    std::vector<float> buffer;
    std::vector<SINC_FRAME> frames;
    StagedRun(const Table &tab, double ratio, int count, int pos, int C, std::mt19937 &rng) {
        frames = driver_frames(nullptr, tab, ratio, ratio, count, pos, 0.37, C);
        int end = 0;
        for (const SINC_FRAME &f : frames)
            end = std::max(end, frame_end(f, C));
        buffer = random_buffer(static_cast<size_t>(end / C), C, rng);
        for (SINC_FRAME &f : frames)
            f.buffer = buffer.data();
    }
};

// The frames through a path as one batch, then in batches cut at random
// (none shorter than the route looks at), from a cache that lives across
// both: the plain kernel's bits and its sums of the last frame each time.
void expect_plain_bits_in_long_batches(int path, const std::vector<SINC_FRAME> &frames, int C, SINC_WEIGHTS *cache,
                                       std::mt19937 &rng, const std::string &where) {
    const int count = static_cast<int>(frames.size());
    std::vector<float> want(static_cast<size_t>(count) * C);
    std::vector<double> wl(C), wr(C);
    run_frames(sinc_kernel_for(SINC_KERNEL_PLAIN, C), frames.data(), count, C, wl.data(), wr.data(), want.data(),
               nullptr);
    for (int cut = 0; cut < 2; ++cut) {
        std::vector<float> got(want.size(), 7.0f);
        std::vector<double> gl(C, 7.0), gr(C, 7.0);
        for (int i = 0; i < count;) {
            const int n = cut == 0 ? count : std::min(count - i, 64 + static_cast<int>(rng() % (count / 2 + 1)));
            run_frames(sinc_kernel_for(path, C), frames.data() + i, n, C, gl.data(), gr.data(),
                       got.data() + static_cast<size_t>(i) * C, cache);
            i += n;
        }
        const std::string at = where + (cut == 0 ? ", one batch" : ", cut batches");
        EXPECT_EQ(0, std::memcmp(want.data(), got.data(), sizeof(float) * want.size())) << at;
        EXPECT_EQ(0, std::memcmp(wl.data(), gl.data(), sizeof(double) * C)) << at << ": the last frame's sums";
        EXPECT_EQ(0, std::memcmp(wr.data(), gr.data(), sizeof(double) * C)) << at << ": the last frame's sums";
    }
}

struct PeriodCase {
    const char *name;
    int table;       // kTables
    int channels;
    double ratio;
    int count;       // frames of the batch
    bool near_start; // the first frames' left walks drop taps
    int route;       // the period route that must make frames, or -1: either
};

const PeriodCase kPeriodCases[] = {
    // 160 offsets, 25 periods: two vectors a tap.
    {"best_mono_44100_48000", 0, 1, 48000.0 / 44100.0, 4096, false, SINC_ROUTE_PERIOD_LANES_WIDE},
    // 7.5 periods: one vector a tap fills more of its lanes with AVX-512;
    // with AVX2 only mono batches below 1024 frames would, and those go the
    // routes from quad rows unless their period is short.
    {"best_mono_44100_48000_short", 0, 1, 48000.0 / 44100.0, 1200, false, -1},
    // Mono batches below 1024 frames whose period is short.
    {"best_mono_48000_8000_short", 0, 1, 8000.0 / 48000.0, 300, false, -1},
    {"medium_mono_96000_44100", 1, 1, 44100.0 / 96000.0, 3000, false, -1},
    {"fastest_mono_44100_96000", 2, 1, 96000.0 / 44100.0, SINC_RUN_BATCH, false, -1},
    {"best_mono_44100_16000", 0, 1, 16000.0 / 44100.0, 1486, false, -1},
    {"best_mono_48000_8000", 0, 1, 8000.0 / 48000.0, 700, false, SINC_ROUTE_PERIOD_LANES_WIDE},
    {"medium_stereo_44100_16000", 1, 2, 16000.0 / 44100.0, 2000, false, -1},
    {"best_stereo_48000_8000", 0, 2, 8000.0 / 48000.0, 500, false, -1},
    {"fastest_stereo_48000_44100", 2, 2, 44100.0 / 48000.0, 3000, false, -1},
    // Channels that fill the lanes: any batch (a frame a vector frame), or
    // with a period, two frames a vector frame.
    {"best_8ch_44100_48000", 0, 8, 48000.0 / 44100.0, 3000, false, -1},
    {"medium_8ch_44100_16000", 1, 8, 16000.0 / 44100.0, 1500, false, -1},
    {"fastest_4ch_96000_44100", 2, 4, 44100.0 / 96000.0, 2500, false, -1},
    {"medium_4ch_48000_8000", 1, 4, 8000.0 / 48000.0, 600, false, -1},
    // Just below and just above 1: periods of 199 and 201 frames.
    {"medium_mono_just_below_1", 1, 1, 0.995, 4000, false, -1},
    {"medium_stereo_just_above_1", 1, 2, 1.005, 4000, false, -1},
    // The first frames drop taps at the start of the buffer: one by one.
    {"best_mono_near_start", 0, 1, 48000.0 / 44100.0, 3000, true, -1},
    {"fastest_stereo_near_start", 2, 2, 16000.0 / 44100.0, 2000, true, -1},
    {"medium_8ch_near_start", 1, 8, 44100.0 / 48000.0, 2000, true, -1},
};

void PrintTo(const PeriodCase &c, std::ostream *os) { *os << c.name; }

class SincKernelPeriods : public ::testing::TestWithParam<std::tuple<int, PeriodCase>> {
protected:
    void SetUp() override {
        if (sinc_kernel_for(path(), 1) == nullptr)
            GTEST_SKIP() << "no " << sinc_kernel_path_name(path()) << " kernel path on this machine";
    }
    int path() const { return std::get<0>(GetParam()); }
    const PeriodCase &pc() const { return std::get<1>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Cases, SincKernelPeriods,
                         ::testing::Combine(::testing::Values(SINC_KERNEL_PORTABLE, SINC_KERNEL_AVX2,
                                                              SINC_KERNEL_AVX512),
                                            ::testing::ValuesIn(kPeriodCases)),
                         [](const ::testing::TestParamInfo<std::tuple<int, PeriodCase>> &info) {
                             return std::string(sinc_kernel_path_name(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Twice over one cache, so that its rows are filled, then reused.
TEST_P(SincKernelPeriods, LongBatchesGiveThePlainBits) {
    const PeriodCase &c = pc();
    const Table &tab = kTables[c.table];
    std::mt19937 rng(static_cast<unsigned>(c.count) * 31u + static_cast<unsigned>(c.channels));
    const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / std::min(c.ratio, 1.0)) + 2;
    const StagedRun run(tab, c.ratio, c.count, c.near_start ? reach / 3 : reach, c.channels, rng);
    SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step);
    sinc_route_counts_clear();
    for (int pass = 0; pass < 2; ++pass)
        expect_plain_bits_in_long_batches(path(), run.frames, c.channels, cache, rng,
                                          std::string(c.name) + " pass " + std::to_string(pass));
    if (has_x86_routes(path())) {
        const long in_lanes = c.route < 0 ? period_frames() : sinc_route_count(c.route);
        // Most frames of the whole batches; those cut at random leave more
        // to the other routes.
        EXPECT_GT(in_lanes, c.count) << "the routes taken were" << route_counts();
        if (c.near_start)
            EXPECT_GT(sinc_route_count(SINC_ROUTE_ONE_FRAME_ROW), 0) << "the routes taken were" << route_counts();
    } else {
        EXPECT_EQ(period_frames(), 0);
    }
    sinc_weights_free(cache);
}

// Frames a period apart that do not line up: one frame's offset, another's
// position and a third's stride moved, as no run makes them. Their vector
// frames go one by one; the rest stay in the lanes; every bit is the plain
// kernel's.
TEST_P(SincKernelPeriods, FramesThatBreakThePeriodGoOneByOne) {
    const PeriodCase &c = pc();
    if (c.near_start)
        GTEST_SKIP() << "one case of moved frames a table is enough";
    const Table &tab = kTables[c.table];
    std::mt19937 rng(77);
    const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / std::min(c.ratio, 1.0)) + 2;
    StagedRun run(tab, c.ratio, c.count, reach + 2, c.channels, rng);
    const double other_ratio = std::min(c.ratio, 1.0) * 0.97;
    const std::vector<SINC_FRAME> other = driver_frames(run.buffer.data(), tab, other_ratio, other_ratio, 1,
                                                        run.frames[c.count / 2].buf_pos / c.channels, 0.5,
                                                        c.channels);
    SINC_FRAME &offset_moved = run.frames[c.count / 3];
    offset_moved.tap_offset = offset_moved.tap_offset > 0 ? offset_moved.tap_offset - 1 : 1;
    SINC_FRAME &position_moved = run.frames[c.count / 4];
    if (position_moved.buf_pos >= reach * c.channels)
        position_moved.buf_pos -= c.channels;
    run.frames[c.count / 2] = other[0];  // another stride, at the same place
    SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step);
    sinc_route_counts_clear();
    expect_plain_bits_in_long_batches(path(), run.frames, c.channels, cache, rng, c.name);
    if (has_x86_routes(path())) {
        EXPECT_GT(period_frames(), c.count / 2) << "the routes taken were" << route_counts();
        EXPECT_GT(sinc_route_count(SINC_ROUTE_ONE_FRAME_ROW), 0) << "the routes taken were" << route_counts();
    }
    sinc_weights_free(cache);
}

// A ramp: no period, and the route takes nothing.
TEST(SincKernelPeriodsRamp, ARampTakesOtherRoutes) {
    for (int path : {SINC_KERNEL_AVX2, SINC_KERNEL_AVX512}) {
        if (sinc_kernel_for(path, 1) == nullptr)
            continue;
        const Table &tab = kTables[1];
        std::mt19937 rng(5);
        const std::vector<float> buffer = random_buffer(12000, 1, rng);
        const std::vector<SINC_FRAME> frames =
            driver_frames(buffer.data(), tab, 48000.0 / 44100.0, 44100.0 / 48000.0, 3000, 200, 0.2, 1);
        SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step);
        sinc_route_counts_clear();
        expect_plain_bits_in_long_batches(path, frames, 1, cache, rng, sinc_kernel_path_name(path));
        EXPECT_EQ(period_frames(), 0) << "the routes taken were" << route_counts();
        sinc_weights_free(cache);
    }
}

}  // namespace
