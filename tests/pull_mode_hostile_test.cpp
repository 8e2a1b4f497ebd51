// Pull mode under supply functions that misbehave, and under reads that
// fail part of the way: no read may loop without end, and no supplied frame
// may be lost or converted twice, whatever fails in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>


#include "quilvane.h"

namespace {

const char *const kConverterNames[] = {"best", "medium", "fastest", "hold", "linear"};

// A supply function of a fixed script: chunks of the signal in the given
// sizes, each in storage of its own that stays alive for the test (room for
// kMaxRead frames, so that a read can use it as its output); then 0. With
// `trap` set, the next chunk is placed there instead.
constexpr long kMaxRead = 300;

struct Script {
    int channels = 2;
    std::vector<float> signal;
    std::vector<long> sizes;
    size_t next = 0;
    long pos = 0;
    long served = 0;  // chunks handed out
    std::vector<std::unique_ptr<std::vector<float>>> storage;
    float *last = nullptr;  // storage of the last chunk handed out
    float *trap = nullptr;

    static long supply(void *opaque, float **data) {
        auto *s = static_cast<Script *>(opaque);
        const long frames = static_cast<long>(s->signal.size()) / s->channels;
        if (s->next >= s->sizes.size() || s->pos >= frames)
            return 0;
        const long n = std::min(s->sizes[s->next++], frames - s->pos);
        float *to = s->trap;
        if (to == nullptr) {
            s->storage.push_back(std::make_unique<std::vector<float>>(
                static_cast<size_t>(std::max(n, kMaxRead)) * s->channels));
            to = s->storage.back()->data();
        }
        std::copy(s->signal.begin() + s->pos * s->channels,
                  s->signal.begin() + (s->pos + n) * s->channels, to);
        s->pos += n;
        ++s->served;
        *data = to;
        s->last = to;
        return n;
    }
};

std::vector<float> ramp_signal(long frames, int channels) {
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(0.4 * std::sin(0.021 * static_cast<double>(i / channels)) +
                                  0.001 * static_cast<double>(i % channels));
    return v;
}

std::vector<long> chunk_sizes(long total) {
    static const long cycle[] = {1, 37, 200, 5, 64, 3, 129};
    std::vector<long> v;
    for (long sum = 0, i = 0; sum < total; ++i) {
        v.push_back(cycle[i % 7]);
        sum += v.back();
    }
    return v;
}

// Reads the whole stream in reads of varying size. At read numbers listed
// in `fail_null` the output buffer is null; at those in `fail_overlap` it is
// the storage of the last chunk handed out, so that it overlaps the pending
// input, or, when the read has to ask for input first, the new chunk placed
// in it. Both kinds of read must fail and lose nothing.
std::vector<float> read_all(SRC_STATE *s, Script &script, double ratio, const std::vector<int> &fail_null,
                            const std::vector<int> &fail_overlap, int *failures) {
    const int c = script.channels;
    std::vector<float> out;
    static const long sizes[] = {50, 7, kMaxRead, 1, 129};
    for (int read = 0; read < 100000; ++read) {
        const bool null_out = std::find(fail_null.begin(), fail_null.end(), read) != fail_null.end();
        const bool overlap = std::find(fail_overlap.begin(), fail_overlap.end(), read) != fail_overlap.end();
        if (null_out || (overlap && script.last != nullptr)) {
            float *target = null_out ? nullptr : script.last;
            script.trap = target;
            const long got = src_callback_read(s, ratio, kMaxRead, target);
            script.trap = nullptr;
            EXPECT_EQ(got, 0) << "read " << read;
            EXPECT_EQ(src_error(s), null_out ? SRC_E_NULL_DATA_PTR : SRC_E_OVERLAP) << "read " << read;
            ++*failures;
            continue;
        }
        const long want = sizes[read % 5];
        std::vector<float> buf(static_cast<size_t>(want) * c, -7.0f);
        const long got = src_callback_read(s, ratio, want, buf.data());
        EXPECT_GE(got, 0);
        EXPECT_LE(got, want);
        if (got <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + got * c);
    }
    return out;
}

class PullModeRecovery : public testing::TestWithParam<int> {};

// Failed reads in the middle of a stream, then successful ones: the output
// is bit for bit that of the same stream read without failures.
TEST_P(PullModeRecovery, FailedReadsLoseNoSuppliedInput) {
    const int id = GetParam();
    const long frames = 3000;
    for (double ratio : {0.9, 1.0, 2.5}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        Script ref_script, script;
        ref_script.signal = script.signal = ramp_signal(frames, 2);
        ref_script.sizes = script.sizes = chunk_sizes(frames);

        SRC_STATE *ref = src_callback_new(Script::supply, id, 2, nullptr, &ref_script);
        SRC_STATE *s = src_callback_new(Script::supply, id, 2, nullptr, &script);
        ASSERT_NE(ref, nullptr);
        ASSERT_NE(s, nullptr);
        int none = 0, failures = 0;
        const std::vector<float> want = read_all(ref, ref_script, ratio, {}, {}, &none);
        const std::vector<float> got =
            read_all(s, script, ratio, {0, 3, 4, 11, 12, 13, 24}, {1, 6, 7, 15, 20, 21}, &failures);
        EXPECT_GE(failures, 10);
        EXPECT_EQ(script.pos, frames);
        EXPECT_EQ(script.served, ref_script.served) << "input was asked for again";
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
        // A whole stream comes out at the ratio's length.
        EXPECT_NEAR(static_cast<double>(got.size() / 2), frames * ratio, 2.0 + ratio);
        src_delete(ref);
        src_delete(s);
    }
}

// A read whose first pass converts a chunk and whose second pass fails (the
// next chunk lies in the part of the caller's buffer still to be filled):
// the frames of the first pass were made and must be reported, else the
// host never sees them, and the failed chunk must stay pending.
TEST_P(PullModeRecovery, FailureInALaterPassKeepsTheFramesAlreadyMade) {
    const int id = GetParam();
    const long first = 1500, second = 40, want = 2500;
    const std::vector<float> signal = ramp_signal(first + second, 2);
    struct Feed {
        const std::vector<float> *signal;
        std::vector<float> chunk_a;
        float *trap = nullptr;  // where the second chunk goes
        int calls = 0;
        static long supply(void *opaque, float **data) {
            auto *f = static_cast<Feed *>(opaque);
            ++f->calls;
            if (f->calls == 1) {
                f->chunk_a.assign(f->signal->begin(), f->signal->begin() + first * 2);
                *data = f->chunk_a.data();
                return first;
            }
            if (f->calls == 2) {
                std::copy(f->signal->begin() + first * 2, f->signal->end(), f->trap);
                *data = f->trap;
                return second;
            }
            return 0;
        }
    };
    auto whole_stream = [&](bool with_trap) {
        Feed feed{&signal};
        std::vector<float> first_buffer(static_cast<size_t>(want) * 2, -7.0f);
        feed.trap = with_trap ? first_buffer.data() + (want - second) * 2 : nullptr;
        std::vector<float> trap_free(static_cast<size_t>(second) * 2);
        if (!with_trap)
            feed.trap = trap_free.data();
        SRC_STATE *s = src_callback_new(Feed::supply, id, 2, nullptr, &feed);
        EXPECT_NE(s, nullptr);
        std::vector<float> out;
        long got = src_callback_read(s, 1.0, want, first_buffer.data());
        EXPECT_GE(got, 0);
        out.insert(out.end(), first_buffer.begin(), first_buffer.begin() + got * 2);
        for (int read = 0; read < 100; ++read) {
            std::vector<float> buf(2 * 256);
            got = src_callback_read(s, 1.0, 256, buf.data());
            if (got <= 0)
                break;
            out.insert(out.end(), buf.begin(), buf.begin() + got * 2);
        }
        EXPECT_EQ(feed.calls >= 3, true);
        src_delete(s);
        return out;
    };
    const std::vector<float> want_out = whole_stream(false);
    const std::vector<float> got_out = whole_stream(true);
    ASSERT_EQ(got_out.size(), want_out.size()) << "frames made before the failing pass were lost";
    EXPECT_EQ(0, std::memcmp(got_out.data(), want_out.data(), got_out.size() * sizeof(float)));
}

INSTANTIATE_TEST_SUITE_P(EveryConverter, PullModeRecovery, testing::Range(0, 5),
                         [](const testing::TestParamInfo<int> &i) { return kConverterNames[i.param]; });

// With the hold at ratio 1 every frame is copied once (the stream's first
// frame also stands for the position before it): exactly once, in order.
TEST(PullModeRecovery, HoldCopiesEverySuppliedFrameExactlyOnce) {
    const long frames = 2000;
    Script script;
    script.channels = 1;
    script.signal.resize(frames);
    for (long i = 0; i < frames; ++i)
        script.signal[i] = static_cast<float>(i + 1);
    script.sizes = chunk_sizes(frames);
    SRC_STATE *s = src_callback_new(Script::supply, SRC_CONV_ZOH, 1, nullptr, &script);
    ASSERT_NE(s, nullptr);
    int failures = 0;
    const std::vector<float> got = read_all(s, script, 1.0, {2, 5, 9}, {3, 10, 14, 15}, &failures);
    EXPECT_GE(failures, 6);
    ASSERT_EQ(got.size(), static_cast<size_t>(frames + 1));
    EXPECT_EQ(got[0], 1.0f);
    for (long i = 0; i < frames; ++i)
        ASSERT_EQ(got[i + 1], static_cast<float>(i + 1)) << "frame " << i;
    src_delete(s);
}

// ---------------------------------------------------------------------------
// Supply functions that break their contract.

struct Hostile {
    long count;        // what every call returns
    bool null_pointer; // leave a null pointer behind
    long calls = 0;
    static long supply(void *opaque, float **data) {
        auto *h = static_cast<Hostile *>(opaque);
        if (++h->calls > 100000)
            return 0;  // ends a runaway loop so that the test can report it
        if (h->null_pointer)
            *data = nullptr;
        return h->count;
    }
};

class HostileSupply : public testing::TestWithParam<int> {};

TEST_P(HostileSupply, NegativeCountsNeverLoopWithoutEnd) {
    const int id = GetParam();
    for (long count : {-1L, -1000L, LONG_MIN}) {
        Hostile h{count, false};
        SRC_STATE *s = src_callback_new(Hostile::supply, id, 2, nullptr, &h);
        ASSERT_NE(s, nullptr);
        float out[2 * 64];
        for (int read = 0; read < 3; ++read) {
            h.calls = 0;
            const long got = src_callback_read(s, 1.0, 64, out);
            EXPECT_GE(got, 0);
            EXPECT_LE(got, 64);
            EXPECT_LT(h.calls, 100) << "count " << count << ": the supply function was called "
                                    << h.calls << " times in one read";
            SRC_DATA d{};
            EXPECT_EQ(src_process(s, &d), SRC_E_MODE);
        }
        src_delete(s);
    }
}

// Frames counted but no frames given: a null pointer, or the pointer left at
// the one-float scratch location that the library presets (reading 16
// frames there would leave it).
TEST_P(HostileSupply, CountWithoutFramesFailsUntilReset) {
    const int id = GetParam();
    for (bool null_pointer : {true, false}) {
        SCOPED_TRACE(null_pointer ? "null pointer" : "pointer left at the scratch location");
        Hostile h{16, null_pointer};
        SRC_STATE *s = src_callback_new(Hostile::supply, id, 2, nullptr, &h);
        ASSERT_NE(s, nullptr);
        float out[2 * 32];
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(src_callback_read(s, 1.0, 32, out), 0);
            EXPECT_EQ(src_error(s), SRC_E_NULL_DATA_PTR);
        }
        EXPECT_EQ(h.calls, 1) << "the pending count is kept, so the function is not asked again";
        // A reset drops the pending count: the next read asks for input again.
        ASSERT_EQ(src_reset(s), SRC_E_OK);
        EXPECT_EQ(src_callback_read(s, 1.0, 32, out), 0);
        EXPECT_EQ(src_error(s), SRC_E_NULL_DATA_PTR);
        EXPECT_EQ(h.calls, 2);
        src_delete(s);
    }
}

