// What every converter family allocates and frees when it is made, cloned and
// released, and in which order; what is left after an allocation fails; that
// conversion allocates nothing; what a clone copies; and the checks of a
// pull-mode read, in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <vector>

#include "frame/internal.h"
#include "memory_probe.h"
#include "quilvane.h"
#include "simple/held_frame.h"
#include "simple/hold.h"
#include "simple/linear.h"
#include "sinc/sinc_state.h"

namespace {

using memory_probe::Log;

struct Kind {
    int id;
    int channels;
};

const Kind kKinds[] = {{SRC_CONV_SINC_BEST, 1},    {SRC_CONV_SINC_MEDIUM, 2}, {SRC_CONV_SINC_FASTEST, 3},
                       {SRC_CONV_SINC_FASTEST, 6}, {SRC_CONV_ZOH, 1},         {SRC_CONV_ZOH, 5},
                       {SRC_CONV_LINEAR, 2},       {SRC_CONV_LINEAR, 7}};

// The blocks an object owns, oldest first: object, record, buffer, and for
// the sinc converters the cache of weight rows of their kernels, followed
// by the blocks that cache took when its kernel first needed them (none at
// creation).
std::vector<void *> owned_blocks(SRC_STATE *state, int id) {
    if (id == SRC_CONV_ZOH)
        return {state, state->priv, static_cast<HOLD_STATE *>(state->priv)->last_frame};
    if (id == SRC_CONV_LINEAR)
        return {state, state->priv, static_cast<LINEAR_STATE *>(state->priv)->last_frame};
    const auto *priv = static_cast<SINC_STATE *>(state->priv);
    std::vector<void *> blocks{state, state->priv, priv->staging.buffer, priv->weights};
    for (int b = 0; b < priv->weights->block_count; ++b)
        blocks.push_back(priv->weights->blocks[b]);
    return blocks;
}

// The blocks of a new object.
int block_count(int id) { return id == SRC_CONV_ZOH || id == SRC_CONV_LINEAR ? 3 : 4; }

// The hold and linear converters keep one float per channel, so 5 channels take 5 floats. The sinc
// buffer holds buf_len samples and one extra frame, and its size can be asked for only once the
// object exists.
std::size_t buffer_bytes(SRC_STATE *state, int id) {
    if (id == SRC_CONV_ZOH || id == SRC_CONV_LINEAR)
        return static_cast<std::size_t>(state->channels) * sizeof(float);
    const auto *priv = static_cast<SINC_STATE *>(state->priv);
    return static_cast<std::size_t>(priv->staging.buf_len + state->channels) * sizeof(float);
}

std::vector<void *> blocks_of(const std::vector<memory_probe::Allocation> &allocations) {
    std::vector<void *> blocks;
    for (const auto &a : allocations)
        blocks.push_back(a.block);
    return blocks;
}

// Takes its argument by value, so the log it came from keeps its order. The result is the
// newest-first order expected of the frees.
std::vector<void *> reversed(std::vector<void *> blocks) {
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

// A sine of amplitude 0.5 over the interleaved sample index; equal arguments give equal samples,
// so separate calls can feed two objects the same stream.
std::vector<float> ramp_input(int frames, int channels) {
    std::vector<float> in(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(0.05 * static_cast<double>(i)) * 0.5f;
    return in;
}

// One block in push mode; the output frames made.
std::vector<float> convert(SRC_STATE *state, const std::vector<float> &in, int channels, double ratio) {
    // Room for three times the input frames: 300 frames at ratio 1.25 have 900 to go into, so the
    // output space does not limit the ratios used here. The filler lies far outside the input
    // range and would stand out if a frame were counted but not written.
    std::vector<float> out(in.size() * 3, -7.0f);
    SRC_DATA data{};
    data.data_in = in.data();
    data.in_frames = static_cast<long>(in.size()) / channels;
    data.data_out = out.data();
    data.out_frames = static_cast<long>(out.size()) / channels;
    data.ratio = ratio;
    EXPECT_EQ(src_process(state, &data), SRC_E_OK);
    // Cuts off the filler, so that comparing two results compares the number of frames as well as
    // their samples.
    out.resize(static_cast<std::size_t>(data.out_frames_made * channels));
    return out;
}

TEST(Heap, ConstructorsAllocateZeroFilledObjectRecordAndBufferAndReleaseNewestFirst) {
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(testing::Message() << "id " << k.id << ", channels " << k.channels);
        // Logging covers the creation alone. It is stopped before the first assertion, so a failed
        // one cannot leave the probe armed for later tests.
        memory_probe::arm();
        int error = -1;
        SRC_STATE *state = src_new(k.id, k.channels, &error);
        const Log made = memory_probe::disarm();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(error, SRC_E_OK);
        ASSERT_EQ(made.allocations.size(), static_cast<std::size_t>(block_count(k.id)));
        EXPECT_TRUE(made.frees.empty());
        // Compares addresses, which ties each logged block to the field that owns it and fixes the
        // order of the allocations at the same time.
        EXPECT_EQ(blocks_of(made.allocations), owned_blocks(state, k.id));
        for (const auto &a : made.allocations)
            EXPECT_TRUE(a.zeroed);
        EXPECT_EQ(made.allocations[0].bytes, sizeof(SRC_STATE));
        EXPECT_EQ(made.allocations[2].bytes, buffer_bytes(state, k.id));

        // Arming again starts an empty log, so the frees below belong to the deletion alone, and
        // the zero attempts show that releasing allocates nothing.
        memory_probe::arm();
        EXPECT_EQ(src_delete(state), nullptr);
        const Log released = memory_probe::disarm();
        EXPECT_EQ(released.attempts, 0);
        EXPECT_EQ(released.frees, reversed(blocks_of(made.allocations)));
    }
}

// The hold and the linear converter take any channel count up to their
// limit, and the held frame of a wide one is large: creation must leave the
// zero-filled frame as the allocator gave it (the reset condition already),
// instead of writing every page of it again. Read-only zero blocks make a
// write fault; the death test reports it.
TEST(Heap, CreationLeavesAWideZeroFilledFrameUntouched) {
    // At the cap of 2^24 channels a frame of floats takes 64 MiB, far above the 1 MiB threshold
    // set below. Small blocks stay under the threshold and so remain writable.
    const long wide = std::min<long>(held_frame::kMostChannels, 1L << 24);
    for (int id : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        // The statement runs in a child process, so neither the read-only switch nor a fault
        // reaches the tests that follow. The exit code is 0 only if both objects were made and the
        // copy reports the full width; a fault ends the child by a signal and fails the match.
        EXPECT_EXIT(
            {
                memory_probe::read_only_zero_blocks(1 << 20);
                int error = -1;
                SRC_STATE *state = src_new(id, static_cast<int>(wide), &error);
                SRC_STATE *copy = state ? src_clone(state, &error) : nullptr;
                const bool made = state != nullptr && copy != nullptr && src_get_channels(copy) == wide;
                src_delete(copy);
                src_delete(state);
                std::exit(made ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << "converter " << id << ", " << wide << " channels";
    }
}

// Walks through each allocation of a creation. With fail_at 2 there must be three attempts and two
// logged blocks, which are then freed in reverse order.
TEST(Heap, FailedAllocationInAConstructorFreesWhatItHadNewestFirst) {
    for (const Kind &k : kKinds) {
        for (int fail_at = 0; fail_at < block_count(k.id); ++fail_at) {
            SCOPED_TRACE(testing::Message() << "id " << k.id << ", channels " << k.channels
                                            << ", failing allocation " << fail_at);
            memory_probe::arm(fail_at);
            int error = -1;
            SRC_STATE *state = src_new(k.id, k.channels, &error);
            const Log log = memory_probe::disarm();
            EXPECT_EQ(state, nullptr);
            EXPECT_EQ(error, SRC_E_NOMEM);
            // Nothing past the failure is tried, and everything before it is freed.
            EXPECT_EQ(log.attempts, fail_at + 1);
            EXPECT_EQ(log.frees, reversed(blocks_of(log.allocations)));
            // Passes null when the test goes as expected; otherwise it releases the object that
            // was made against expectation.
            src_delete(state);
        }
    }
}

// The probe stays armed across both the public entry and the direct constructor call, so one
// attempt in either breaks the check at the end.
TEST(Heap, RefusedCreationAllocatesNothing) {
    const struct {
        int id;
        int channels;
        int code;
    } cases[] = {{SRC_CONV_SINC_BEST, 129, SRC_E_CHANNELS}, {SRC_CONV_SINC_FASTEST, 0, SRC_E_CHANNELS},
                 {SRC_CONV_ZOH, 0, SRC_E_CHANNELS},         {SRC_CONV_LINEAR, -3, SRC_E_CHANNELS},
                 {5, 1, SRC_E_BAD_CONVERTER},               {-1, 2, SRC_E_BAD_CONVERTER}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", channels " << c.channels);
        memory_probe::arm();
        int error = -1;
        EXPECT_EQ(src_new(c.id, c.channels, &error), nullptr);
        EXPECT_EQ(error, c.code);
        // The constructors refuse the same counts themselves, before allocating.
        int direct = -1;
        // Picks the constructor that belongs to the id. An id outside all families has none to
        // call, so the expected code is copied in and the comparison below holds without testing
        // anything more.
        if (c.id == SRC_CONV_ZOH)
            EXPECT_EQ(hold_new(c.channels, &direct), nullptr);
        else if (c.id == SRC_CONV_LINEAR)
            EXPECT_EQ(linear_new(c.channels, &direct), nullptr);
        else if (c.id >= 0 && c.id <= SRC_CONV_SINC_FASTEST)
            EXPECT_EQ(sinc_new(c.id, c.channels, &direct), nullptr);
        else
            direct = c.code;
        EXPECT_EQ(direct, c.code);
        const Log log = memory_probe::disarm();
        EXPECT_EQ(log.attempts, 0);
    }
}

// Serves as the supply function where creation must fail, so a call to it is itself a test
// failure.
long never_called(void *, float **) {
    ADD_FAILURE() << "the supply function of an object that was never made was called";
    return 0;
}

TEST(Heap, CreatingEntriesReportAFailedAllocation) {
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(testing::Message() << "id " << k.id << ", channels " << k.channels);
        // Index 1 is the second allocation, the record: the object block already exists and must
        // be the one block freed.
        memory_probe::arm(1);
        int error = -1;
        SRC_STATE *state = src_callback_new(never_called, k.id, k.channels, &error, nullptr);
        Log log = memory_probe::disarm();
        EXPECT_EQ(state, nullptr);
        EXPECT_EQ(error, SRC_E_NOMEM);
        EXPECT_EQ(log.frees, reversed(blocks_of(log.allocations)));

        // src_simple gives the creation code and leaves the block alone.
        const std::vector<float> in = ramp_input(8, k.channels);
        std::vector<float> out(in.size() * 2, 3.0f);
        SRC_DATA data{};
        data.data_in = in.data();
        data.in_frames = 8;
        data.data_out = out.data();
        data.out_frames = 16;
        // 11 and 12 are markers, like the 3.0 that fills the output; the failed call must change
        // none of them.
        data.in_frames_used = 11;
        data.out_frames_made = 12;
        data.ratio = 2.0;
        // Index 2 is the buffer, so this time both the object and the record have to be given
        // back.
        memory_probe::arm(2);
        EXPECT_EQ(src_simple(&data, k.id, k.channels), SRC_E_NOMEM);
        log = memory_probe::disarm();
        EXPECT_EQ(log.frees, reversed(blocks_of(log.allocations)));
        EXPECT_EQ(data.end_of_input, 0);
        EXPECT_EQ(data.in_frames_used, 11);
        EXPECT_EQ(data.out_frames_made, 12);
        EXPECT_EQ(out, std::vector<float>(in.size() * 2, 3.0f));
    }
}

TEST(Heap, SimpleReleasesEverythingItAllocated) {
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(testing::Message() << "id " << k.id << ", channels " << k.channels);
        const std::vector<float> in = ramp_input(8, k.channels);
        std::vector<float> out(in.size() * 2);
        SRC_DATA data{};
        data.data_in = in.data();
        data.in_frames = 8;
        data.data_out = out.data();
        data.out_frames = 16;
        data.ratio = 1.5;
        memory_probe::arm();
        EXPECT_EQ(src_simple(&data, k.id, k.channels), SRC_E_OK);
        const Log log = memory_probe::disarm();
        // The object's blocks, and those its cache took while converting.
        EXPECT_GE(log.allocations.size(), static_cast<std::size_t>(block_count(k.id)));
        if (k.id == SRC_CONV_ZOH || k.id == SRC_CONV_LINEAR)
            EXPECT_EQ(log.allocations.size(), static_cast<std::size_t>(block_count(k.id)));
        EXPECT_EQ(log.frees, reversed(blocks_of(log.allocations)));
    }
}

TEST(Heap, FailedCloneFreesItsPartialCopyAndLeavesTheSourceStreaming) {
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(testing::Message() << "id " << k.id << ", channels " << k.channels);
        SRC_STATE *source = src_new(k.id, k.channels, nullptr);
        SRC_STATE *reference = src_new(k.id, k.channels, nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(reference, nullptr);
        const std::vector<float> first = ramp_input(300, k.channels);
        EXPECT_EQ(convert(source, first, k.channels, 1.25), convert(reference, first, k.channels, 1.25));

        // Every allocation of a clone (the object's blocks, then a copy of
        // each cache block that holds rows) fails in turn.
        memory_probe::arm();
        src_delete(src_clone(source, nullptr));
        const int clone_blocks = memory_probe::disarm().attempts;
        EXPECT_GE(clone_blocks, block_count(k.id));
        for (int fail_at = 0; fail_at < clone_blocks; ++fail_at) {
            SCOPED_TRACE(testing::Message() << "failing allocation " << fail_at);
            memory_probe::arm(fail_at);
            int error = -1;
            SRC_STATE *copy = src_clone(source, &error);
            const Log log = memory_probe::disarm();
            EXPECT_EQ(copy, nullptr);
            EXPECT_EQ(error, SRC_E_NOMEM);
            EXPECT_EQ(log.attempts, fail_at + 1);
            std::vector<void *> freed = log.frees;
            std::vector<void *> allocated = blocks_of(log.allocations);
            std::sort(freed.begin(), freed.end());
            std::sort(allocated.begin(), allocated.end());
            EXPECT_EQ(freed, allocated);
            src_delete(copy);
        }

        // A clone copies the buffer the source owns, in full.
        memory_probe::arm();
        SRC_STATE *copy = src_clone(source, nullptr);
        const Log log = memory_probe::disarm();
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(log.allocations.size(), static_cast<std::size_t>(clone_blocks));
        EXPECT_EQ(blocks_of(log.allocations), owned_blocks(copy, k.id));
        EXPECT_EQ(log.allocations[2].bytes, buffer_bytes(source, k.id));
        EXPECT_NE(owned_blocks(copy, k.id)[2], owned_blocks(source, k.id)[2]);

        const std::vector<float> second = ramp_input(200, k.channels);
        const std::vector<float> expected = convert(reference, second, k.channels, 0.75);
        EXPECT_EQ(convert(source, second, k.channels, 0.75), expected);
        EXPECT_EQ(convert(copy, second, k.channels, 0.75), expected);
        src_delete(copy);
        src_delete(reference);
        src_delete(source);
    }
}

// The object is given a pointer to this, so it must outlive every read. The offset counts frames,
// while the samples are interleaved.
struct Supply {
    std::vector<float> samples;
    long frames_per_call;
    long channels;
    long offset = 0;
};

// Hands out the samples in place and moves on by whole frames. 500 frames in steps of 37 give 13
// full calls, then one of 19 frames, then 0, which ends the stream.
long supply(void *opaque, float **data) {
    auto *s = static_cast<Supply *>(opaque);
    const long left = static_cast<long>(s->samples.size()) / s->channels - s->offset;
    const long n = std::min(left, s->frames_per_call);
    *data = s->samples.data() + s->offset * s->channels;
    s->offset += n;
    return n;
}

// Conversion allocates nothing, but for the blocks a sinc converter's
// cache takes when its kernel first needs them (rows, quad rows, the
// workspace: each once, kept until the converter is released). So the
// second time round, and after a reset, the same conversions allocate
// nothing at all.
TEST(Heap, ConversionAllocatesNothing) {
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(testing::Message() << "id " << k.id << ", channels " << k.channels);
        SRC_STATE *push = src_new(k.id, k.channels, nullptr);
        Supply s{ramp_input(500, k.channels), 37, k.channels};
        SRC_STATE *pull = src_callback_new(supply, k.id, k.channels, nullptr, &s);
        ASSERT_NE(push, nullptr);
        ASSERT_NE(pull, nullptr);
        std::vector<float> out(static_cast<std::size_t>(400 * k.channels));
        const bool sinc = k.id <= SRC_CONV_SINC_FASTEST;

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            s.offset = 0;
            memory_probe::arm();
            convert(push, ramp_input(100, k.channels), k.channels, 2.0);
            convert(push, ramp_input(100, k.channels), k.channels, 0.5);
            long made = 0;
            for (int i = 0; i < 3; ++i)
                made += src_callback_read(pull, 0.8, 100, out.data());
            src_reset(push);
            src_reset(pull);
            const Log log = memory_probe::disarm();
            EXPECT_GT(made, 0);
            EXPECT_TRUE(log.frees.empty());
            if (round == 1 || !sinc) {
                EXPECT_EQ(log.attempts, 0);
                continue;
            }
            // The first round's blocks are the caches' own: at most the rows,
            // the quad rows and the workspace.
            std::vector<void *> cache_blocks;
            for (SRC_STATE *state : {push, pull}) {
                const std::vector<void *> owned = owned_blocks(state, k.id);
                EXPECT_LE(owned.size(), static_cast<std::size_t>(block_count(k.id) + 3));
                cache_blocks.insert(cache_blocks.end(), owned.begin() + block_count(k.id), owned.end());
            }
            std::vector<void *> allocated = blocks_of(log.allocations);
            std::sort(allocated.begin(), allocated.end());
            std::sort(cache_blocks.begin(), cache_blocks.end());
            EXPECT_EQ(allocated, cache_blocks);
        }
        src_delete(pull);
        src_delete(push);
    }
}

