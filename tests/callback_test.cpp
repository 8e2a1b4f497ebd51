// Pull mode: creation, the checks of src_callback_read, input kept pending
// from call to call and on failure, the ends of a stream, and agreement with
// push mode for every supply and read size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"

namespace {

using Frames = std::vector<float>;

// Hands out a stream in chunks, as pointers into it, then returns 0. It also
// checks what the library promises around each call.
struct Feeder {
    const Frames *stream = nullptr;
    int channels = 1;
    long chunk = 1;
    long handed = 0;     // frames handed out so far
    int calls = 0;
    SRC_STATE *state = nullptr;  // when set: its mode during the call
    int bad_preset = 0;          // calls whose variable was not a fresh scratch address
    int mode_not_callback = 0;
    long count_after_end = 0;    // what to return once the stream is out

    long frames() const { return static_cast<long>(stream->size()) / channels; }
};

long feed_chunks(void *opaque, float **data) {
    auto *f = static_cast<Feeder *>(opaque);
    ++f->calls;
    const float *begin = f->stream->data(), *end = begin + f->stream->size();
    if (*data == nullptr || (*data >= begin && *data <= end))
        ++f->bad_preset;
    if (f->state != nullptr && f->state->mode != CALLBACK_MODE)
        ++f->mode_not_callback;
    const long n = std::min(f->chunk, f->frames() - f->handed);
    if (n <= 0)
        return f->count_after_end;
    *data = const_cast<float *>(begin + f->handed * f->channels);
    f->handed += n;
    return n;
}

SRC_STATE *pull_object(int converter, Feeder &feeder) {
    int error = -1;
    SRC_STATE *state = src_callback_new(feed_chunks, converter, feeder.channels, &error, &feeder);
    EXPECT_EQ(error, SRC_E_OK);
    feeder.state = state;
    return state;
}

Frames signal(int frames, int channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    Frames s(static_cast<std::size_t>(frames * channels));
    for (float &x : s)
        x = sample(rng);
    return s;
}

// The whole stream in push mode with ample room: one call, and a second one
// when the end test of the first left its last frame unconsumed.
Frames push_whole(int converter, int channels, const Frames &in, double ratio) {
    SRC_STATE *state = src_new(converter, channels, nullptr);
    const long frames = static_cast<long>(in.size()) / channels;
    Frames out(static_cast<std::size_t>((frames * ratio + 16) * channels));
    long used = 0, made = 0;
    for (int calls = 0; used < frames && calls < 4; ++calls) {
        SRC_DATA data{in.data() + used * channels, out.data() + made * channels, frames - used,
                      static_cast<long>(out.size()) / channels - made, 0, 0, 1, ratio};
        EXPECT_EQ(src_process(state, &data), SRC_E_OK);
        used += data.in_frames_used;
        made += data.out_frames_made;
    }
    EXPECT_EQ(used, frames);
    out.resize(static_cast<std::size_t>(made * channels));
    src_delete(state);
    return out;
}

// Reads until a call returns 0, with read sizes drawn from `read`.
Frames pull_all(SRC_STATE *state, double ratio, std::mt19937 &rng, long most) {
    std::uniform_int_distribution<long> read(1, most);
    const int channels = src_get_channels(state);
    Frames all;
    for (int calls = 0; calls < 100000; ++calls) {
        const long want = read(rng);
        Frames out(static_cast<std::size_t>(want * channels));
        const long got = src_callback_read(state, ratio, want, out.data());
        EXPECT_LE(got, want);
        EXPECT_EQ(state->mode, CALLBACK_MODE);
        if (got <= 0)
            break;
        all.insert(all.end(), out.begin(), out.begin() + got * channels);
    }
    return all;
}

// ---- creation -------------------------------------------------------------------

TEST(PullMode, CreationReportsThroughTheOptionalErrorOut) {
    int error = -1;
    EXPECT_EQ(src_callback_new(nullptr, SRC_CONV_ZOH, 1, &error, nullptr), nullptr);
    EXPECT_EQ(error, SRC_E_CALLBACK_ARG);
    EXPECT_EQ(src_callback_new(nullptr, SRC_CONV_ZOH, 1, nullptr, nullptr), nullptr);
    error = -1;
    EXPECT_EQ(src_callback_new(feed_chunks, 7, 1, &error, nullptr), nullptr);
    EXPECT_EQ(error, SRC_E_BAD_CONVERTER);
    EXPECT_EQ(src_callback_new(feed_chunks, SRC_CONV_LINEAR, 0, &error, nullptr), nullptr);
    EXPECT_EQ(error, SRC_E_CHANNELS);

    int opaque = 0;
    error = -1;
    SRC_STATE *state = src_callback_new(feed_chunks, SRC_CONV_LINEAR, 2, &error, &opaque);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(error, SRC_E_OK);
    EXPECT_EQ(state->mode, CALLBACK_MODE);
    EXPECT_EQ(state->feed, &feed_chunks);
    EXPECT_EQ(state->feed_data, &opaque);
    EXPECT_EQ(state->pending_frames, 0);
    EXPECT_EQ(state->pending_in, nullptr);
    EXPECT_EQ(state->cur_ratio, 0.0);
    SRC_DATA data{};
    data.ratio = 1.0;
    EXPECT_EQ(src_process(state, &data), SRC_E_MODE);
    EXPECT_EQ(src_error(state), SRC_E_OK);
    src_delete(state);
}

// ---- the checks before any pass ---------------------------------------------------

TEST(PullMode, RefusedReadsCallNothingAndRecordOnlyTheirOwnCodes) {
    const Frames stream = signal(20, 1, 1);
    Feeder feeder;
    feeder.stream = &stream;
    SRC_STATE *state = pull_object(SRC_CONV_ZOH, feeder);
    float out[8];

    EXPECT_EQ(src_callback_read(nullptr, 1.0, 8, out), 0);
    state->last_error = 77;
    EXPECT_EQ(src_callback_read(state, 1.0, 0, out), 0);
    EXPECT_EQ(src_callback_read(state, 1.0, -4, out), 0);
    EXPECT_EQ(src_error(state), 77) << "frames below 1 record nothing";
    for (double bad : {0.0, 300.0, std::numeric_limits<double>::quiet_NaN()}) {
        state->last_error = 0;
        EXPECT_EQ(src_callback_read(state, bad, 8, out), 0);
        EXPECT_EQ(src_error(state), SRC_E_RATIO_RANGE) << bad;
    }
    state->feed = nullptr;
    EXPECT_EQ(src_callback_read(state, 1.0, 8, out), 0);
    EXPECT_EQ(src_error(state), SRC_E_CALLBACK_MISSING);
    state->feed = feed_chunks;
    EXPECT_EQ(feeder.calls, 0);

    SRC_STATE *push = src_new(SRC_CONV_ZOH, 1, nullptr);
    EXPECT_EQ(src_callback_read(push, 1.0, 8, out), 0);
    EXPECT_EQ(src_error(push), SRC_E_MODE);
    src_delete(push);
    src_delete(state);
}

// ---- agreement with push mode -------------------------------------------------------

TEST(PullMode, SameFramesAsPushModeForEverySupplyAndReadSize) {
    std::mt19937 rng(4242);
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        for (int channels : {1, 2}) {
            for (double ratio : {0.5, 1.0, 2.0, std::sqrt(2.0), 0.3}) {
                const Frames stream = signal(200, channels, static_cast<unsigned>(converter * 100 + channels));
                const Frames whole = push_whole(converter, channels, stream, ratio);
                for (long chunk : {1L, 2L, 7L, 64L, 199L, 200L, 1000L}) {
                    for (long most : {1L, 5L, 100L, 1000L}) {
                        SCOPED_TRACE(::testing::Message() << "converter " << converter << " channels " << channels
                                                          << " ratio " << ratio << " chunk " << chunk
                                                          << " read " << most);
                        Feeder feeder;
                        feeder.stream = &stream;
                        feeder.channels = channels;
                        feeder.chunk = chunk;
                        SRC_STATE *state = pull_object(converter, feeder);
                        const Frames pulled = pull_all(state, ratio, rng, most);
                        EXPECT_EQ(feeder.handed, 200);
                        EXPECT_EQ(feeder.bad_preset, 0);
                        EXPECT_EQ(feeder.mode_not_callback, 0);
                        EXPECT_EQ(src_error(state), SRC_E_OK);
                        // As in push mode, the hold's frame at a position of
                        // exactly the last input frame comes only in the call that
                        // consumes that frame; when the output was full just before
                        // it, the end of the input leaves it unwritten.
                        const std::size_t missing = whole.size() - std::min(whole.size(), pulled.size());
                        EXPECT_LE(pulled.size(), whole.size());
                        EXPECT_LE(missing, converter == SRC_CONV_ZOH ? static_cast<std::size_t>(channels) : 0u);
                        EXPECT_TRUE(std::equal(pulled.begin(),
                                               pulled.begin() + static_cast<long>(std::min(whole.size(), pulled.size())),
                                               whole.begin()));
                        src_delete(state);
                    }
                }
            }
        }
    }
}

