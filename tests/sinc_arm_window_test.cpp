// The window of the 32-bit Arm pair route: the samples of two frames in
// double, 2048 of them on the batch's stack. A pair whose samples span more
// must go another route, and a window that grows from pair to pair must start
// afresh before it would pass its end. At the fastest quality and ratios near
// 0.0193 a mono pair spans about 2048 samples, so both bounds are met by
// ordinary streams. A write past the window shows under AddressSanitizer;
// the route counts show which pairs the route took in any build.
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

constexpr int kWindow = 2048;  // samples the route converts to double at once

// The first and the last sample (channel 0) a frame reads, as the plain
// kernel walks it: the left walk from its outermost tap, the right walk from
// its own.
struct Reach {
    int first, last;
};

Reach reach_of(const SINC_FRAME &f, int C) {
    const int left_strides = (f.tap_limit - f.tap_offset) / f.fixed_step;
    const int right_strides = (f.tap_limit - (f.fixed_step - f.tap_offset)) / f.fixed_step;
    return {f.buf_pos - C * left_strides, f.buf_pos + C * (right_strides + 1)};
}

// Samples from the first that either frame reads to the last channel of the
// last that either reads.
int span_of(const SINC_FRAME &a, const SINC_FRAME &b, int C) {
    const Reach ra = reach_of(a, C), rb = reach_of(b, C);
    return std::max(ra.last, rb.last) + C - std::min(ra.first, rb.first);
}

long arm_pair_frames() {
    return sinc_route_count(SINC_ROUTE_ARM_TWO_ROWS) + sinc_route_count(SINC_ROUTE_ARM_TWO_SHARED) +
           sinc_route_count(SINC_ROUTE_ARM_TWO_WHOLE) + sinc_route_count(SINC_ROUTE_ARM_TWO_FRACTIONAL) +
           sinc_route_count(SINC_ROUTE_ARM_TWO_SEGMENTS) + sinc_route_count(SINC_ROUTE_ARM_TWO_SEGMENTS_APART);
}

// The frames as one batch through the portable path from a fresh cache; true
// when they give the plain kernel's bits. The route counts are those of this
// batch.
bool portable_batch_is_plain(const std::vector<SINC_FRAME> &frames, int C) {
    const int n = static_cast<int>(frames.size());
    std::vector<float> want(frames.size() * C), got(want.size(), 7.0f);
    std::vector<double> l(C), r(C);
    run_frames(sinc_kernel_for(SINC_KERNEL_PLAIN, C), frames.data(), n, C, l.data(), r.data(), want.data(), nullptr);
    const Table &tab = kTables[2];
    SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step, tab.coeffs);
    sinc_route_counts_clear();
    run_frames(sinc_kernel_for(SINC_KERNEL_PORTABLE, C), frames.data(), n, C, l.data(), r.data(), got.data(),
               cache);
    sinc_weights_free(cache);
    return std::equal(want.begin(), want.end(), got.begin(),
                      [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; });
}

class SincArmWindow : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(__arm__)
        GTEST_SKIP() << "the Arm pair route is in the 32-bit Arm build only";
#endif
    }
};

// Frames of the fastest table at one ratio and one offset, at the given input
// frames, in a staging area that holds all they read.
struct HandMade {
    std::vector<float> buffer;
    std::vector<SINC_FRAME> frames;
    HandMade(double ratio, int C, const std::vector<int> &at, std::mt19937 &rng) {
        const Table &tab = kTables[2];
        const double scaled = sinc_scaled_step(ratio, tab.step);
        for (int pos : at) {
            SINC_FRAME f = sinc_frame_for(nullptr, tab.coeffs, tab.half_len);
            sinc_frame_set_ratio(f, scaled, tab.step);
            f.buf_pos = pos * C;
            f.tap_offset = sinc_tap_offset(0.37, scaled);
            frames.push_back(f);
        }
        int end = 0;
        for (const SINC_FRAME &f : frames)
            end = std::max(end, reach_of(f, C).last + C);
        buffer = random_buffer(static_cast<size_t>(end / C), C, rng);
        for (SINC_FRAME &f : frames)
            f.buffer = buffer.data();
    }
};

// Samples a lone frame of HandMade reads.
int lone_span(double ratio, int C) {
    std::mt19937 rng(0);
    const HandMade one(ratio, C, {0}, rng);
    return span_of(one.frames[0], one.frames[0], C);
}

struct SpanCase {
    int channels;
    double ratio;
    int span;     // samples the first pair spans; the second pair as many
    bool taken;   // by the pair route
};

