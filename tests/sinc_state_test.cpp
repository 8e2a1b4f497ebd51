// The sinc converter's record and its staging buffer: creation, reset,
// clone, the operations tables, and the staging of input with compaction and
// the end-of-stream tail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"
#include "sinc/prepare_data.h"
#include "sinc/sinc_state.h"
#include "sinc/tables/coeff_table.h"

namespace {

SINC_STATE *priv_of(SRC_STATE *state) { return static_cast<SINC_STATE *>(state->priv); }

struct Converter {
    explicit Converter(int id, int channels) {
        state = src_new(id, channels, &error);
    }
    ~Converter() { src_delete(state); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    SINC_STATE *priv() const { return priv_of(state); }
    SRC_STATE *state = nullptr;
    int error = -1;
};

std::uint32_t bits_of(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The reset condition: empty indices, a silent staging area, an 0xAA guard.
void expect_empty(SRC_STATE *state) {
    const SINC_STATE *p = priv_of(state);
    EXPECT_EQ(p->staging.buf_pos, 0);
    EXPECT_EQ(p->staging.buf_end, 0);
    EXPECT_EQ(p->staging.buf_stop, -1);
    int nonzero = 0;
    for (int i = 0; i < p->staging.buf_len; ++i)
        nonzero += bits_of(p->staging.buffer[i]) != 0u;
    EXPECT_EQ(nonzero, 0);
    for (int c = 0; c < state->channels; ++c)
        EXPECT_EQ(bits_of(p->staging.buffer[p->staging.buf_len + c]), 0xAAAAAAAAu) << "guard " << c;
}

// ---- creation --------------------------------------------------------------

struct StagingLength {
    int id;
    int channels;
    int buf_len;
    int half_len;
    int step;
    const float *coeffs;
};

// Printed by its fields: the record has padding, which must not be read.
void PrintTo(const StagingLength &c, std::ostream *os) {
    *os << "id " << c.id << ", " << c.channels << " channels, buf_len " << c.buf_len;
}

class SincCreation : public ::testing::TestWithParam<StagingLength> {};

TEST_P(SincCreation, StagingLengthAndFilterOfEachQuality) {
    const StagingLength &c = GetParam();
    Converter conv(c.id, c.channels);
    ASSERT_NE(conv.state, nullptr);
    EXPECT_EQ(conv.error, SRC_E_OK);
    const SINC_STATE *p = conv.priv();
    EXPECT_EQ(p->marker, SINC_MARKER);
    EXPECT_EQ(p->staging.buf_len, c.buf_len);
    EXPECT_EQ(p->half_len, c.half_len);
    EXPECT_EQ(p->step, c.step);
    EXPECT_EQ(p->coeffs, c.coeffs) << "points into the shared table";
    EXPECT_EQ(conv.state->channels, c.channels);
    EXPECT_EQ(conv.state->mode, PROCESS_MODE);
    EXPECT_EQ(conv.state->cur_ratio, 0.0);
    EXPECT_EQ(conv.state->carry_pos, 0.0);
    EXPECT_EQ(conv.state->last_error, 0);
    for (int i = 0; i < SINC_MAX_CHANNELS; ++i) {
        EXPECT_EQ(p->left_acc[i], 0.0);
        EXPECT_EQ(p->right_acc[i], 0.0);
    }
    expect_empty(conv.state);
}

INSTANTIATE_TEST_SUITE_P(
    Qualities, SincCreation,
    ::testing::Values(StagingLength{0, 1, 109750, 340237, 2381, best_table.coeffs},
                      StagingLength{0, 2, 219499, 340237, 2381, best_table.coeffs},
                      StagingLength{1, 1, 35101, 22436, 491, medium_table.coeffs},
                      StagingLength{1, 2, 70201, 22436, 491, medium_table.coeffs},
                      StagingLength{2, 1, 14788, 2462, 128, fastest_table.coeffs},
                      StagingLength{2, 2, 29575, 2462, 128, fastest_table.coeffs},
                      StagingLength{0, 128, 14047873, 340237, 2381, best_table.coeffs}),
    [](const auto &param_info) {
        return std::string("id") + std::to_string(param_info.param.id) + "_" +
               std::to_string(param_info.param.channels) + "ch";
    });

TEST(SincCreation, ChannelCountsOutsideOneTo128AreRefused) {
    for (int id = 0; id <= 2; ++id) {
        int error = -1;
        EXPECT_EQ(sinc_new(id, 129, &error), nullptr);
        EXPECT_EQ(error, SRC_E_CHANNELS);
        error = -1;
        EXPECT_EQ(sinc_new(id, 0, &error), nullptr);
        EXPECT_EQ(error, SRC_E_CHANNELS);
        error = -1;
        EXPECT_EQ(src_new(id, 129, &error), nullptr);
        EXPECT_EQ(error, SRC_E_CHANNELS);
    }
}

TEST(SincCreation, OperationsTableByChannelCount) {
    for (int channels = 1; channels <= 128; ++channels) {
        Converter conv(SRC_CONV_SINC_FASTEST, channels);
        ASSERT_NE(conv.state, nullptr) << channels;
        const SRC_OPS *expected = channels == 1   ? &sinc_ops_1ch
                                  : channels == 2 ? &sinc_ops_2ch
                                  : channels == 4 ? &sinc_ops_4ch
                                  : channels == 6 ? &sinc_ops_6ch
                                                  : &sinc_ops_nch;
        EXPECT_EQ(conv.state->ops, expected) << channels;
    }
    for (const SRC_OPS *ops : {&sinc_ops_1ch, &sinc_ops_2ch, &sinc_ops_4ch, &sinc_ops_6ch, &sinc_ops_nch}) {
        EXPECT_EQ(ops->process_varying, ops->process_constant);
        EXPECT_EQ(ops->reset, &sinc_clear);
        EXPECT_EQ(ops->clone, &sinc_clone);
        EXPECT_EQ(ops->release, &sinc_release);
    }
}

TEST(SincLookups, NamesAndDescriptionsOfTheThreeQualities) {
    EXPECT_STREQ(sinc_name(0), "Best Sinc Interpolator");
    EXPECT_STREQ(sinc_name(1), "Medium Sinc Interpolator");
    EXPECT_STREQ(sinc_name(2), "Fastest Sinc Interpolator");
    EXPECT_STREQ(sinc_description(0), "Band limited sinc interpolation, best quality, 144dB SNR, 96% BW.");
    EXPECT_STREQ(sinc_description(1), "Band limited sinc interpolation, medium quality, 121dB SNR, 90% BW.");
    EXPECT_STREQ(sinc_description(2), "Band limited sinc interpolation, fastest, 97dB SNR, 80% BW.");
    for (int id : {3, 4, -1, 1 << 30}) {
        EXPECT_EQ(sinc_name(id), nullptr) << id;
        EXPECT_EQ(sinc_description(id), nullptr) << id;
    }
    EXPECT_EQ(src_get_name(2), sinc_name(2));
}

// ---- reset, clone, release -------------------------------------------------

TEST(SincReset, EmptiesTheStagingAreaAndKeepsEverythingElse) {
    Converter conv(SRC_CONV_SINC_FASTEST, 3);
    SINC_STATE *p = conv.priv();
    std::vector<float> in(3 * 500, 0.25f), out(3 * 200);
    SRC_DATA d{in.data(), out.data(), 500, 200, 0, 0, 0, 1.5};
    ASSERT_EQ(src_process(conv.state, &d), SRC_E_OK);
    ASSERT_GT(p->staging.buf_pos, 0);
    // Scribble over the guard, as nothing in the library would.
    for (int c = 0; c < 3; ++c)
        p->staging.buffer[p->staging.buf_len + c] = 1.0f;
    const SINC_STATE before = *p;
    const SRC_STATE outer = *conv.state;

    sinc_clear(conv.state);
    expect_empty(conv.state);
    EXPECT_EQ(p->call.in_total, before.call.in_total);
    EXPECT_EQ(p->call.out_done, before.call.out_done);
    EXPECT_EQ(p->staging.buf_len, before.staging.buf_len);
    EXPECT_EQ(std::memcmp(p->left_acc, before.left_acc, sizeof p->left_acc), 0);
    EXPECT_EQ(std::memcmp(p->right_acc, before.right_acc, sizeof p->right_acc), 0);
    EXPECT_EQ(conv.state->cur_ratio, outer.cur_ratio) << "the frame's fields are src_reset's business";
    EXPECT_EQ(conv.state->carry_pos, outer.carry_pos);

    // Without a record nothing happens.
    SRC_STATE bare{};
    bare.channels = 1;
    sinc_clear(&bare);
    EXPECT_EQ(bare.priv, nullptr);
}

TEST(SincClone, FreshCopyEqualsTheSourceToTheByte) {
    Converter conv(SRC_CONV_SINC_MEDIUM, 5);
    SRC_STATE *copy = sinc_clone(conv.state);
    ASSERT_NE(copy, nullptr);
    const SINC_STATE *a = conv.priv();
    const SINC_STATE *b = priv_of(copy);
    EXPECT_NE(a, b);
    EXPECT_NE(a->staging.buffer, b->staging.buffer);
    EXPECT_EQ(copy->ops, conv.state->ops);
    EXPECT_EQ(b->coeffs, a->coeffs) << "the table is shared, not copied";
    EXPECT_EQ(b->staging.buf_len, a->staging.buf_len);
    EXPECT_EQ(std::memcmp(a->staging.buffer, b->staging.buffer, (a->staging.buf_len + 5) * sizeof(float)), 0);
    sinc_release(copy);

    SRC_STATE bare{};
    EXPECT_EQ(sinc_clone(&bare), nullptr);
    sinc_release(nullptr);
}

// A clone taken between two calls continues exactly as its source would:
// the same output, the same staging indices.
TEST(SincClone, MidStreamCopyContinuesTheStream) {
    for (int channels : {1, 2, 3, 6}) {
        Converter conv(SRC_CONV_SINC_FASTEST, channels);
        std::vector<float> in(channels * 3000);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>((i * 2654435761u) % 2001) / 1000.0f - 1.0f;
        std::vector<float> out_a(channels * 4000), out_b(channels * 4000);
        SRC_DATA d{in.data(), out_a.data(), 1000, 700, 0, 0, 0, 0.8};
        ASSERT_EQ(src_process(conv.state, &d), SRC_E_OK);
        const long used = d.in_frames_used;

        int error = -1;
        SRC_STATE *copy = src_clone(conv.state, &error);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(error, SRC_E_OK);

        SRC_DATA da{in.data() + used * channels, out_a.data(), 3000 - used, 4000, 0, 0, 1, 1.3};
        SRC_DATA db = da;
        db.data_out = out_b.data();
        ASSERT_EQ(src_process(conv.state, &da), SRC_E_OK);
        ASSERT_EQ(src_process(copy, &db), SRC_E_OK);
        EXPECT_EQ(da.out_frames_made, db.out_frames_made) << channels;
        EXPECT_EQ(da.in_frames_used, db.in_frames_used);
        EXPECT_GT(da.out_frames_made, 0);
        EXPECT_EQ(std::memcmp(out_a.data(), out_b.data(), da.out_frames_made * channels * sizeof(float)), 0);
        EXPECT_EQ(conv.priv()->staging.buf_pos, priv_of(copy)->staging.buf_pos);
        EXPECT_EQ(conv.priv()->staging.buf_end, priv_of(copy)->staging.buf_end);
        EXPECT_EQ(conv.priv()->staging.buf_stop, priv_of(copy)->staging.buf_stop);
        EXPECT_EQ(conv.state->cur_ratio, copy->cur_ratio);
        EXPECT_EQ(conv.state->carry_pos, copy->carry_pos);
        src_delete(copy);
    }
}

// ---- staging ---------------------------------------------------------------

// A fastest-quality record and a block to stage from, driven by hand.
class Staging : public ::testing::Test {
protected:
    void make(int channels) {
        conv = std::make_unique<Converter>(SRC_CONV_SINC_FASTEST, channels);
        p = conv->priv();
        C = channels;
    }
    // Starts a call over `samples` of input whose values are their own
    // stream positions plus 1, so that 0.0 is never input.
    void offer(long samples, int end_of_input, bool null_input = false) {
        input.assign(samples + 1, -1.0f);  // never empty: data_in must not be null
        for (long i = 0; i < samples; ++i)
            input[i] = static_cast<float>(offered + i + 1);
        offered += samples;
        block = SRC_DATA{};
        block.data_in = null_input ? nullptr : input.data();
        block.in_frames = samples / C;
        block.end_of_input = end_of_input;
        p->call.in_total = samples;
        p->call.in_done = 0;
    }
    int stage(int reach_len) { return prepare_data(p->staging, p->call, C, block, reach_len); }

    std::unique_ptr<Converter> conv;
    SINC_STATE *p = nullptr;
    int C = 1;
    long offered = 0;
    std::vector<float> input;
    SRC_DATA block{};
};

TEST_F(Staging, OneChannelStreamAtRatioOne) {
    make(1);
    const int R = 20;
    ASSERT_EQ(p->staging.buf_len, 14788);

    offer(1000, 0);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_pos, 20);
    EXPECT_EQ(p->staging.buf_end, 1020);
    EXPECT_EQ(p->call.in_done, 1000);
    EXPECT_EQ(p->staging.buf_stop, -1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(p->staging.buffer[i], 0.0f) << i;
    EXPECT_EQ(p->staging.buffer[20], 1.0f) << "first input sample at index R";
    EXPECT_EQ(p->staging.buffer[1019], 1000.0f);

    // The routine has moved on to 20 samples before the end; the block is used.
    p->staging.buf_pos = 1000;
    p->call.in_done = p->call.in_total;
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_end, 1020) << "nothing to stage";
    EXPECT_EQ(p->staging.buf_stop, -1) << "end_of_input not set";

    offer(1000, 1);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_end, 2020);
    EXPECT_EQ(p->staging.buffer[1020], 1001.0f);
    EXPECT_EQ(p->staging.buf_stop, -1) << "1020 samples ahead: the tail waits";

