// The routes of the sinc kernels (their table is sinc/kernel_route_table.h):
// each is taken where it should be and gives the plain kernel's bits there,
// and the read bounds of the routes that sum frames in lanes refuse what
// they must.
// The test program's kernels count the frames each route makes, per thread
// (sinc/kernel_routes.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sinc/kernel_routes.h"
#include "sinc_kernel_test_util.h"

namespace {

using namespace sinc_kernel_test;

TEST(SincKernelRoutes, TheTestProgramCountsThemPerRoute) {
    ASSERT_TRUE(sinc_routes_counted()) << "the test program links the kernels that count their routes";
    for (int r = 0; r < SINC_ROUTES; ++r)
        EXPECT_NE(sinc_route_name(r), nullptr) << r;
    EXPECT_EQ(sinc_route_name(SINC_ROUTES), nullptr);
    EXPECT_EQ(sinc_route_name(-1), nullptr);
}

// Frames made in one thread count in that thread only.
TEST(SincKernelRoutes, CountsBelongToTheirThread) {
    const Table &tab = kTables[2];
    std::mt19937 rng(1);
    const std::vector<float> buffer = random_buffer(400, 1, rng);
    const std::vector<SINC_FRAME> frames = driver_frames(buffer.data(), tab, 1.0, 1.0, 40, 100, 0.5, 1);
    auto make = [&](int n) {
        std::vector<float> out(frames.size());
        double l, r;
        for (int i = 0; i < n; ++i)
            run_frames(sinc_kernel_for(SINC_KERNEL_PLAIN, 1), frames.data(), static_cast<int>(frames.size()), 1, &l,
                       &r, out.data(), nullptr);
    };
    sinc_route_counts_clear();
    make(1);
    long in_threads[2] = {-1, -1};
    std::thread a([&] { make(2); in_threads[0] = sinc_route_count(SINC_ROUTE_PLAIN); });
    std::thread b([&] { make(3); in_threads[1] = sinc_route_count(SINC_ROUTE_PLAIN); });
    a.join();
    b.join();
    EXPECT_EQ(in_threads[0], 80);
    EXPECT_EQ(in_threads[1], 120);
    EXPECT_EQ(sinc_route_count(SINC_ROUTE_PLAIN), 40);
}

// Where a build for a CPU with AVX2 (-march=native) has compiled the AVX2
// routes into the portable path, that path takes them too; the 32-bit Arm
// build's portable path has the Arm routes.
#if defined(__AVX2__)
constexpr bool kPortableHasX86Routes = true;
#else
constexpr bool kPortableHasX86Routes = false;
#endif
#if defined(__arm__)
constexpr bool kPortableHasArmRoutes = true;
#else
constexpr bool kPortableHasArmRoutes = false;
#endif

struct RouteCase {
    const char *name;
    int route;       // the route that must make frames
    int path;
    int channels;
    double ratio;
    bool near_start;  // the left walks drop taps at the start of the buffer
    bool cache;
    double ramp_to = 0.0;        // the ratio ramps from `ratio` to this over the run (0: constant)
    const char *table = nullptr;  // the one table that takes the route (null: every table)
    bool arm = false;             // a route of the Arm build's portable path
};

// The drift of a converter that follows a clock: offsets that never repeat;
// above 1, so that the stride is a whole number of entries.
constexpr double kDrift = 1000012.0 / 1000000.0;

const RouteCase kRouteCases[] = {
    {"one_frame_row", SINC_ROUTE_ONE_FRAME_ROW, SINC_KERNEL_PORTABLE, 3, 48000.0 / 44100.0, false, true},
    {"one_frame_computed", SINC_ROUTE_ONE_FRAME_COMPUTED, SINC_KERNEL_PORTABLE, 3, 0.5, false, false},
    {"four_chains", SINC_ROUTE_FOUR_CHAINS, SINC_KERNEL_PORTABLE, 2, 48000.0 / 44100.0, true, true},
    {"four_chains_far_apart", SINC_ROUTE_FOUR_CHAINS, SINC_KERNEL_AVX2, 1, 0.3, false, true},
    // Below about 0.45 the walks are too long for the computed routes'
    // scratch; only best's outgrow it where four mono frames still share a
    // window of 8 floats.
    {"four_mono_quad_row", SINC_ROUTE_FOUR_MONO_QUAD_ROW, SINC_KERNEL_AVX2, 1, 0.44, false, true, 0.0, "best"},
    {"four_stereo_quad_row", SINC_ROUTE_FOUR_STEREO_QUAD_ROW, SINC_KERNEL_AVX2, 2, 0.39, false, true},
    {"mono_hit_stepped", SINC_ROUTE_MONO_HIT_STEPPED, SINC_KERNEL_AVX2, 1, 1.0, false, true},
    {"mono_hit_doubles", SINC_ROUTE_MONO_HIT_DOUBLES, SINC_KERNEL_AVX2, 1, 2.0, false, true},
    {"mono_hit_floats", SINC_ROUTE_MONO_HIT_FLOATS, SINC_KERNEL_AVX2, 1, 44100.0 / 96000.0, false, true},
    {"stereo_hit_pairs", SINC_ROUTE_STEREO_HIT_PAIRS, SINC_KERNEL_AVX2, 2, 48000.0 / 44100.0, false, true},
    {"stereo_hit_pairs_far_apart", SINC_ROUTE_STEREO_HIT_PAIRS, SINC_KERNEL_AVX512, 2, 0.1, false, true},
    {"stereo_hit_windows", SINC_ROUTE_STEREO_HIT_WINDOWS, SINC_KERNEL_AVX512, 2, 48000.0 / 44100.0, false, true},
    {"mono_eight_narrow", SINC_ROUTE_MONO_EIGHT_NARROW, SINC_KERNEL_AVX512, 1, 48000.0 / 44100.0, false, true},
    {"mono_eight_wide", SINC_ROUTE_MONO_EIGHT_WIDE, SINC_KERNEL_AVX512, 1, 44100.0 / 96000.0, false, true},
    // Weights computed, not looked up: at a drift (no quad row is ever used
    // again), across 1 (strides of every frame its own), near the start.
    {"computed_four_mono_drift", SINC_ROUTE_COMPUTED_FOUR_MONO, SINC_KERNEL_AVX2, 1, kDrift, false, true},
    {"computed_four_mono_ramp", SINC_ROUTE_COMPUTED_FOUR_MONO, SINC_KERNEL_AVX2, 1, 0.9, false, true, 1.1},
    {"computed_four_mono_start", SINC_ROUTE_COMPUTED_FOUR_MONO, SINC_KERNEL_AVX2, 1, kDrift, true, true},
    {"computed_four_stereo_drift", SINC_ROUTE_COMPUTED_FOUR_STEREO, SINC_KERNEL_AVX2, 2, kDrift, false, true},
    {"computed_four_stereo_ramp", SINC_ROUTE_COMPUTED_FOUR_STEREO, SINC_KERNEL_AVX512, 2, 1.1, false, true, 0.9},
    {"computed_four_stereo_start", SINC_ROUTE_COMPUTED_FOUR_STEREO, SINC_KERNEL_AVX512, 2, 0.999988, true, true},
    {"computed_eight_mono_drift", SINC_ROUTE_COMPUTED_EIGHT_MONO, SINC_KERNEL_AVX512, 1, kDrift, false, true},
    {"computed_eight_mono_ramp", SINC_ROUTE_COMPUTED_EIGHT_MONO, SINC_KERNEL_AVX512, 1, 0.46, false, true, 0.5},
    {"computed_eight_mono_start", SINC_ROUTE_COMPUTED_EIGHT_MONO, SINC_KERNEL_AVX512, 1, 1.0 / kDrift, true, true},
    // At a drift, frames close together share their entries: weights
    // computed as they are summed, where no slot keeps them.
    {"shared_four_mono", SINC_ROUTE_SHARED_FOUR_MONO, SINC_KERNEL_AVX2, 1, kDrift, false, true},
    {"shared_four_mono_start", SINC_ROUTE_SHARED_FOUR_MONO, SINC_KERNEL_AVX2, 1, kDrift, true, true},
    {"shared_four_stereo", SINC_ROUTE_SHARED_FOUR_STEREO, SINC_KERNEL_AVX512, 2, kDrift, false, true},
    {"shared_eight_mono", SINC_ROUTE_SHARED_EIGHT_MONO, SINC_KERNEL_AVX512, 1, kDrift, false, true},
    {"shared_eight_mono_start", SINC_ROUTE_SHARED_EIGHT_MONO, SINC_KERNEL_AVX512, 1, kDrift, true, true},
    // Just below 1 the stride is not a whole number of entries: eight mono
    // frames pick each tap's entry lane by lane, at a drift, in a ramp that
    // stays below 1 and in one that crosses it.
    {"short_step_eight_mono", SINC_ROUTE_SHORT_STEP_EIGHT_MONO, SINC_KERNEL_AVX512, 1, 1.0 / kDrift, false, true},
    {"short_step_eight_mono_ramp", SINC_ROUTE_SHORT_STEP_EIGHT_MONO, SINC_KERNEL_AVX512, 1, 0.99995, false, true,
     0.99999},
    {"short_step_eight_mono_across_1", SINC_ROUTE_SHORT_STEP_EIGHT_MONO, SINC_KERNEL_AVX512, 1, 0.9999, false, true,
     1.0001},
    // Two frames of four or more channels at once: from their rows, from
    // weights computed (a drift, where no slot is left; a ramp; without a
    // cache), near the start.
    {"two_frames_row", SINC_ROUTE_TWO_FRAMES_ROW, SINC_KERNEL_PORTABLE, 8, 48000.0 / 44100.0, false, true},
    {"two_frames_row_avx512", SINC_ROUTE_TWO_FRAMES_ROW, SINC_KERNEL_AVX512, 6, 48000.0 / 44100.0, false, true},
    {"two_frames_drift", SINC_ROUTE_TWO_FRAMES_COMPUTED, SINC_KERNEL_AVX2, 8, kDrift, false, true},
    {"two_frames_drift_avx512", SINC_ROUTE_TWO_FRAMES_COMPUTED, SINC_KERNEL_AVX512, 8, kDrift, false, true},
    {"two_frames_ramp", SINC_ROUTE_TWO_FRAMES_COMPUTED, SINC_KERNEL_AVX512, 4, 1.1, false, true, 0.9},
    {"two_frames_no_cache", SINC_ROUTE_TWO_FRAMES_COMPUTED, SINC_KERNEL_AVX2, 6, 0.7, false, false},
    {"two_frames_start", SINC_ROUTE_TWO_FRAMES_COMPUTED, SINC_KERNEL_PORTABLE, 8, kDrift, true, false},
    {"arm_two_rows_mono", SINC_ROUTE_ARM_TWO_ROWS, SINC_KERNEL_PORTABLE, 1, 48000.0 / 44100.0, false, true, 0.0,
     nullptr, true},
    {"arm_two_rows_stereo", SINC_ROUTE_ARM_TWO_ROWS, SINC_KERNEL_PORTABLE, 2, 44100.0 / 96000.0, false, true, 0.0,
     nullptr, true},
    {"arm_two_shared_mono", SINC_ROUTE_ARM_TWO_SHARED, SINC_KERNEL_PORTABLE, 1, kDrift, false, true, 0.0, nullptr,
     true},
    {"arm_two_shared_stereo", SINC_ROUTE_ARM_TWO_SHARED, SINC_KERNEL_PORTABLE, 2, kDrift, false, true, 0.0, nullptr,
     true},
    // No row on an offset's first visit, and consecutive frames read
    // different entries.
    {"arm_two_whole", SINC_ROUTE_ARM_TWO_WHOLE, SINC_KERNEL_PORTABLE, 2, 48000.0 / 44100.0, false, true, 0.0,
     nullptr, true},
    // A stride whose fraction wraps every few taps on each table.
    {"arm_two_fractional", SINC_ROUTE_ARM_TWO_FRACTIONAL, SINC_KERNEL_PORTABLE, 1, 0.7, false, true, 0.0, nullptr,
     true},
    // Every frame of a ramp below 1 has a stride of its own.
    {"arm_two_fractional_ramp", SINC_ROUTE_ARM_TWO_FRACTIONAL, SINC_KERNEL_PORTABLE, 2, 0.5, false, true, 0.45,
     nullptr, true},
    // Within about 30 ppm below 1 (a clock drift, a servo's small ramp
    // whose frames mostly keep their fixed-point stride) a walk's fraction
    // wraps a few times only, on every table: summed in runs between the
    // wraps.
    {"arm_two_segments_mono", SINC_ROUTE_ARM_TWO_SEGMENTS, SINC_KERNEL_PORTABLE, 1, 0.999988, false, true, 0.0,
     nullptr, true},
    {"arm_two_segments_stereo", SINC_ROUTE_ARM_TWO_SEGMENTS, SINC_KERNEL_PORTABLE, 2, 0.99998, false, true, 0.0,
     nullptr, true},
    {"arm_two_segments_ramp", SINC_ROUTE_ARM_TWO_SEGMENTS, SINC_KERNEL_PORTABLE, 1, 0.99998, false, true,
     0.999985, nullptr, true},
    // A steeper ramp: consecutive frames mostly differ in their stride.
    {"arm_two_segments_apart_mono", SINC_ROUTE_ARM_TWO_SEGMENTS_APART, SINC_KERNEL_PORTABLE, 1, 0.999999, false,
     true, 0.99997, nullptr, true},
    {"arm_two_segments_apart_stereo", SINC_ROUTE_ARM_TWO_SEGMENTS_APART, SINC_KERNEL_PORTABLE, 2, 0.99997, false,
     true, 0.999999, nullptr, true},
};

void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.name; }

