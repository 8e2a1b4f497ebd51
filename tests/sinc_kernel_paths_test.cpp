// Every sinc kernel path that this machine can run gives the plain kernel's
// bits: batch by batch on frames made as the driver makes them, with and
// without the weight cache, and over whole streams through the public
// interface, with random cuts, ramps and ratios below 1, through the end of
// the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quilvane.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/weight_cache.h"
#include "sinc/sinc_kernel.h"
#include "sinc/tables/coeff_table.h"
#include "valid_ratio.h"
#include "vector_replay.h"

namespace {

struct Table {
    const char *name;
    const float *coeffs;
    int step;
    int half_len;
};

const Table kTables[] = {
    {"best", best_table.coeffs, best_table.step, BEST_TABLE_LEN - 2},
    {"medium", medium_table.coeffs, medium_table.step, MEDIUM_TABLE_LEN - 2},
    {"fastest", fastest_table.coeffs, fastest_table.step, FASTEST_TABLE_LEN - 2},
};

const int kChannelCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 128};

// The paths other than the plain one that this machine runs.
std::vector<int> fast_paths() {
    std::vector<int> p;
    for (int path = 0; path < SINC_KERNEL_PATHS; ++path)
        if (path != SINC_KERNEL_PLAIN && sinc_kernel_for(path, 1) != nullptr)
            p.push_back(path);
    return p;
}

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
    src_delete(hold);
    EXPECT_FALSE(sinc_select_kernel(nullptr, SINC_KERNEL_PLAIN));
    SRC_STATE *sinc = src_new(SRC_CONV_SINC_FASTEST, 2, &err);
    ASSERT_NE(sinc, nullptr);
    EXPECT_TRUE(sinc_select_kernel(sinc, SINC_KERNEL_PLAIN));
    EXPECT_FALSE(sinc_select_kernel(sinc, SINC_KERNEL_PATHS));
    src_delete(sinc);
}