// The cache's blocks taken while converting are not cleared: a kernel must
// write what it reads of them. With every such block full of NaNs when it
// is handed out, each fast path still gives the plain kernel's bits, for
// ratios that fill rows, quad rows, the period lanes' window and the
// scratch (constant ratios, drifts on both sides of 1, a wide filter, a
// ramp), in mono, stereo and 8 channels.
TEST(Heap, CacheBlocksAreWrittenBeforeTheyAreRead) {
    const double ratios[] = {48000.0 / 44100.0, 44100.0 / 48000.0, 1.000012, 0.999988, 44100.0 / 96000.0,
                             8000.0 / 48000.0};
    memory_probe::poison_plain_blocks(true);
    for (int id = SRC_CONV_SINC_BEST; id <= SRC_CONV_SINC_FASTEST; ++id)
        for (int channels : {1, 2, 8}) {
            const std::vector<float> in = ramp_input(6000, channels);
            for (double ratio : ratios) {
                SRC_STATE *plain = src_new(id, channels, nullptr);
                ASSERT_NE(plain, nullptr);
                ASSERT_TRUE(sinc_select_kernel(plain, SINC_KERNEL_PLAIN));
                const std::vector<float> expected = convert(plain, in, channels, ratio);
                const std::vector<float> ramped = convert(plain, in, channels, ratio * 1.1);
                src_delete(plain);
                for (int path = SINC_KERNEL_PORTABLE; path < SINC_KERNEL_PATHS; ++path) {
                    SRC_STATE *fast = src_new(id, channels, nullptr);
                    ASSERT_NE(fast, nullptr);
                    if (!sinc_select_kernel(fast, path)) {
                        src_delete(fast);
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << "id " << id << ", channels " << channels << ", ratio "
                                                    << ratio << ", path " << path);
                    EXPECT_EQ(convert(fast, in, channels, ratio), expected);
                    EXPECT_EQ(convert(fast, in, channels, ratio * 1.1), ramped);
                    src_delete(fast);
                }
            }
        }
    memory_probe::poison_plain_blocks(false);
}