class SincKernelRoute : public ::testing::TestWithParam<RouteCase> {
protected:
    void SetUp() override {
        const RouteCase &c = GetParam();
        if (sinc_kernel_for(c.path, c.channels) == nullptr)
            GTEST_SKIP() << "no " << sinc_kernel_path_name(c.path) << " kernel path on this machine";
        if (c.path == SINC_KERNEL_PORTABLE && kPortableHasX86Routes)
            GTEST_SKIP() << "this build's portable path has the AVX2 routes";
        if (c.arm && !kPortableHasArmRoutes)
            GTEST_SKIP() << "the Arm routes are in the 32-bit Arm build only";
    }
};

// Runs of 700 frames (at a constant ratio, or ramping), twice over the same
// cache (so that its rows and quad rows are filled, then reused), on each
// table.
TEST_P(SincKernelRoute, IsTakenAndGivesThePlainBits) {
    const RouteCase &c = GetParam();
    std::mt19937 rng(static_cast<unsigned>(c.route) * 977u + static_cast<unsigned>(c.channels));
    const double to = c.ramp_to > 0.0 ? c.ramp_to : c.ratio;
    const double low = std::min(std::min(c.ratio, to), 1.0);
    for (const Table &tab : kTables) {
        if (c.table != nullptr && std::string(c.table) != tab.name)
            continue;
        const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / low) + 2;
        const int count = 700;
        const std::vector<float> buffer =
            random_buffer(static_cast<size_t>(3 * reach + count / low + 8), c.channels, rng);
        const std::vector<SINC_FRAME> frames = driver_frames(buffer.data(), tab, c.ratio, to, count,
                                                             c.near_start ? reach / 4 : reach, 0.37, c.channels);
        SINC_WEIGHTS *cache = c.cache ? sinc_weights_new(tab.half_len, tab.step, tab.coeffs) : nullptr;
        sinc_route_counts_clear();
        for (int pass = 0; pass < 2; ++pass)
            expect_plain_bits(c.path, frames, c.channels, cache, rng,
                              std::string(tab.name) + " pass " + std::to_string(pass));
        EXPECT_GT(sinc_route_count(c.route), 0) << tab.name << ": the routes taken were" << route_counts();
        sinc_weights_free(cache);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, SincKernelRoute, ::testing::ValuesIn(kRouteCases),
                         [](const ::testing::TestParamInfo<RouteCase> &info) { return std::string(info.param.name); });