// Consecutive frames as the driver makes them: the ratio ramps from r0
// towards r1, the position advances by 1 / ratio.
std::vector<SINC_FRAME> driver_frames(const float *buffer, const Table &t, double r0, double r1, int count,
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

// Ratios from 1/256 to above 1, constant and ramped; input positions near
// the start of the buffer, where the left walk drops taps, and away from it;
// runs cut into batches of random sizes; a cache that lives across runs, so
// that rows are reused, replaced and laid out anew.
TEST(SincKernelPaths, BatchesMatchThePlainKernel) {
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    const std::vector<int> paths = fast_paths();
    for (const Table &tab : kTables) {
        for (int C : kChannelCounts) {
            std::vector<SINC_WEIGHTS *> caches;
            for (size_t i = 0; i < paths.size(); ++i)
                caches.push_back(sinc_weights_new(tab.half_len, tab.step));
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
                const size_t frames = static_cast<size_t>(frame_pos + count / low + 2 * reach + 8);
                std::vector<float> buffer(frames * C);
                for (float &v : buffer)
                    v = sample(rng);
                if (run % 5 == 0)  // exact zeros and tiny values among the samples
                    for (size_t i = 0; i < buffer.size(); i += 3)
                        buffer[i] = i % 2 ? 0.0f : 1e-30f;
                const std::vector<SINC_FRAME> fr =
                    driver_frames(buffer.data(), tab, r0, r1, count, frame_pos, (rng() % 1000) / 1000.0, C);

                std::vector<float> want(static_cast<size_t>(count) * C), got(want.size());
                std::vector<double> wl(C), wr(C), gl(C), gr(C);
                sinc_kernel_for(SINC_KERNEL_PLAIN, C)(fr.data(), count, C, wl.data(), wr.data(), want.data(),
                                                     nullptr);
                for (size_t p = 0; p < paths.size(); ++p) {
                    for (SINC_WEIGHTS *cache : {static_cast<SINC_WEIGHTS *>(nullptr), caches[p]}) {
                        std::fill(gl.begin(), gl.end(), 7.0);
                        std::fill(gr.begin(), gr.end(), 7.0);
                        std::fill(got.begin(), got.end(), 7.0f);
                        for (int i = 0; i < count;) {
                            const int n = std::min(count - i, 1 + static_cast<int>(rng() % SINC_KERNEL_BATCH));
                            sinc_kernel_for(paths[p], C)(fr.data() + i, n, C, gl.data(), gr.data(),
                                                         got.data() + static_cast<size_t>(i) * C, cache);
                            i += n;
                        }
                        const std::string where = std::string(tab.name) + " C=" + std::to_string(C) + " ratio " +
                                                  std::to_string(r0) + ".." + std::to_string(r1) + " " +
                                                  sinc_kernel_path_name(paths[p]) + (cache ? " cached" : "");
                        ASSERT_EQ(0, std::memcmp(want.data(), got.data(), sizeof(float) * want.size())) << where;
                        // The sums of the last frame stay behind, as the plain kernel leaves them.
                        ASSERT_EQ(0, std::memcmp(wl.data(), gl.data(), sizeof(double) * C)) << where;
                        ASSERT_EQ(0, std::memcmp(wr.data(), gr.data(), sizeof(double) * C)) << where;
                    }
                }
            }
            for (SINC_WEIGHTS *c : caches)
                sinc_weights_free(c);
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
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    SINC_WEIGHTS *cache = sinc_weights_new(tab.half_len, tab.step);
    ASSERT_NE(cache, nullptr);
    const double low = std::min(ratio, 1.0);
    const int reach = static_cast<int>((tab.half_len + 2.0) / tab.step / low) + 2;
    std::vector<float> buffer(static_cast<size_t>(reach + count / ratio + 2 * reach + 8) * C);
    for (float &v : buffer)
        v = sample(rng);
    const std::vector<SINC_FRAME> fr = driver_frames(buffer.data(), tab, ratio, ratio, count, reach, 0.37, C);
    std::vector<float> want(static_cast<size_t>(count) * C);
    std::vector<double> wl(C), wr(C);
    sinc_kernel_for(SINC_KERNEL_PLAIN, C)(fr.data(), count, C, wl.data(), wr.data(), want.data(), nullptr);
    const std::string where = std::string(sinc_kernel_path_name(path)) + " " + tab.name + " C=" +
                              std::to_string(C) + " ratio " + std::to_string(ratio);
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<float> got(want.size(), 7.0f);
        std::vector<double> gl(C, 7.0), gr(C, 7.0);
        for (int i = 0; i < count;) {
            const int n = std::min(count - i, 1 + static_cast<int>(rng() % SINC_KERNEL_BATCH));
            sinc_kernel_for(path, C)(fr.data() + i, n, C, gl.data(), gr.data(),
                                     got.data() + static_cast<size_t>(i) * C, cache);
            i += n;
        }
        EXPECT_EQ(0, std::memcmp(want.data(), got.data(), sizeof(float) * want.size())) << where << " pass " << pass;
        EXPECT_EQ(0, std::memcmp(wl.data(), gl.data(), sizeof(double) * C)) << where << " pass " << pass;
        EXPECT_EQ(0, std::memcmp(wr.data(), gr.data(), sizeof(double) * C)) << where << " pass " << pass;
    }
    if (quads && cache->quad_capacity > 0)
        EXPECT_GT(sinc_weights_quads_in_use(cache), 0) << where;
    sinc_weights_free(cache);
}

// Stereo at constant ratios, below 1 where four consecutive frames lie
// several input frames apart (up to 15 apart for the AVX-512 windows, more
// at 0.3 and 0.2), and above: the AVX2 and AVX-512 paths sum them four at a
// time, from quad rows where the table has them, from the rows otherwise,
// and give the plain kernel's bits, for batches cut anywhere.
TEST(SincKernelPaths, StereoFourFramesGiveThePlainBits) {
    if (sinc_kernel_for(SINC_KERNEL_AVX2, 2) == nullptr)
        GTEST_SKIP() << "no AVX2 path on this machine";
    const double kRatios[] = {44100.0 / 96000.0, 44100.0 / 48000.0, 0.3, 0.2, 0.75, 48000.0 / 44100.0, 2.0};
    std::mt19937 rng(96000);
    for (int path : {SINC_KERNEL_AVX2, SINC_KERNEL_AVX512}) {
        if (sinc_kernel_for(path, 2) == nullptr)
            continue;
        for (const Table &tab : kTables)
            for (double ratio : kRatios)
                check_constant_ratio(path, tab, ratio, 2, 300, 1, true, rng);
    }
}

// Mono at constant ratios whose frames reuse quad rows: the AVX-512 path
// sums eight frames at once where their samples of a tap lie within 16
// input frames, or within 32, and four at a time where a batch has fewer
// left; ratios of 1 and 2, where frames fall on whole input frames, among
// them. At 0.3 four frames lie too far apart to share quad rows at all; at
// 3/8 and 3/8.5 the walks of four frames start 7, 8 or 9 samples apart, on
// both sides of what one window of eight floats can hold.
TEST(SincKernelPaths, MonoFramesFromQuadRowsGiveThePlainBits) {
    if (sinc_kernel_for(SINC_KERNEL_AVX2, 1) == nullptr)
        GTEST_SKIP() << "no AVX2 path on this machine";
    const double kRatios[] = {48000.0 / 44100.0, 44100.0 / 48000.0, 44100.0 / 96000.0, 96000.0 / 44100.0,
                              1.0, 2.0, 0.3, 3.0 / 8.0, 3.0 / 8.5};
    std::mt19937 rng(44100);
    for (int path : {SINC_KERNEL_AVX2, SINC_KERNEL_AVX512}) {
        if (sinc_kernel_for(path, 1) == nullptr)
            continue;
        for (const Table &tab : kTables)
            for (double ratio : kRatios)
                check_constant_ratio(path, tab, ratio, 1, 700, 2, ratio > 0.4, rng);
    }
}

// Whole streams: one converter per path, fed the same random blocks, must
// agree call by call in the counts and in every output bit.
struct StreamCase {
    int converter;
    int channels;
    double r0, r1;  // the ratio of each block alternates between these
};

struct StreamResult {
    std::vector<float> out;
    std::vector<long> counts;
};

StreamResult run_stream(const StreamCase &sc, int path, unsigned seed) {
    StreamResult res;
    int err = 0;
    SRC_STATE *s = src_new(sc.converter, sc.channels, &err);
    EXPECT_NE(s, nullptr) << err;
    if (s == nullptr)
        return res;
    EXPECT_TRUE(sinc_select_kernel(s, path));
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

TEST(SincKernelPaths, StreamsMatchThePlainKernel) {
    std::vector<StreamCase> cases;
    for (int conv = 0; conv <= 2; ++conv)
        for (int C : kChannelCounts) {
            cases.push_back({conv, C, 48000.0 / 44100.0, 48000.0 / 44100.0});
            cases.push_back({conv, C, 44100.0 / 96000.0, 44100.0 / 96000.0});
            cases.push_back({conv, C, 0.7, 1.6});  // ramps across 1
            if (C <= 2)
                cases.push_back({conv, C, 0.1, 0.02});  // far below 1
        }
    unsigned seed = 7;
    for (const StreamCase &sc : cases) {
        ++seed;
        const StreamResult want = run_stream(sc, SINC_KERNEL_PLAIN, seed);
        ASSERT_FALSE(want.out.empty());
        for (int path : fast_paths()) {
            const StreamResult got = run_stream(sc, path, seed);
            const std::string where = "converter " + std::to_string(sc.converter) + " C=" +
                                      std::to_string(sc.channels) + " ratio " + std::to_string(sc.r0) + "/" +
                                      std::to_string(sc.r1) + " " + sinc_kernel_path_name(path);
            ASSERT_EQ(want.counts, got.counts) << where;
            ASSERT_EQ(want.out.size(), got.out.size()) << where;
            ASSERT_EQ(0, std::memcmp(want.out.data(), got.out.data(), sizeof(float) * want.out.size())) << where;
        }
    }
}

// A clone taken mid-stream continues as its source, whatever rows the
// source had cached.
TEST(SincKernelPaths, CloneMidStreamContinuesExactly) {
    int err = 0;
    SRC_STATE *s = src_new(SRC_CONV_SINC_MEDIUM, 1, &err);
    ASSERT_NE(s, nullptr);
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
TEST(SincKernelPaths, CloneOwnsItsWeightRows) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int C : {1, 2}) {
        for (int path : fast_paths()) {
            SCOPED_TRACE(testing::Message() << C << " channels, " << sinc_kernel_path_name(path));
            std::vector<float> in(static_cast<std::size_t>(30000 * C));
            for (float &v : in)
                v = sample(rng);
            auto make = [&] {
                SRC_STATE *s = src_new(SRC_CONV_SINC_BEST, C, nullptr);
                EXPECT_TRUE(sinc_select_kernel(s, path));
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
}

// The reference vectors of the sinc converters with each path forced give
// what the plain kernel gives (which their own suite holds to the reference
// counts and digests), in push and in pull mode.
TEST(SincKernelPaths, ReferenceVectorsReplayAlikeOnEveryPath) {
    const std::vector<Vector> vectors =
        vectors_of(load_vectors(std::string(QUILVANE_TEST_DATA_DIR) + "/vectors.txt"),
                   {SRC_CONV_SINC_BEST, SRC_CONV_SINC_MEDIUM, SRC_CONV_SINC_FASTEST});
    ASSERT_FALSE(vectors.empty());
    auto forced = [](int path) {
        return [path](SRC_STATE *s) { ASSERT_TRUE(sinc_select_kernel(s, path)); };
    };
    for (const Vector &v : vectors) {
        const Outcome plain = replay(v, forced(SINC_KERNEL_PLAIN));
        for (int path : fast_paths())
            EXPECT_EQ(replay(v, forced(path)), plain) << v << " " << sinc_kernel_path_name(path);
    }
}

}  // namespace