TEST(PullMode, EnoughInputGivesExactlyTheFramesAsked) {
    const Frames stream = signal(1000, 2, 5);
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        Feeder feeder;
        feeder.stream = &stream;
        feeder.channels = 2;
        feeder.chunk = 3;
        SRC_STATE *state = pull_object(converter, feeder);
        Frames out(2 * 100);
        for (long want : {1L, 17L, 100L, 64L})
            EXPECT_EQ(src_callback_read(state, 1.7, want, out.data()), want);
        src_delete(state);
    }
}

// ---- input kept pending ---------------------------------------------------------------

TEST(PullMode, LeftoverInputIsUsedBeforeTheSupplyIsAskedAgain) {
    const Frames stream = signal(100, 1, 6);
    Feeder feeder;
    feeder.stream = &stream;
    feeder.chunk = 50;
    SRC_STATE *state = pull_object(SRC_CONV_LINEAR, feeder);
    Frames out(100);
    EXPECT_EQ(src_callback_read(state, 1.0, 10, out.data()), 10);
    EXPECT_EQ(feeder.calls, 1);
    // Positions 0 to 9 were written: ten frames lie wholly behind position 10.
    EXPECT_EQ(state->pending_frames, 40);
    EXPECT_EQ(state->pending_in, stream.data() + 10);
    EXPECT_EQ(src_callback_read(state, 1.0, 30, out.data()), 30);
    EXPECT_EQ(feeder.calls, 1) << "the pending frames were enough";
    EXPECT_EQ(out[0], stream[9]);

    // A clone keeps the mode, the supply function and the pending input.
    SRC_STATE *copy = src_clone(state, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mode, CALLBACK_MODE);
    EXPECT_EQ(copy->feed, state->feed);
    EXPECT_EQ(copy->feed_data, state->feed_data);
    EXPECT_EQ(copy->pending_frames, state->pending_frames);
    EXPECT_EQ(copy->pending_in, state->pending_in);
    src_delete(copy);

    // After a reset the leftover is dropped and the supply is asked at once.
    ASSERT_EQ(src_reset(state), SRC_E_OK);
    EXPECT_EQ(state->mode, CALLBACK_MODE);
    EXPECT_EQ(state->pending_frames, 0);
    EXPECT_EQ(src_callback_read(state, 1.0, 5, out.data()), 5);
    EXPECT_EQ(feeder.calls, 2);
    EXPECT_EQ(out[0], stream[50]) << "a new stream starts from the frame supplied now";
    src_delete(state);
}