// ---- the window bounds of the mono routes ----------------------------------
//
// Through the driver a quad row is filled only by frames that lie close
// enough for its routes, and later frames with the same offsets lie as
// close. Frames made by hand reuse a filled quad row from further apart:
// the routes must refuse what their windows cannot hold, and the frames
// then take the next route, with the same bits.

// Mono frames of the best table at ratio 1, at positions base + apart[i]
// and at the offset of the fraction fracs[i] (0.37 for all without fracs).
std::vector<SINC_FRAME> mono_frames_at(const float *buffer, int base, const std::vector<int> &apart,
                                       const std::vector<double> &fracs = {}) {
    const Table &tab = kTables[0];
    const double scaled = sinc_scaled_step(1.0, tab.step);
    std::vector<SINC_FRAME> frames;
    for (size_t i = 0; i < apart.size(); ++i) {
        SINC_FRAME f = sinc_frame_for(buffer, tab.coeffs, tab.half_len);
        sinc_frame_set_ratio(f, scaled, tab.step);
        f.buf_pos = base + apart[i];
        f.tap_offset = sinc_tap_offset(fracs.empty() ? 0.37 : fracs[i], scaled);
        frames.push_back(f);
    }
    return frames;
}

// The frames as one batch through a path, from `cache`; the plain kernel's
// output beside them in `plain`.
std::vector<float> one_batch(int path, const std::vector<SINC_FRAME> &frames, SINC_WEIGHTS *cache,
                             std::vector<float> &plain) {
    const int n = static_cast<int>(frames.size());
    std::vector<float> out(frames.size());
    plain.assign(frames.size(), 0.0f);
    double l, r;
    run_frames(sinc_kernel_for(SINC_KERNEL_PLAIN, 1), frames.data(), n, 1, &l, &r, plain.data(), nullptr);
    sinc_route_counts_clear();
    run_frames(sinc_kernel_for(path, 1), frames.data(), n, 1, &l, &r, out.data(), cache);
    return out;
}

bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

struct Spread {
    int last;   // the fourth frame's distance from the first (the others: 1 and 2)
    int route;  // the route that must take the four frames
};

class SincMonoWindowBound : public OnEachFastPath {};
INSTANTIATE_TEST_SUITE_P(Paths, SincMonoWindowBound, ::testing::Values(SINC_KERNEL_AVX2, SINC_KERNEL_AVX512),
                         fast_path_test_name);

// Four frames at 0, 1, 2 and `last` samples apart reuse the quad row that
// four frames a sample apart filled: the lanes of a walk lie up to `last`
// apart, and a window of 8 floats holds 7.
TEST_P(SincMonoWindowBound, QuadRowHitRefusesLanesBeyondAWindow) {
    const Table &tab = kTables[0];
    const int reach = (tab.half_len + 2) / tab.step + 2;
    std::mt19937 rng(8);
    const std::vector<float> buffer = random_buffer(static_cast<size_t>(3 * reach + 64), 1, rng);
    const Spread kSpreads[] = {{3, SINC_ROUTE_MONO_HIT_STEPPED}, {5, SINC_ROUTE_MONO_HIT_FLOATS},
                               {7, SINC_ROUTE_MONO_HIT_FLOATS},  {8, SINC_ROUTE_FOUR_CHAINS},
                               {9, SINC_ROUTE_FOUR_CHAINS},      {20, SINC_ROUTE_FOUR_CHAINS}};
    for (const Spread &s : kSpreads) {
        SCOPED_TRACE(testing::Message() << "frames 0, 1, 2 and " << s.last << " apart");
        SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
        std::vector<float> plain;
        ASSERT_TRUE(same_bits(one_batch(path(), mono_frames_at(buffer.data(), reach, {0, 1, 2, 3}), cache, plain),
                              plain));
        ASSERT_EQ(sinc_route_count(SINC_ROUTE_COMPUTED_FOUR_MONO), 4) << "the routes taken were" << route_counts();
        ASSERT_EQ(sinc_weights_quads_in_use(cache), 1) << "the computed quad row is kept in its empty slot";
        const std::vector<float> got =
            one_batch(path(), mono_frames_at(buffer.data(), reach, {0, 1, 2, s.last}), cache, plain);
        EXPECT_EQ(sinc_route_count(s.route), 4) << "the routes taken were" << route_counts();
        EXPECT_TRUE(same_bits(got, plain));
        sinc_weights_free(cache);
    }
}