// A block the cache cannot have costs only speed: the kernel computes the
// weights it would have kept, to the same bits, and the call succeeds.
TEST(Heap, ACacheBlockThatCannotBeHadChangesNoOutput) {
    const struct {
        int id;
        int channels;
        double ratio;
    } cases[] = {{SRC_CONV_SINC_BEST, 1, 48000.0 / 44100.0}, {SRC_CONV_SINC_BEST, 2, 48000.0 / 44100.0},
                 {SRC_CONV_SINC_MEDIUM, 1, 1.000012},          {SRC_CONV_SINC_MEDIUM, 2, 0.999988},
                 {SRC_CONV_SINC_FASTEST, 2, 44100.0 / 96000.0}, {SRC_CONV_SINC_FASTEST, 8, 48000.0 / 44100.0}};
    for (const auto &c : cases)
        for (int fail_at = 0; fail_at < 3; ++fail_at) {
            SCOPED_TRACE(testing::Message() << "id " << c.id << ", channels " << c.channels << ", ratio " << c.ratio
                                            << ", failing allocation " << fail_at);
            const std::vector<float> in = ramp_input(3000, c.channels);
            SRC_STATE *reference = src_new(c.id, c.channels, nullptr);
            SRC_STATE *starved = src_new(c.id, c.channels, nullptr);
            ASSERT_NE(reference, nullptr);
            ASSERT_NE(starved, nullptr);
            const std::vector<float> expected = convert(reference, in, c.channels, c.ratio);
            memory_probe::arm(fail_at);
            const std::vector<float> got = convert(starved, in, c.channels, c.ratio);
            const Log log = memory_probe::disarm();
            EXPECT_EQ(got, expected);
            EXPECT_EQ(src_error(starved), SRC_E_OK);
            // The failed block is not among the converter's.
            EXPECT_EQ(log.allocations.size() + static_cast<std::size_t>(block_count(c.id)),
                      owned_blocks(starved, c.id).size());
            src_delete(starved);
            src_delete(reference);
        }
}

}  // namespace