// A refused read records its code; a later read that ends without failure
// (here at the end of the stream, 0 frames) leaves none, for every converter:
// the host tells the end of a stream from a failure by src_error.
TEST_P(HostileSupply, ReadEndingWithoutFailureClearsAnEarlierCode) {
    const int id = GetParam();
    std::vector<float> chunk(2 * 300, 0.25f);
    struct Once {
        float *data;
        int calls = 0;
        static long supply(void *opaque, float **out) {
            auto *o = static_cast<Once *>(opaque);
            if (o->calls++ > 0)
                return 0;
            *out = o->data;
            return 300;
        }
    } once{chunk.data()};
    SRC_STATE *s = src_callback_new(Once::supply, id, 2, nullptr, &once);
    ASSERT_NE(s, nullptr);
    float out[2 * 64];
    EXPECT_EQ(src_callback_read(s, std::nan(""), 64, out), 0);
    EXPECT_EQ(src_error(s), SRC_E_RATIO_RANGE);
    long total = 0, got = 0;
    int reads = 0;
    while ((got = src_callback_read(s, 1.0, 64, out)) > 0 && ++reads < 100)
        total += got;
    EXPECT_GT(total, 290);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(src_error(s), SRC_E_OK) << "the stream ended normally";
    src_delete(s);
}