class SincMonoEightBound : public OnEachFastPath {};
INSTANTIATE_TEST_SUITE_P(Paths, SincMonoEightBound, ::testing::Values(SINC_KERNEL_AVX512), fast_path_test_name);

// Eight frames in two fours a sample apart, the second four `gap` samples
// after the first, from the quad row that the first four filled: a walk's
// lanes lie up to gap + 3 apart, and windows of 16 and 32 floats hold 15
// and 31. Beyond, each four takes its own quad row hit.
TEST_P(SincMonoEightBound, EightFramesRefuseLanesBeyondTheWiderWindow) {
    const Table &tab = kTables[0];
    const int reach = (tab.half_len + 2) / tab.step + 2;
    std::mt19937 rng(16);
    const std::vector<float> buffer = random_buffer(static_cast<size_t>(3 * reach + 96), 1, rng);
    const Spread kGaps[] = {{4, SINC_ROUTE_MONO_EIGHT_NARROW},
                            {12, SINC_ROUTE_MONO_EIGHT_NARROW},
                            {13, SINC_ROUTE_MONO_EIGHT_WIDE},
                            {28, SINC_ROUTE_MONO_EIGHT_WIDE},
                            {29, SINC_ROUTE_MONO_HIT_STEPPED},
                            {40, SINC_ROUTE_MONO_HIT_STEPPED}};
    for (const Spread &g : kGaps) {
        const int gap = g.last;
        SCOPED_TRACE(testing::Message() << "second four " << gap << " after the first");
        SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
        std::vector<float> plain;
        ASSERT_TRUE(same_bits(one_batch(path(), mono_frames_at(buffer.data(), reach, {0, 1, 2, 3}), cache, plain),
                              plain));
        ASSERT_EQ(sinc_weights_quads_in_use(cache), 1);
        const std::vector<float> got = one_batch(
            path(), mono_frames_at(buffer.data(), reach, {0, 1, 2, 3, gap, gap + 1, gap + 2, gap + 3}), cache, plain);
        EXPECT_EQ(sinc_route_count(g.route), 8) << "the routes taken were" << route_counts();
        EXPECT_TRUE(same_bits(got, plain));
        sinc_weights_free(cache);
    }
}

