// Helpers of the tests of the sinc kernel paths: the tables, frames made as
// the driver makes them, runs of a path against the plain kernel, and the
// fixture that runs a test on each fast path, reported as skipped where
// this machine lacks it.
#ifndef QUILVANE_TESTS_SINC_KERNEL_TEST_UTIL_H
#define QUILVANE_TESTS_SINC_KERNEL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sinc/kernel_dispatch.h"
#include "sinc/kernel_routes.h"
#include "sinc/sinc_frame.h"
#include "sinc/weight_cache.h"
#include "sinc/tables/coeff_table.h"

namespace sinc_kernel_test {

struct Table {
    const char *name;
    const float *coeffs;
    int step;
    int half_len;
};

inline const Table kTables[] = {
    {"best", best_table.coeffs, best_table.step, BEST_TABLE_LEN - 2},
    {"medium", medium_table.coeffs, medium_table.step, MEDIUM_TABLE_LEN - 2},
    {"fastest", fastest_table.coeffs, fastest_table.step, FASTEST_TABLE_LEN - 2},
};

// Consecutive frames as the driver makes them: the ratio ramps from r0
// towards r1, the position advances by 1 / ratio.
inline std::vector<SINC_FRAME> driver_frames(const float *buffer, const Table &t, double r0, double r1, int count,
                                             int frame_pos, double frac, int C) {
    std::vector<SINC_FRAME> v;
    for (int i = 0; i < count; ++i) {
        const double live = r0 + ((r1 - r0) * i) / count;
        const double scaled = sinc_scaled_step(live, t.step);
        SINC_FRAME f = sinc_frame_for(buffer, t.coeffs, t.half_len);
        sinc_frame_set_ratio(f, scaled, t.step);
        f.buf_pos = frame_pos * C;
        f.tap_offset = sinc_tap_offset(frac, scaled);
        v.push_back(f);
        const double position = frac + 1.0 / live;
        double next = position - std::nearbyint(position);
        if (next < 0.0)
            next += 1.0;
        frame_pos += static_cast<int>(std::lrint(position - next));
        frac = next;
    }
    return v;
}

// Samples (frames x C) of a staging area that holds `frames` frames of
// random samples.
inline std::vector<float> random_buffer(std::size_t frames, int C, std::mt19937 &rng) {
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> buffer(frames * static_cast<std::size_t>(C));
    for (float &v : buffer)
        v = sample(rng);
    return buffer;
}

// Frames as a kernel takes them (SINC_BATCH): one buffer and table, and
// an entry for each frame.
class FrameBatch {
public:
    FrameBatch(const SINC_FRAME *frames, int n) {
        for (int i = 0; i < n; ++i) {
            const SINC_FRAME &f = frames[i];
            EXPECT_TRUE(f.buffer == frames[0].buffer && f.coeffs == frames[0].coeffs &&
                        f.tap_limit == frames[0].tap_limit)
                << "the frames of a batch share their buffer and table";
            entries_.push_back({f.out_scale, f.buf_pos, f.tap_offset, f.fixed_step});
        }
        batch_ = {n > 0 ? frames[0].buffer : nullptr, n > 0 ? frames[0].coeffs : nullptr,
                  n > 0 ? frames[0].tap_limit : 0, entries_.data()};
    }
    const SINC_BATCH *get() const { return &batch_; }

private:
    std::vector<SINC_ENTRY> entries_;
    SINC_BATCH batch_;
};

// Frames 0 .. n - 1 through a kernel, handed over as the driver hands them.
inline void run_frames(sinc_kernel_fn kernel, const SINC_FRAME *frames, int n, int C, double *left_acc,
                       double *right_acc, float *out, SINC_WEIGHTS *cache) {
    const FrameBatch batch(frames, n);
    kernel(batch.get(), n, C, left_acc, right_acc, out, cache);
}

// The frames through `path` in batches of the driver's size or less, cut
// at random, from `cache` (null: none); expects the plain kernel's bits,
// and its sums of the last frame left behind. True when all agree.
inline bool expect_plain_bits(int path, const std::vector<SINC_FRAME> &frames, int C, SINC_WEIGHTS *cache,
                              std::mt19937 &rng, const std::string &where) {
    const int count = static_cast<int>(frames.size());
    std::vector<float> want(static_cast<std::size_t>(count) * C), got(want.size(), 7.0f);
    std::vector<double> wl(C), wr(C), gl(C, 7.0), gr(C, 7.0);
    run_frames(sinc_kernel_for(SINC_KERNEL_PLAIN, C), frames.data(), count, C, wl.data(), wr.data(), want.data(),
               nullptr);
    for (int i = 0; i < count;) {
        const int n = std::min(count - i, 1 + static_cast<int>(rng() % SINC_KERNEL_BATCH));
        run_frames(sinc_kernel_for(path, C), frames.data() + i, n, C, gl.data(), gr.data(),
                   got.data() + static_cast<std::size_t>(i) * C, cache);
        i += n;
    }
    const bool out_agrees = std::memcmp(want.data(), got.data(), sizeof(float) * want.size()) == 0;
    const bool sums_agree = std::memcmp(wl.data(), gl.data(), sizeof(double) * C) == 0 &&
                            std::memcmp(wr.data(), gr.data(), sizeof(double) * C) == 0;
    EXPECT_TRUE(out_agrees) << where;
    EXPECT_TRUE(sums_agree) << where << ": the sums of the last frame stay behind, as the plain kernel leaves them";
    return out_agrees && sums_agree;
}

// The frames each route made since the counts were cleared, for a message.
inline std::string route_counts() {
    std::string s;
    for (int r = 0; r < SINC_ROUTES; ++r)
        if (sinc_route_count(r) > 0)
            s += std::string(" [") + sinc_route_name(r) + "] " + std::to_string(sinc_route_count(r));
    return s.empty() ? " none" : s;
}

// Whether a path has the x86-64 vector routes (period lanes, quad rows): the
// AVX2 and AVX-512 paths, and every fast path of a build for a CPU with AVX2.
inline bool has_x86_routes(int path) {
#if defined(__AVX2__)
    return path != SINC_KERNEL_PLAIN;
#else
    return path == SINC_KERNEL_AVX2 || path == SINC_KERNEL_AVX512;
#endif
}

// A test run on one fast path (its parameter); skipped, with the reason in
// the log, where this machine has no such path.
class OnEachFastPath : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (sinc_kernel_for(path(), 1) == nullptr)
            GTEST_SKIP() << "no " << sinc_kernel_path_name(path()) << " kernel path on this machine";
        sinc_route_counts_clear();
    }
    int path() const { return GetParam(); }
    const char *path_name() const { return sinc_kernel_path_name(GetParam()); }
};

inline std::string fast_path_test_name(const ::testing::TestParamInfo<int> &info) {
    return sinc_kernel_path_name(info.param);
}

}  // namespace sinc_kernel_test

// Instantiates a suite of OnEachFastPath tests for every fast path.
#define QUILVANE_ON_EACH_FAST_PATH(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Paths, suite,                                                                      \
                             ::testing::Values(SINC_KERNEL_PORTABLE, SINC_KERNEL_AVX2, SINC_KERNEL_AVX512),     \
                             sinc_kernel_test::fast_path_test_name)

#endif