// ---- pull mode: the order of the checks, and the ratio across a read --------------

int counted_calls = 0;

// Counts its calls so that a test can tell whether a refused read asked for input first.
long counted_supply(void *, float **) {
    ++counted_calls;
    return 0;
}

// Most rows break several rules at once, so the recorded code tells which check came first. Each
// row starts from a fresh object whose fields are then set by hand.
TEST(PullChecks, FirstFailingCheckDecidesAndPendingInputStays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Put into last_error before the read. The rows that expect it back say that a frame count of
    // 0 or below returns without recording anything, even though the later checks would fail as
    // well.
    const int kUntouched = 77;
    const struct {
        const char *what;
        int mode;
        bool feed;
        long frames;
        double ratio;
        int recorded;
    } cases[] = {
        {"frames 0 before mode", PROCESS_MODE, false, 0, nan, kUntouched},
        {"frames -1 before feed", CALLBACK_MODE, false, -1, 300.0, kUntouched},
        {"mode before feed and ratio", PROCESS_MODE, false, 4, nan, SRC_E_MODE},
        {"feed before ratio", CALLBACK_MODE, false, 4, 0.0, SRC_E_CALLBACK_MISSING},
        {"ratio", CALLBACK_MODE, true, 4, std::nextafter(SRC_RATIO_MIN, 0.0), SRC_E_RATIO_RANGE},
    };
    // Three pending frames of two channels, matching the count set below; a refused read must keep
    // both the count and the pointer.
    const float held[6] = {1, 2, 3, 4, 5, 6};
    float out[16] = {};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SRC_STATE *state = src_callback_new(counted_supply, SRC_CONV_LINEAR, 2, nullptr, nullptr);
        ASSERT_NE(state, nullptr);
        state->mode = c.mode;
        if (!c.feed)
            state->feed = nullptr;
        state->pending_frames = 3;
        state->pending_in = held;
        state->last_error = kUntouched;
        counted_calls = 0;
        EXPECT_EQ(src_callback_read(state, c.ratio, c.frames, out), 0);
        EXPECT_EQ(src_error(state), c.recorded);
        EXPECT_EQ(state->pending_frames, 3);
        EXPECT_EQ(state->pending_in, held);
        EXPECT_EQ(state->mode, c.mode);
        // The supply function is still in place in the ratio row, so this shows that the ratio is
        // refused before any input is asked for.
        EXPECT_EQ(counted_calls, 0);
        src_delete(state);
    }
}

