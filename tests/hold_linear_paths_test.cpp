// The hold and linear converters' fast loops (fixed channel counts, frame
// counts without library calls, a constant step taken apart once) against
// their straightforward form, bit for bit: random streams cut into random
// blocks, constant and ramped ratios, every channel count with a loop of its
// own and some without.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"
#include "simple/hold.h"
#include "simple/linear.h"

namespace {

// Compares doubles by their representation: 0.0 and -0.0 count as different, and a NaN equals
// another with the same bits, neither of which == would give. The memcpy reads the bits without
// breaking the aliasing rules.
std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Record must be the private type of the converter that both states were made with, because the
// casts from priv are unchecked. The checks are EXPECTs, so one call reports each field that
// differs and the caller has to look for failures itself.
template <class Record>
void expect_same_records(SRC_STATE *fast, SRC_STATE *plain, const std::string &where) {
    const auto *a = static_cast<const Record *>(fast->priv);
    const auto *b = static_cast<const Record *>(plain->priv);
    EXPECT_EQ(a->primed, b->primed) << where;
    EXPECT_EQ(a->in_total, b->in_total) << where;
    EXPECT_EQ(a->in_done, b->in_done) << where;
    EXPECT_EQ(a->out_total, b->out_total) << where;
    EXPECT_EQ(a->out_done, b->out_done) << where;
    EXPECT_EQ(std::memcmp(a->last_frame, b->last_frame, sizeof(float) * static_cast<std::size_t>(fast->channels)),
              0)
        << where;
    EXPECT_EQ(bits(fast->carry_pos), bits(plain->carry_pos)) << where;
    EXPECT_EQ(bits(fast->cur_ratio), bits(plain->cur_ratio)) << where;
}

struct Case {
    const char *name;
    double first_ratio;   // set before the first block
    double ratio;         // ratio of every block; blocks alternate with second_ratio when above 0
    double second_ratio;
};

// Where first_ratio equals ratio and second_ratio is 0, the step stays constant throughout. In
// "ramps 0.5 and 2.5" the stream starts at 0.5, block 0 asks for 2.5, block 1 for 0.5, and so on,
// so the target changes with each block.
const Case cases[] = {
    {"44100 to 48000", 48000.0 / 44100.0, 48000.0 / 44100.0, 0},
    {"48000 to 44100", 44100.0 / 48000.0, 44100.0 / 48000.0, 0},
    {"96000 to 44100", 44100.0 / 96000.0, 44100.0 / 96000.0, 0},
    {"44100 to 96000", 96000.0 / 44100.0, 96000.0 / 44100.0, 0},
    {"ratio 1", 1.0, 1.0, 0},
    {"ratio 3", 3.0, 3.0, 0},
    {"ratio 1/256", 1.0 / 256.0, 1.0 / 256.0, 0},
    {"ratio 256", 256.0, 256.0, 0},
    {"ratio 0.7071", 0.70710678118654757, 0.70710678118654757, 0},
    {"ramps 0.5 and 2.5", 0.5, 2.5, 0.5},
    {"ramps 1/256 and 256", 1.0 / 256.0, 256.0, 1.0 / 256.0},
    {"ramps 0.99 and 1.01", 0.99, 1.01, 0.99},
};

void run(int converter, const SRC_OPS &ops, int (*plain_process)(SRC_STATE *, SRC_DATA *)) {
    // Both process entries are replaced, so the plain form runs whichever one is chosen for a
    // block. The states only point to this local table, so they must be deleted before it goes out
    // of scope.
    SRC_OPS plain_ops = ops;
    plain_ops.process_varying = plain_process;
    plain_ops.process_constant = plain_process;
    for (const int channels : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16}) {
        for (const Case &c : cases) {
            const std::string name = std::string(c.name) + ", " + std::to_string(channels) + " channels";
            // The seed leaves out the ratio case, so each case with the same channel count replays
            // the same block sizes and samples.
            std::mt19937 random(static_cast<unsigned>(channels * 1000 + converter));
            std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
            std::uniform_int_distribution<int> in_size(0, 300);
            std::uniform_int_distribution<int> out_size(0, 400);

            int error = 0;
            SRC_STATE *fast = src_new(converter, channels, &error);
            ASSERT_NE(fast, nullptr);
            SRC_STATE *plain = src_new(converter, channels, &error);
            ASSERT_NE(plain, nullptr);
            plain->ops = &plain_ops;
            ASSERT_EQ(src_set_ratio(fast, c.first_ratio), 0);
            ASSERT_EQ(src_set_ratio(plain, c.first_ratio), 0);

            std::vector<float> in, out_fast, out_plain;
            // Blocks 5, 22, 39 and so on get no room; 7, 20, 33 and so on get 5000 frames. At
            // ratio 3 even 300 input frames make only about 900, so there the input runs out
            // first.
            for (int block = 0; block < 120; ++block) {
                const std::string where = name + ", block " + std::to_string(block);
                const long in_frames = in_size(random);
                // Now and then a block that leaves no room, or a long one.
                const long out_frames = block % 17 == 5 ? 0 : block % 13 == 7 ? 5000 : out_size(random);
                in.resize(static_cast<std::size_t>(in_frames * channels));
                for (float &x : in)
                    x = sample(random);
                // The extra sample and the 7.0 fill, outside the input's range of -1 to 1, expose
                // a stray write made by one form alone.
                out_fast.assign(static_cast<std::size_t>(out_frames * channels) + 1, 7.0f);
                out_plain.assign(out_fast.size(), 7.0f);
                SRC_DATA a{};
                a.data_in = in.data();
                a.in_frames = in_frames;
                a.out_frames = out_frames;
                a.ratio = c.second_ratio > 0 && block % 2 == 1 ? c.second_ratio : c.ratio;
                // Copied before data_out is set, so both calls read the same input but write to
                // separate buffers.
                SRC_DATA b = a;
                a.data_out = out_fast.data();
                b.data_out = out_plain.data();
                ASSERT_EQ(src_process(fast, &a), src_process(plain, &b)) << where;
                ASSERT_EQ(a.out_frames_made, b.out_frames_made) << where;
                ASSERT_EQ(a.in_frames_used, b.in_frames_used) << where;
                ASSERT_EQ(std::memcmp(out_fast.data(), out_plain.data(), sizeof(float) * out_fast.size()), 0)
                    << where;
                if (converter == SRC_CONV_ZOH)
                    expect_same_records<HOLD_STATE>(fast, plain, where);
                else
                    expect_same_records<LINEAR_STATE>(fast, plain, where);
                // Stops at the first differing block, since later ones would only repeat the
                // damage; both states are still deleted before run returns.
                if (testing::Test::HasFailure())
                    break;
            }
            src_delete(fast);
            src_delete(plain);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(HoldLinearPaths, HoldMatchesItsPlainFormBitForBit) { run(SRC_CONV_ZOH, hold_ops, hold_process_plain); }

// Regrouping a floating-point sum or product can change its last bit, so a faster loop must keep
// the plain form's rounding steps to pass.
TEST(HoldLinearPaths, LinearMatchesItsPlainFormBitForBit) {
    run(SRC_CONV_LINEAR, linear_ops, linear_process_plain);
}

}  // namespace
