// The kernel path a sinc converter takes when it is created: the one the
// environment variable QUILVANE_KERNEL names, where this machine runs it,
// else the fastest this machine runs. The library reads the variable and
// never writes it, so converters may be made in many threads at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "quilvane.h"
#include "sinc/kernel_routes.h"
#include "sinc/sinc_state.h"

namespace {

// QUILVANE_KERNEL set to a value (null: unset) for the scope, then restored.
class KernelVariable {
public:
    explicit KernelVariable(const char *value) {
        const char *old = std::getenv("QUILVANE_KERNEL");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv("QUILVANE_KERNEL", value, 1);
        else
            unsetenv("QUILVANE_KERNEL");
    }
    ~KernelVariable() {
        if (had_)
            setenv("QUILVANE_KERNEL", old_.c_str(), 1);
        else
            unsetenv("QUILVANE_KERNEL");
    }

private:
    bool had_ = false;
    std::string old_;
};

int path_of_a_new_converter(int channels = 2) {
    SRC_STATE *s = src_new(SRC_CONV_SINC_FASTEST, channels, nullptr);
    EXPECT_NE(s, nullptr);
    const int path = sinc_kernel_path_of(s);
    src_delete(s);
    return path;
}

TEST(SincKernelChoice, TheVariableNamesAPathThisMachineRuns) {
    const struct {
        const char *value;
        int path;
    } cases[] = {
        {"plain", SINC_KERNEL_PLAIN},
        {"portable", SINC_KERNEL_PORTABLE},
        {"avx2", SINC_KERNEL_AVX2},
        {"avx512", SINC_KERNEL_AVX512},
#if defined(__x86_64__)
        {"sse2", SINC_KERNEL_PORTABLE},  // the portable path's name on x86-64
#endif
    };
    for (const auto &c : cases) {
        KernelVariable v(c.value);
        const int want = sinc_kernel_for(c.path, 1) ? c.path : sinc_kernel_default_path();
        EXPECT_EQ(sinc_kernel_chosen_path(), want) << c.value;
        for (int channels : {1, 2, 3, 8})
            EXPECT_EQ(path_of_a_new_converter(channels), want) << c.value << ", " << channels << " channels";
        ASSERT_NE(std::getenv("QUILVANE_KERNEL"), nullptr);
        EXPECT_EQ(std::string(std::getenv("QUILVANE_KERNEL")), c.value) << "read, never written";
    }
}

TEST(SincKernelChoice, AnyOtherValueLeavesTheFastestPath) {
    for (const char *value : {static_cast<const char *>(nullptr), "", "AVX2", "Plain", "avx2 ", " plain", "fast",
                              "neon", "avx", "sse3", "3"}) {
        KernelVariable v(value);
        EXPECT_EQ(path_of_a_new_converter(), sinc_kernel_default_path()) << (value ? value : "(unset)");
    }
}

TEST(SincKernelChoice, NamesRoundTrip) {
    for (int path = 0; path < SINC_KERNEL_PATHS; ++path)
        EXPECT_EQ(sinc_kernel_path_named(sinc_kernel_path_name(path)), path) << path;
    EXPECT_EQ(sinc_kernel_path_named("portable"), SINC_KERNEL_PORTABLE);
    EXPECT_EQ(sinc_kernel_path_named(nullptr), -1);
    EXPECT_EQ(sinc_kernel_path_named("avx1024"), -1);
}

// The frames a converter makes through the public interface, counted by
// route in this thread.
long frames_made(int channels, double ratio) {
    SRC_STATE *s = src_new(SRC_CONV_SINC_MEDIUM, channels, nullptr);
    EXPECT_NE(s, nullptr);
    std::vector<float> in(static_cast<std::size_t>(3000 * channels)), out(static_cast<std::size_t>(4000 * channels));
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>((i * 2654435761u) % 2001) / 1000.0f - 1.0f;
    SRC_DATA d{in.data(), out.data(), 3000, 4000, 0, 0, 0, ratio};
    EXPECT_EQ(src_process(s, &d), SRC_E_OK);
    src_delete(s);
    return d.out_frames_made;
}

long fast_route_frames() {
    long n = 0;
    for (int r = 0; r < SINC_ROUTES; ++r)
        if (r != SINC_ROUTE_PLAIN)
            n += sinc_route_count(r);
    return n;
}

// What a user sees of the variable: QUILVANE_KERNEL=plain makes every frame
// on the plain kernel, a fast path none.
TEST(SincKernelChoice, ConvertersRunTheNamedPath) {
    {
        KernelVariable v("plain");
        sinc_route_counts_clear();
        const long made = frames_made(1, 48000.0 / 44100.0);
        EXPECT_GT(made, 0);
        EXPECT_EQ(sinc_route_count(SINC_ROUTE_PLAIN), made);
        EXPECT_EQ(fast_route_frames(), 0);
    }
    if (sinc_kernel_for(SINC_KERNEL_AVX2, 1) == nullptr)
        GTEST_SKIP() << "no avx2 kernel path on this machine: only the plain one checked";
    KernelVariable v("avx2");
    sinc_route_counts_clear();
    const long made = frames_made(1, 48000.0 / 44100.0);
    EXPECT_EQ(sinc_route_count(SINC_ROUTE_PLAIN), 0);
    EXPECT_EQ(fast_route_frames(), made);
    EXPECT_GT(sinc_route_count(SINC_ROUTE_MONO_HIT_STEPPED) + sinc_route_count(SINC_ROUTE_MONO_HIT_DOUBLES) +
                  sinc_route_count(SINC_ROUTE_PERIOD_LANES) + sinc_route_count(SINC_ROUTE_PERIOD_LANES_WIDE),
              0)
        << "the AVX2 routes";
    EXPECT_EQ(sinc_route_count(SINC_ROUTE_MONO_EIGHT_NARROW) + sinc_route_count(SINC_ROUTE_MONO_EIGHT_WIDE), 0)
        << "no AVX-512 route";
}

// Many threads make converters at once (ThreadSanitizer watches the reads
// of the variable and the route counters); each converter takes the named
// path, and each thread's counts are its own frames.
TEST(SincKernelChoice, ConvertersMadeInManyThreadsAtOnceTakeTheNamedPath) {
    KernelVariable v("plain");
    constexpr int kThreads = 8;
    std::vector<int> wrong_paths(kThreads, -1);
    std::vector<long> made(kThreads, 0), counted(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            int wrong = 0;
            for (int i = 0; i < 20; ++i)
                wrong += path_of_a_new_converter(1 + (t + i) % 5) != SINC_KERNEL_PLAIN;
            wrong_paths[t] = wrong;
            sinc_route_counts_clear();
            made[t] = frames_made(1 + t % 3, 0.5 + 0.1 * t);
            counted[t] = sinc_route_count(SINC_ROUTE_PLAIN);
        });
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong_paths[t], 0) << "thread " << t;
        EXPECT_GT(made[t], 0) << "thread " << t;
        EXPECT_EQ(counted[t], made[t]) << "thread " << t;
    }
}

}  // namespace