// Points to the stream rather than copying it, so the vector must stay alive and unchanged. The
// position counts samples, which equal frames because the streams are mono.
struct Chunks {
    const std::vector<float> *stream;
    long frames_per_call;
    long handed = 0;
};

// Gives out the next piece of the stream, shorter at its end and 0 after it. The cast is needed
// because the supply function hands over a pointer to non-const float.
long chunk_supply(void *opaque, float **data) {
    auto *c = static_cast<Chunks *>(opaque);
    const long n = std::min(c->frames_per_call, static_cast<long>(c->stream->size()) - c->handed);
    *data = const_cast<float *>(c->stream->data()) + c->handed;
    c->handed += n;
    return n;
}

// With the input of a read in hand at once, the read is one pass: its ratio
// ramps from the ratio in force across the frames asked for, exactly as one
// push block of that capacity would.
TEST(PullRatio, ChangeOfRatioRampsAcrossTheFramesOfTheRead) {
    for (int id : {SRC_CONV_ZOH, SRC_CONV_LINEAR, SRC_CONV_SINC_FASTEST}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        const std::vector<float> stream = ramp_input(4000, 1);
        // The first call supplies all 4000 frames, far more than the four reads need, so no read
        // has to stop for more input partway.
        Chunks chunks{&stream, 4000};
        SRC_STATE *pull = src_callback_new(chunk_supply, id, 1, nullptr, &chunks);
        SRC_STATE *push = src_new(id, 1, nullptr);
        ASSERT_NE(pull, nullptr);
        ASSERT_NE(push, nullptr);

        const struct {
            double ratio;
            long frames;
        } reads[] = {{1.0, 50}, {2.0, 40}, {2.0, 30}, {0.5, 25}};
        // Both start as zeros and are compared whole. The longest read has 50 frames, so the rest
        // of each vector stays equal and does not disturb the comparison.
        std::vector<float> pulled(200), pushed(200);
        long used = 0;
        for (const auto &r : reads) {
            ASSERT_EQ(src_callback_read(pull, r.ratio, r.frames, pulled.data()), r.frames);
            SRC_DATA data{};
            // The push side has to offer again what it did not consume, starting at the frames
            // used so far; the pull side keeps its surplus in the object.
            data.data_in = stream.data() + used;
            data.in_frames = 4000 - used;
            data.data_out = pushed.data();
            data.out_frames = r.frames;
            data.ratio = r.ratio;
            ASSERT_EQ(src_process(push, &data), SRC_E_OK);
            ASSERT_EQ(data.out_frames_made, r.frames);
            used += data.in_frames_used;
            EXPECT_EQ(pulled, pushed) << "read at " << r.ratio;
            // Checked for exact equality after each read, because the ratio reached here is where
            // the next ramp starts; a small difference would carry over into the following reads.
            EXPECT_EQ(pull->cur_ratio, push->cur_ratio);
            // From 1.0 to 2.0 over a read of 40 frames: the last frame is made
            // 39/40 of the way, and the next read ramps on from there.
            if (&r == &reads[1])
                EXPECT_EQ(pull->cur_ratio, 1.0 + (1.0 * 39.0) / 40.0);
        }
        src_delete(push);
        src_delete(pull);
    }
}