// ---- the rows of the Arm routes ---------------------------------------------
//
// The Arm routes fill a row only for an offset that comes back
// (sinc_weights_row_recurs), and take frames two at a time: a pair may have
// one row and not the other, and the second frame's row may replace the
// first's in the cache.

TEST(SincWeightCache, AnOffsetRecursAfterAMissAtTheSameOffsetInItsSlot) {
    const Table &tab = kTables[2];
    SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step);
    ASSERT_NE(cache, nullptr);
    sinc_weights_use_stride(cache, tab.step << SHIFT_BITS, tab.half_len << SHIFT_BITS);
    EXPECT_FALSE(sinc_weights_row_recurs(cache, 5, 1000)) << "first miss";
    EXPECT_TRUE(sinc_weights_row_recurs(cache, 5, 1000)) << "the same offset again";
    EXPECT_FALSE(sinc_weights_row_recurs(cache, 5, 1001)) << "another offset in the slot";
    EXPECT_FALSE(sinc_weights_row_recurs(cache, 5, 1000)) << "the first offset after another";
    EXPECT_FALSE(sinc_weights_row_recurs(cache, 6, 1000)) << "another slot";
    sinc_weights_use_stride(cache, (tab.step << SHIFT_BITS) / 2, tab.half_len << SHIFT_BITS);
    EXPECT_FALSE(sinc_weights_row_recurs(cache, 5, 1000)) << "a new layout forgets the misses";
    sinc_weights_free(cache);
}

class SincArmRows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kPortableHasArmRoutes)
            GTEST_SKIP() << "the Arm routes are in the 32-bit Arm build only";
        std::mt19937 rng(15);
        buffer = random_buffer(static_cast<size_t>(3 * reach + 16), 1, rng);
        cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
    }
    void TearDown() override { sinc_weights_free(cache); }

    // Four mono frames (mono_frames_at) one input frame apart at the offsets
    // of fracs, as one batch on the portable path; true when it gives the
    // plain kernel's bits.
    bool batch_is_plain(const std::vector<double> &fracs) {
        std::vector<float> plain;
        const std::vector<float> got = one_batch(SINC_KERNEL_PORTABLE, frames(fracs), cache, plain);
        return same_bits(got, plain);
    }
    std::vector<SINC_FRAME> frames(const std::vector<double> &fracs) const {
        return mono_frames_at(buffer.data(), reach, {0, 1, 2, 3}, fracs);
    }

    const Table &tab = kTables[0];
    const int reach = (tab.half_len + 2) / tab.step + 2;
    std::vector<float> buffer;
    SINC_WEIGHTS *cache = nullptr;
};