    p->staging.buf_pos = 2000;
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_stop, 2020);
    EXPECT_EQ(p->staging.buf_end, 2045) << "tail of R + 5 samples";
    for (int i = 2020; i < 2045; ++i)
        EXPECT_EQ(p->staging.buffer[i], 0.0f) << i;
    EXPECT_EQ(p->staging.buffer[2019], 2000.0f);

    // Draining: nothing more is staged, whatever the block brings.
    offer(100, 0);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_end, 2045);
    EXPECT_EQ(p->call.in_done, 0);
    EXPECT_EQ(p->staging.buf_stop, 2020);
}

TEST_F(Staging, CompactionKeepsTheLiveWindowInOrder) {
    make(1);
    const int R = 20;
    for (int i = 0; i < p->staging.buf_len; ++i)
        p->staging.buffer[i] = static_cast<float>(i);
    p->staging.buf_pos = 14758;
    p->staging.buf_end = 14778;
    offer(20000, 0);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_pos, 20);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(p->staging.buffer[i], static_cast<float>(14738 + i)) << "moved in order, index " << i;
    // w = 40 and room = 14748: the copy fills the area to its last sample.
    EXPECT_EQ(p->call.in_done, 14748);
    EXPECT_EQ(p->staging.buf_end, 14788);
    EXPECT_EQ(p->staging.buffer[40], 1.0f);
    EXPECT_EQ(bits_of(p->staging.buffer[p->staging.buf_len]), 0xAAAAAAAAu) << "guard untouched";
}