// ---- what a clone copies ---------------------------------------------------------------

template <class Record>
void expect_same_counts(const Record *a, const Record *b) {
    // Serves the hold and linear records, which keep their counts as direct members. Both must
    // have the same member names for this to compile.
    EXPECT_EQ(a->marker, b->marker);
    EXPECT_EQ(a->in_total, b->in_total);
    EXPECT_EQ(a->in_done, b->in_done);
    EXPECT_EQ(a->out_total, b->out_total);
    EXPECT_EQ(a->out_done, b->out_done);
}

// The sinc record keeps these counts in a nested member. For its pointers this overload is chosen
// over the template, since a plain function wins when both match equally well.
void expect_same_counts(const SINC_STATE *a, const SINC_STATE *b) {
    EXPECT_EQ(a->marker, b->marker);
    EXPECT_EQ(a->call.in_total, b->call.in_total);
    EXPECT_EQ(a->call.in_done, b->call.in_done);
    EXPECT_EQ(a->call.out_total, b->call.out_total);
    EXPECT_EQ(a->call.out_done, b->call.out_done);
}

template <class Record>
void expect_same_held_record(SRC_STATE *source, SRC_STATE *copy) {
    const auto *a = static_cast<const Record *>(source->priv);
    const auto *b = static_cast<const Record *>(copy->priv);
    expect_same_counts(a, b);
    EXPECT_EQ(a->primed, b->primed);
    // Compares the whole held frame by its bytes, 20 of them for 5 channels, and not the pointers,
    // which differ between source and copy.
    EXPECT_EQ(std::memcmp(a->last_frame, b->last_frame, static_cast<std::size_t>(source->channels) * sizeof(float)), 0);
}