// A supply function that says the input has ended and later hands out more
// (a live source that ran dry for a moment). The sinc converters stage
// nothing once the end is staged, so a pass with that input in hand neither
// consumes nor produces; a read must then end instead of repeating the pass
// for ever.
TEST_P(HostileSupply, InputAfterTheEndNeverHangsARead) {
    const int id = GetParam();
    struct Resuming {
        std::vector<float> chunk = std::vector<float>(2 * 500, 0.125f);
        int calls = 0;
        bool dry = false;  // returns 0 until the test lets the input resume
        static long supply(void *opaque, float **data) {
            auto *r = static_cast<Resuming *>(opaque);
            ++r->calls;
            if (r->dry)
                return 0;
            *data = r->chunk.data();
            if (r->calls == 1)
                return 500;
            if (r->calls == 2) {
                r->dry = true;
                return 0;
            }
            return 100;
        }
    };
    Resuming feed;
    SRC_STATE *s = src_callback_new(Resuming::supply, id, 2, nullptr, &feed);
    ASSERT_NE(s, nullptr);
    float out[2 * 256];
    for (int read = 0; read < 100 && src_callback_read(s, 0.5, 256, out) > 0; ++read) {
    }
    feed.dry = false;  // the source has more again
    // A watchdog ends the whole program if the read does not return: a hang
    // then fails the suite instead of stalling it.
    std::atomic<bool> returned{false};
    std::thread watchdog([&returned] {
        for (int i = 0; i < 600 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!returned) {
            std::fprintf(stderr, "src_callback_read did not return within 30 s\n");
            std::abort();
        }
    });
    const long got = src_callback_read(s, 0.5, 64, out);
    returned = true;
    watchdog.join();
    EXPECT_GE(got, 0);
    EXPECT_LE(got, 64);
    src_delete(s);
}

INSTANTIATE_TEST_SUITE_P(EveryConverter, HostileSupply, testing::Range(0, 5),
                         [](const testing::TestParamInfo<int> &i) { return kConverterNames[i.param]; });

}  // namespace