TEST_F(Staging, RoomIsCutToWholeFrames) {
    make(2);
    const int R = 40;
    ASSERT_EQ(p->staging.buf_len, 29575);
    offer(2 * 20000, 0);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_pos, 40);
    EXPECT_EQ(p->call.in_done, 29494) << "room 29495 less the odd sample";
    EXPECT_EQ(p->staging.buf_end, 40 + 29494);
}

TEST_F(Staging, EmptyBlockWithEndFlagAppendsTheTail) {
    // Whatever its pointer: a block without input reads nothing through it.
    for (bool null_input : {false, true}) {
        SCOPED_TRACE(null_input ? "null data_in" : "data_in at a valid address");
        make(2);
        offered = 0;
        const int R = 40;
        offer(2 * 30, 0);
        ASSERT_EQ(stage(R), SRC_E_OK);
        ASSERT_EQ(p->staging.buf_end, 100);

        // Without the flag an empty block ends nothing.
        offer(0, 0, null_input);
        ASSERT_EQ(stage(R), SRC_E_OK);
        EXPECT_EQ(p->staging.buf_stop, -1);
        EXPECT_EQ(p->staging.buf_end, 100);

        offer(0, 1, null_input);
        ASSERT_EQ(stage(R), SRC_E_OK);
        EXPECT_EQ(p->staging.buf_stop, 100);
        EXPECT_EQ(p->staging.buf_end, 145) << "R + 5 samples, not frames: buf_end is odd";
    }
}