TEST(PullMode, SupplyThatEndsAtOnceGivesWhatTheConverterStillHas) {
    const Frames empty;
    Feeder feeder;
    feeder.stream = &empty;
    SRC_STATE *state = pull_object(SRC_CONV_ZOH, feeder);
    float out[4];
    EXPECT_EQ(src_callback_read(state, 2.0, 4, out), 0);
    EXPECT_EQ(feeder.calls, 1);
    EXPECT_EQ(src_error(state), SRC_E_OK);
    EXPECT_EQ(src_callback_read(state, 2.0, 4, out), 0);
    EXPECT_EQ(feeder.calls, 2) << "every call asks again";
    EXPECT_EQ(feeder.bad_preset, 0);
    src_delete(state);
}

// A negative count ends the input like 0: the call ends, nothing is recorded,
// and the next call asks again. The feeder gives up after many calls so that
// a loop that never ends shows as a failure instead of a hang.
struct NegativeFeeder {
    const Frames *stream;
    int calls = 0;
};

long feed_then_negative(void *opaque, float **data) {
    auto *f = static_cast<NegativeFeeder *>(opaque);
    ++f->calls;
    if (f->calls == 1) {
        *data = const_cast<float *>(f->stream->data());
        return static_cast<long>(f->stream->size());
    }
    return f->calls < 1000 ? -3 : 0;
}

