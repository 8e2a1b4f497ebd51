// Distinct converters are independent: threads that create, convert (push and
// pull mode), clone and delete converters of every type at the same time get
// exactly the output that one thread alone gets. Built with ThreadSanitizer
// (scripts/test-sanitizers --thread), this also shows that nothing the
// library shares between objects (filter tables, kernel choice, anything it
// reads once, such as its environment) is written without synchronisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "quilvane.h"

namespace {

struct Case {
    int id;
    int channels;
    double ratio;
    bool pull;
};

// Six cases a converter type, in this order: 1, 2 and 3 channels, push then
// pull mode. A drift (1.000012) is among the ratios: its weights are
// computed from the table that every converter of a quality shares.
constexpr int kCasesPerType = 6;
constexpr int kDriftCase = 2;  // of each type's six: 2 channels, push mode

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    const double ratios[] = {48000.0 / 44100.0, 0.5, 1.000012, 3.0};
    int n = 0;
    for (int id = SRC_CONV_SINC_BEST; id <= SRC_CONV_LINEAR; ++id)
        for (int channels : {1, 2, 3})
            for (bool pull : {false, true})
                cases.push_back({id, channels, ratios[n++ % 4], pull});
    return cases;
}

constexpr long kFrames = 1500;
constexpr long kBlock = 256;   // input frames per block or per supply call
constexpr long kRoom = 300;    // output frames per call

std::vector<float> signal(int channels) {
    std::vector<float> in(static_cast<size_t>(kFrames) * channels);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.5 * std::sin(0.013 * static_cast<double>(i / channels) + (i % channels)));
    return in;
}

// Push mode, blocks of kBlock frames, then the drain. A clone taken halfway
// runs the same remaining blocks; its output follows the object's.
std::vector<float> push(const Case &c, const std::vector<float> &in) {
    std::vector<float> got;
    int error = -1;
    SRC_STATE *state = src_new(c.id, c.channels, &error);
    if (state == nullptr) {
        ADD_FAILURE() << "src_new: " << error;
        return got;
    }
    SRC_STATE *twin = nullptr;
    std::vector<float> twin_got;
    std::vector<float> out(static_cast<size_t>(kRoom) * c.channels);
    static const float no_input = 0.0f;
    auto run = [&](SRC_STATE *s, std::vector<float> &into, long at) {
        for (;;) {
            const bool end = at >= kFrames;
            SRC_DATA d{};
            d.data_in = end ? &no_input : in.data() + at * c.channels;
            d.in_frames = end ? 0 : std::min(kBlock, kFrames - at);
            d.data_out = out.data();
            d.out_frames = kRoom;
            d.end_of_input = end ? 1 : 0;
            d.ratio = c.ratio;
            if (src_process(s, &d) != SRC_E_OK) {
                ADD_FAILURE() << "src_process failed";
                return at;
            }
            into.insert(into.end(), out.begin(), out.begin() + d.out_frames_made * c.channels);
            at += d.in_frames_used;
            if (end && d.out_frames_made == 0)
                return at;
            if (twin == nullptr && at >= kFrames / 2)
                return at;  // halfway: the caller clones
        }
    };
    long at = run(state, got, 0);
    twin = src_clone(state, &error);
    if (twin == nullptr) {
        ADD_FAILURE() << "src_clone: " << error;
        src_delete(state);
        return got;
    }
    run(twin, twin_got, at);
    run(state, got, at);
    src_delete(state);
    src_delete(twin);
    got.insert(got.end(), twin_got.begin(), twin_got.end());
    return got;
}

struct Feed {
    const std::vector<float> *in;
    int channels;
    long at = 0;
};

long supply(void *opaque, float **data) {
    auto *f = static_cast<Feed *>(opaque);
    const long frames = std::min(kBlock, kFrames - f->at);
    if (frames <= 0)
        return 0;
    *data = const_cast<float *>(f->in->data()) + f->at * f->channels;
    f->at += frames;
    return frames;
}

// Pull mode: reads of kRoom frames until the stream ends.
std::vector<float> pull(const Case &c, const std::vector<float> &in) {
    std::vector<float> got;
    Feed feed{&in, c.channels};
    int error = -1;
    SRC_STATE *state = src_callback_new(supply, c.id, c.channels, &error, &feed);
    if (state == nullptr) {
        ADD_FAILURE() << "src_callback_new: " << error;
        return got;
    }
    std::vector<float> out(static_cast<size_t>(kRoom) * c.channels);
    for (long n; (n = src_callback_read(state, c.ratio, kRoom, out.data())) > 0;)
        got.insert(got.end(), out.begin(), out.begin() + n * c.channels);
    EXPECT_EQ(src_error(state), SRC_E_OK);
    src_delete(state);
    return got;
}

std::vector<float> run_case(const Case &c) {
    const std::vector<float> in = signal(c.channels);
    return c.pull ? pull(c, in) : push(c, in);
}

bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ConcurrentUse, ThreadsGetTheOutputOfOneThreadForEveryConverter) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 2;
    const std::vector<Case> cases = all_cases();

    // First, before any other converter exists in the process (this test
    // has a program of its own), every thread creates a converter of each
    // type and converts a stream with it, two threads starting at once with
    // a drift of each sinc quality: whatever the library sets up on the
    // first creation of a quality (the table its converters share) is set
    // up under contention, and read by the other threads as it is.
    const auto first_case = [&](int t, size_t k) {
        const size_t start = static_cast<size_t>(t % 3) * kCasesPerType + kDriftCase;
        return (k + start) % cases.size();
    };
    std::vector<std::vector<std::vector<float>>> first(kThreads);
    {
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (size_t k = 0; k < cases.size(); ++k)
                    first[t].push_back(run_case(cases[first_case(t, k)]));
            });
        for (std::thread &t : threads)
            t.join();
    }

    std::vector<std::vector<float>> reference;
    for (const Case &c : cases) {
        reference.push_back(run_case(c));
        ASSERT_GT(reference.back().size(), 0u);
    }
    for (int t = 0; t < kThreads; ++t)
        for (size_t k = 0; k < cases.size(); ++k) {
            const size_t i = first_case(t, k);
            EXPECT_TRUE(same_bits(first[t][k], reference[i]))
                << "thread " << t << ", the first converters: converter " << cases[i].id << ", "
                << cases[i].channels << " channels, " << (cases[i].pull ? "pull" : "push") << " mode";
        }

    // Each thread walks all cases from its own starting point, so that
    // different types run side by side.
    std::vector<std::vector<int>> mismatches(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round)
                for (size_t k = 0; k < cases.size(); ++k) {
                    const size_t i = (k + static_cast<size_t>(t) * 5) % cases.size();
                    if (!same_bits(run_case(cases[i]), reference[i]))
                        mismatches[t].push_back(static_cast<int>(i));
                }
        });
    for (std::thread &t : threads)
        t.join();

    for (int t = 0; t < kThreads; ++t)
        for (int i : mismatches[t]) {
            const Case &c = cases[i];
            ADD_FAILURE() << "thread " << t << ": converter " << c.id << ", " << c.channels << " channels, ratio "
                          << c.ratio << (c.pull ? ", pull" : ", push") << " mode differs from one thread's output";
        }
}

}  // namespace