// Two pairs a pair's distance apart, each spanning `span` samples: within
// the window the route takes all four frames, beyond it none (the first
// pair refused, the four go the generic routes). Stereo spans are even.
TEST_F(SincArmWindow, APairSpanningMoreThanTheWindowGoesAnotherRoute) {
    const SpanCase kCases[] = {
        {1, 0.0193, 2046, true}, {1, 0.0193, 2047, true},  {1, 0.0193, 2048, true},
        {1, 0.0193, 2049, false}, {1, 0.0193, 2050, false}, {1, 0.0193, 2100, false},
        {2, 0.0386, 2046, true}, {2, 0.0386, 2048, true},  {2, 0.0386, 2050, false},
    };
    std::mt19937 rng(2049);
    for (const SpanCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, pairs spanning " << c.span << " samples");
        const int C = c.channels;
        const int lone = lone_span(c.ratio, C);
        const int apart = (c.span - lone) / C;  // frames between a pair's two
        ASSERT_GT(apart, 0);
        ASSERT_EQ(lone + apart * C, c.span);
        const int p = (lone + C) / C;  // no tap dropped at the start
        const HandMade m(c.ratio, C, {p, p + apart, p + 2 * apart, p + 3 * apart}, rng);
        ASSERT_EQ(span_of(m.frames[0], m.frames[1], C), c.span);
        ASSERT_EQ(span_of(m.frames[2], m.frames[3], C), c.span);
        EXPECT_TRUE(portable_batch_is_plain(m.frames, C));
        EXPECT_EQ(arm_pair_frames(), c.taken ? 4 : 0) << "the routes taken were" << route_counts();
    }
}

// A first pair spanning 2000 samples, then a second pair that reaches
// `extent` samples past the first pair's first: the window holds up to 2048
// from where it started, and beyond that starts afresh at the second pair.
// Every pair fits on its own, so the route takes all four frames either way.
TEST_F(SincArmWindow, AWindowGrowingPastItsEndStartsAfresh) {
    const double ratio = 0.0193;
    const int lone = lone_span(ratio, 1);
    const int apart = 2000 - lone;
    ASSERT_GT(apart, 0);
    std::mt19937 rng(2048);
    for (int extent : {2046, 2047, 2048, 2049, 2050, 2100}) {
        SCOPED_TRACE(testing::Message() << "the second pair reaching " << extent << " samples on");
        const int p = lone + 1;
        const int second = p + (extent - 2000);
        const HandMade m(ratio, 1, {p, p + apart, second, second + apart}, rng);
        ASSERT_EQ(span_of(m.frames[0], m.frames[1], 1), 2000);
        ASSERT_EQ(reach_of(m.frames[3], 1).last + 1 - reach_of(m.frames[0], 1).first, extent);
        EXPECT_TRUE(portable_batch_is_plain(m.frames, 1));
        EXPECT_EQ(arm_pair_frames(), 4) << "the routes taken were" << route_counts();
    }
}

// Frames as the driver makes them at ratios near 0.0193, in batches of
// four: each pair the route takes spans at most the window, the four frames
// give the plain kernel's bits, and the sweep meets pairs on both sides of
// the bound.
TEST_F(SincArmWindow, StreamsNearTheBoundTakeThePairRouteExactlyWhereItFits) {
    const Table &tab = kTables[2];
    std::mt19937 rng(193);
    int spans_met[5] = {};  // pairs spanning 2047 to 2051 samples
    for (int i = 0; i <= 60; ++i) {
        const double ratio = 0.01915 + 0.0000050 * i;
        const int C = 1;
        const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / ratio) + 2;
        const int count = 32;
        const std::vector<float> buffer = random_buffer(static_cast<size_t>(2 * reach + count / ratio + 8), C, rng);
        const std::vector<SINC_FRAME> frames =
            driver_frames(buffer.data(), tab, ratio, ratio, count, reach, (rng() % 1000) / 1000.0, C);
        for (int at = 0; at + 4 <= count; at += 4) {
            const std::vector<SINC_FRAME> four(frames.begin() + at, frames.begin() + at + 4);
            const int first = span_of(four[0], four[1], C), second = span_of(four[2], four[3], C);
            for (int s : {first, second})
                if (s >= kWindow - 1 && s <= kWindow + 3)
                    ++spans_met[s - (kWindow - 1)];
            const long want = first > kWindow ? 0 : second > kWindow ? 2 : 4;
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", frames " << at << " on, pairs spanning "
                                            << first << " and " << second << " samples");
            ASSERT_TRUE(portable_batch_is_plain(four, C));
            ASSERT_EQ(arm_pair_frames(), want) << "the routes taken were" << route_counts();
        }
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_GT(spans_met[k], 0) << "no pair spanning " << kWindow - 1 + k << " samples in the sweep";
}

}  // namespace