TEST_F(Staging, TailWaitsWhileTwoReachesLieAhead) {
    make(1);
    const int R = 20;
    offer(40, 1);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_stop, -1) << "exactly 2R ahead";
    offer(0, 1);
    p->staging.buf_pos += 1;
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_stop, 60);
    EXPECT_EQ(p->staging.buf_end, 85);
}

TEST_F(Staging, FirstBlockThatIsAlsoTheLast) {
    make(1);
    offer(10, 1);
    ASSERT_EQ(stage(20), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_pos, 20);
    EXPECT_EQ(p->staging.buf_stop, 30);
    EXPECT_EQ(p->staging.buf_end, 55);
}

// The ratio dropped after the first staging: the new reach exceeds buf_pos,
// so a move has nothing to drop. With more than a reach ahead the tail then
// waits instead of being cut short; it is appended whole once the position
// has moved on and a move frees the room.
TEST_F(Staging, TailThatDoesNotFitWaitsForRoom) {
    make(1);
    for (int i = 0; i < p->staging.buf_len; ++i)
        p->staging.buffer[i] = static_cast<float>(i);
    const int R = 4929;  // reach at the smallest ratio, plus one
    p->staging.buf_pos = 20;
    p->staging.buf_end = 9870;  // fewer than 2R ahead, fewer than R + 5 free
    offer(0, 1);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_pos, 20);
    EXPECT_EQ(p->staging.buffer[0], 0.0f);
    EXPECT_EQ(p->staging.buffer[100], 100.0f) << "nothing moved";
    EXPECT_EQ(p->staging.buf_stop, -1) << "the tail waits";
    EXPECT_EQ(p->staging.buf_end, 9870);

    // The routine has moved on to within a reach of the end: now a move
    // makes room.
    const int ahead = R - 10;
    p->staging.buf_pos = 9870 - ahead;
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_pos, R);
    EXPECT_EQ(p->staging.buffer[R], static_cast<float>(9870 - ahead)) << "moved in order";
    EXPECT_EQ(p->staging.buf_stop, R + ahead);
    EXPECT_EQ(p->staging.buf_end, R + ahead + R + 5) << "the whole tail";
    EXPECT_EQ(bits_of(p->staging.buffer[p->staging.buf_len]), 0xAAAAAAAAu);
}