TEST(PullMode, NegativeCountEndsTheInputLikeZero) {
    const Frames stream = signal(40, 1, 7);
    for (int converter : {SRC_CONV_ZOH, SRC_CONV_LINEAR}) {
        NegativeFeeder negative{&stream};
        SRC_STATE *state = src_callback_new(feed_then_negative, converter, 1, nullptr, &negative);
        Frames out(200);
        const long got = src_callback_read(state, 1.5, 200, out.data());
        EXPECT_EQ(negative.calls, 2);
        EXPECT_EQ(src_error(state), SRC_E_OK);
        out.resize(static_cast<std::size_t>(got));
        EXPECT_EQ(out, push_whole(converter, 1, stream, 1.5));
        EXPECT_EQ(src_callback_read(state, 1.5, 200, out.data()), 0);
        EXPECT_EQ(negative.calls, 3);
        src_delete(state);
    }
}

// ---- failures keep the supplied input pending ------------------------------------------

TEST(PullMode, NullOutputFailsAndKeepsTheSuppliedInput) {
    const Frames stream = signal(30, 2, 8);
    Feeder feeder;
    feeder.stream = &stream;
    feeder.channels = 2;
    feeder.chunk = 1000;
    SRC_STATE *state = pull_object(SRC_CONV_LINEAR, feeder);
    EXPECT_EQ(src_callback_read(state, 2.0, 10, nullptr), 0);
    EXPECT_EQ(src_error(state), SRC_E_NULL_DATA_PTR);
    EXPECT_EQ(feeder.calls, 1);
    EXPECT_EQ(state->pending_frames, 30);
    EXPECT_EQ(state->pending_in, stream.data());
    EXPECT_EQ(state->mode, CALLBACK_MODE);

    Frames out(2 * 100);
    const long got = src_callback_read(state, 2.0, 100, out.data());
    out.resize(static_cast<std::size_t>(got * 2));
    EXPECT_EQ(out, push_whole(SRC_CONV_LINEAR, 2, stream, 2.0));
    EXPECT_EQ(feeder.calls, 2) << "the supplied input was converted, then the end came";
    src_delete(state);
}

long feed_null_pointer(void *, float **data) {
    *data = nullptr;
    return 5;
}

TEST(PullMode, SuppliedNullPointerFailsUntilReset) {
    SRC_STATE *state = src_callback_new(feed_null_pointer, SRC_CONV_ZOH, 1, nullptr, nullptr);
    float out[8];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(src_callback_read(state, 1.0, 8, out), 0);
        EXPECT_EQ(src_error(state), SRC_E_NULL_DATA_PTR);
        EXPECT_EQ(state->pending_frames, 5);
        EXPECT_EQ(state->mode, CALLBACK_MODE);
    }
    ASSERT_EQ(src_reset(state), SRC_E_OK);
    EXPECT_EQ(src_error(state), SRC_E_OK);
    EXPECT_EQ(state->pending_frames, 0);
    src_delete(state);
}

// The second chunk lies inside the caller's output buffer: that pass fails
// with an overlap, after the first pass already wrote frames.
struct OverlapFeeder {
    const Frames *stream;
    float *output;
    int calls = 0;
};

long feed_into_output(void *opaque, float **data) {
    auto *f = static_cast<OverlapFeeder *>(opaque);
    ++f->calls;
    if (f->calls == 1) {
        *data = const_cast<float *>(f->stream->data());
        return static_cast<long>(f->stream->size());
    }
    *data = f->output + 20;
    return 3;
}