// Four frames at one offset, one batch: the first has no row (its offset is
// new), the second fills it, and the first pair is computed all the same
// (from the same entries); the second pair reads the row.
TEST_F(SincArmRows, ARowIsFilledOnItsOffsetsSecondVisit) {
    EXPECT_TRUE(batch_is_plain({0.37, 0.37, 0.37, 0.37}));
    EXPECT_EQ(sinc_route_count(SINC_ROUTE_ARM_TWO_SHARED), 2) << "the routes taken were" << route_counts();
    EXPECT_EQ(sinc_route_count(SINC_ROUTE_ARM_TWO_ROWS), 2) << "the routes taken were" << route_counts();
    EXPECT_EQ(sinc_weights_rows_in_use(cache), 1);
}

// Offsets a and b share a slot. a's row is filled; then a pair (b, ...)
// whose b has missed before: b's row does not replace a's (a filled row
// stays), and the pairs without both rows are computed, a never summed
// from b's weights.
TEST_F(SincArmRows, AnOffsetSharingAFilledSlotLeavesItsRowAndIsComputed) {
    const double a = 0.37, b = 0.3701, elsewhere = 0.8;
    ASSERT_TRUE(batch_is_plain({a, a, a, a}));
    const std::vector<SINC_FRAME> f = frames({b, elsewhere, a, b});
    ASSERT_EQ(sinc_weights_row_slot(cache, f[0].tap_offset), sinc_weights_row_slot(cache, f[2].tap_offset))
        << "a and b share a slot";
    EXPECT_TRUE(batch_is_plain({b, elsewhere, a, b}));
    EXPECT_EQ(sinc_route_count(SINC_ROUTE_ARM_TWO_WHOLE), 4) << "the routes taken were" << route_counts();
    EXPECT_EQ(sinc_weights_rows_in_use(cache), 1) << "a's row alone in the slot";
    EXPECT_TRUE(sinc_weights_row_holds(cache, sinc_weights_row_slot(cache, f[2].tap_offset), f[2].tap_offset))
        << "a's row kept";
}

// Through the Arm routes no row is filled at a ratio whose offsets never
// repeat, where each would serve one frame; at one whose offsets cycle, rows
// are filled and read.
TEST_F(SincArmRows, NoRowIsFilledWhereOffsetsNeverRepeat) {
    std::mt19937 rng(12);
    for (const Table &tab : kTables)
        for (int C = 1; C <= 2; ++C)
            for (double ratio : {kDrift, 48000.0 / 44100.0}) {
                const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step) + 2;
                const int count = 700;
                const std::vector<float> buffer =
                    random_buffer(static_cast<size_t>(3 * reach + count + 8), C, rng);
                const std::vector<SINC_FRAME> frames =
                    driver_frames(buffer.data(), tab, ratio, ratio, count, reach, 0.37, C);
                SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
                std::vector<float> want(frames.size() * C), got(want.size());
                double l[2], r[2];
                run_frames(sinc_kernel_for(SINC_KERNEL_PLAIN, C), frames.data(), count, C, l, r, want.data(), nullptr);
                sinc_route_counts_clear();
                for (int i = 0; i < count; i += 16)
                    run_frames(sinc_kernel_for(SINC_KERNEL_PORTABLE, C), frames.data() + i, std::min(16, count - i),
                               C, l, r, got.data() + i * C, cache);
                const std::string where = std::string(tab.name) + " C=" + std::to_string(C) + " ratio " +
                                          std::to_string(ratio);
                EXPECT_TRUE(same_bits(got, want)) << where;
                if (ratio == kDrift) {
                    EXPECT_EQ(sinc_weights_rows_in_use(cache), 0) << where;
                    EXPECT_GT(sinc_route_count(SINC_ROUTE_ARM_TWO_SHARED), count / 2) << where << route_counts();
                } else {
                    EXPECT_GT(sinc_weights_rows_in_use(cache), 0) << where;
                    EXPECT_GT(sinc_route_count(SINC_ROUTE_ARM_TWO_ROWS), count / 2) << where << route_counts();
                }
                sinc_weights_free(cache);
            }
}

}  // namespace