// With no more than a reach ahead and no room even after the move, the tail
// is shortened to the space left, which still exceeds a reach.
TEST_F(Staging, TailWithinAReachOfTheEndIsShortenedToTheSpaceLeft) {
    make(1);
    const int R = 4929;
    p->staging.buf_pos = R;
    p->staging.buf_end = 2 * R;  // R ahead, nothing to drop
    offer(0, 1);
    ASSERT_EQ(stage(R), SRC_E_OK);
    EXPECT_EQ(p->staging.buf_stop, 2 * R);
    EXPECT_EQ(p->staging.buf_end, p->staging.buf_len);
    EXPECT_EQ(p->staging.buf_end - p->staging.buf_stop, R + 1);
    EXPECT_EQ(p->staging.buffer[p->staging.buf_len - 1], 0.0f);
    EXPECT_EQ(bits_of(p->staging.buffer[p->staging.buf_len]), 0xAAAAAAAAu);
}

// States that the callers never leave (more than R samples ahead, more
// input used than offered) are refused before anything is copied.
TEST_F(Staging, InconsistentIndicesAreRefused) {
    make(1);
    p->staging.buf_pos = 100;
    p->staging.buf_end = 1000;  // 900 ahead: the room would carry the copy past the end
    offer(20000, 0);
    EXPECT_EQ(stage(20), SRC_E_STAGING_LEN);
    EXPECT_EQ(p->call.in_done, 0);
    EXPECT_EQ(p->staging.buf_end, 1000);
    EXPECT_EQ(bits_of(p->staging.buffer[p->staging.buf_len]), 0xAAAAAAAAu);

    p->staging.buf_end = 110;
    offer(50, 0);
    p->call.in_done = 60;  // more than offered: a negative count
    EXPECT_EQ(stage(20), SRC_E_STAGING_LEN);
    EXPECT_EQ(p->call.in_done, 60);
    EXPECT_EQ(p->staging.buf_end, 110);
}

}  // namespace