// Every field of the object, the recorded code and the pull-mode fields
// included, and every field of the record come over; only the record and its
// buffer are new.
TEST(CloneCopies, EveryFieldOfObjectAndRecord) {
    int opaque = 0;
    const float pending[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(testing::Message() << "id " << k.id << ", channels " << k.channels);
        // The read below takes 60 frames at ratio 1.7 from a supply of 50 frames a call, so the
        // record holds counts and history from real conversion when it is cloned.
        Supply s{ramp_input(200, k.channels), 50, k.channels};
        SRC_STATE *source = src_callback_new(supply, k.id, k.channels, nullptr, &s);
        ASSERT_NE(source, nullptr);
        std::vector<float> out(static_cast<std::size_t>(60 * k.channels));
        ASSERT_EQ(src_callback_read(source, 1.7, 60, out.data()), 60);
        // From here on the fields get values that a fresh object would not have, so a field that
        // is reset instead of copied shows up.
        source->last_error = SRC_E_OVERLAP;
        // Set only after the read: the supply function expects a Supply behind this pointer, so no
        // read may follow. Only the address is compared.
        source->feed_data = &opaque;
        source->pending_frames = 1;
        source->pending_in = pending;

        SRC_STATE *copy = src_clone(source, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ops, source->ops);
        EXPECT_EQ(copy->cur_ratio, source->cur_ratio);
        EXPECT_EQ(copy->carry_pos, source->carry_pos);
        EXPECT_EQ(copy->last_error, SRC_E_OVERLAP);
        EXPECT_EQ(copy->channels, k.channels);
        EXPECT_EQ(copy->mode, CALLBACK_MODE);
        EXPECT_EQ(copy->feed, source->feed);
        EXPECT_EQ(copy->feed_data, &opaque);
        EXPECT_EQ(copy->pending_frames, 1);
        EXPECT_EQ(copy->pending_in, pending);
        // The copy must have its own record. Stopping here matters, as comparing a shared record
        // with itself would pass every check below.
        ASSERT_NE(copy->priv, source->priv);
        if (k.id == SRC_CONV_ZOH) {
            expect_same_held_record<HOLD_STATE>(source, copy);
        } else if (k.id == SRC_CONV_LINEAR) {
            expect_same_held_record<LINEAR_STATE>(source, copy);
        } else {
            const auto *a = static_cast<const SINC_STATE *>(source->priv);
            const auto *b = static_cast<const SINC_STATE *>(copy->priv);
            expect_same_counts(a, b);
            EXPECT_EQ(a->half_len, b->half_len);
            EXPECT_EQ(a->step, b->step);
            EXPECT_EQ(a->coeffs, b->coeffs);
            EXPECT_EQ(a->staging.buf_pos, b->staging.buf_pos);
            EXPECT_EQ(a->staging.buf_end, b->staging.buf_end);
            EXPECT_EQ(a->staging.buf_stop, b->staging.buf_stop);
            EXPECT_EQ(a->staging.buf_len, b->staging.buf_len);
            EXPECT_EQ(std::memcmp(a->left_acc, b->left_acc, sizeof a->left_acc), 0);
            EXPECT_EQ(std::memcmp(a->right_acc, b->right_acc, sizeof a->right_acc), 0);
            // Covers the full allocation, buf_len samples and the extra frame, so the parts
            // outside the current positions must be copied too.
            EXPECT_EQ(std::memcmp(a->staging.buffer, b->staging.buffer,
                                  static_cast<std::size_t>(a->staging.buf_len + k.channels) * sizeof(float)),
                      0);
        }
        src_delete(copy);
        src_delete(source);
    }
}