TEST(PullMode, FailingLaterPassReportsTheFramesAlreadyMadeAndKeepsItsInput) {
    const Frames stream = signal(10, 1, 9);
    Frames out(100, -5.0f);
    OverlapFeeder feeder{&stream, out.data()};
    SRC_STATE *state = src_callback_new(feed_into_output, SRC_CONV_ZOH, 1, nullptr, &feeder);
    EXPECT_EQ(src_callback_read(state, 1.0, 100, out.data()), 11);
    EXPECT_EQ(src_error(state), SRC_E_OK);  // the next read meets the failure and records it
    EXPECT_EQ(feeder.calls, 2);
    EXPECT_EQ(state->pending_frames, 3);
    EXPECT_EQ(state->pending_in, out.data() + 20);
    EXPECT_EQ(state->mode, CALLBACK_MODE);
    // The frames of the first pass stay in the buffer.
    const Frames whole = push_whole(SRC_CONV_ZOH, 1, stream, 1.0);
    ASSERT_EQ(whole.size(), 11u);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin()));
    EXPECT_EQ(out[11], -5.0f);
    // The pending input still overlaps the buffer: now the read fails.
    EXPECT_EQ(src_callback_read(state, 1.0, 100, out.data()), 0);
    EXPECT_EQ(src_error(state), SRC_E_OVERLAP);
    EXPECT_EQ(feeder.calls, 2);
    src_delete(state);
}

// ---- a pass without progress ---------------------------------------------------------

// A converter that neither consumes nor produces, as a drained stream can be:
// the read must end instead of repeating the pass. It fails after many calls
// so that an endless loop shows as a failure instead of a hang.
int stuck_calls = 0;
SRC_DATA stuck_seen{};  // the block of the latest pass

int stuck_process(SRC_STATE *, SRC_DATA *data) {
    stuck_seen = *data;
    return ++stuck_calls < 1000 ? SRC_E_OK : SRC_E_NO_PRIVATE;
}
void stuck_reset(SRC_STATE *) {}
SRC_STATE *stuck_clone(SRC_STATE *) { return nullptr; }
void stuck_release(SRC_STATE *state) { delete state; }
const SRC_OPS stuck_ops = {stuck_process, stuck_process, stuck_reset, stuck_clone, stuck_release};

TEST(PullMode, PassWithoutProgressEndsTheReadAndKeepsTheInput) {
    const Frames stream = signal(20, 1, 10);
    Feeder feeder;
    feeder.stream = &stream;
    feeder.chunk = 20;
    auto *state = new SRC_STATE{};
    state->ops = &stuck_ops;
    state->channels = 1;
    state->mode = CALLBACK_MODE;
    state->feed = feed_chunks;
    state->feed_data = &feeder;
    stuck_calls = 0;
    float out[8];
    EXPECT_EQ(src_callback_read(state, 1.0, 8, out), 0);
    EXPECT_EQ(stuck_calls, 1);
    EXPECT_EQ(feeder.calls, 1);
    EXPECT_EQ(src_error(state), SRC_E_OK);
    EXPECT_EQ(state->pending_frames, 20);
    EXPECT_EQ(state->pending_in, stream.data());
    // The next read goes on with the same input, without a supply call.
    EXPECT_EQ(src_callback_read(state, 1.0, 8, out), 0);
    EXPECT_EQ(stuck_calls, 2);
    EXPECT_EQ(feeder.calls, 1);
    src_delete(state);
}

long feed_negative(void *, float **) { return -1; }

// What a converter sees of a negative count: an empty block that ends the
// input, so that a converter holding input back drains it.
TEST(PullMode, ConverterSeesANegativeCountAsTheEndOfInput) {
    auto *state = new SRC_STATE{};
    state->ops = &stuck_ops;
    state->channels = 2;
    state->mode = CALLBACK_MODE;
    state->feed = feed_negative;
    stuck_calls = 0;
    float out[8];
    EXPECT_EQ(src_callback_read(state, 1.0, 4, out), 0);
    EXPECT_EQ(stuck_calls, 1);
    EXPECT_EQ(stuck_seen.in_frames, 0);
    EXPECT_EQ(stuck_seen.end_of_input, 1);
    EXPECT_EQ(src_error(state), SRC_E_OK);
    EXPECT_EQ(state->pending_frames, 0);
    src_delete(state);
}

}  // namespace
