// The hold's due frame: when the output fills just as the position reaches
// the block's last frame, that frame is written by the next call, and a
// call without input writes it too. It must wait for room, and the position
// after it must go on at the ratio's step, so that calls without input
// between the blocks change nothing in the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"

namespace {

using Frames = std::vector<float>;

constexpr float kUnwritten = -1234.5f;

struct Call {
    int code;
    long used, made;
};

// One src_process call into `out` (null allowed), `room` frames of room.
Call process(SRC_STATE *s, const float *in, long in_frames, float *out, long room, double ratio) {
    SRC_DATA d{in, out, in_frames, room, 0, 0, 0, ratio};
    const int code = src_process(s, &d);
    return {code, d.in_frames_used, d.out_frames_made};
}

struct DueCase {
    int channels;
    double ratio;
    long block;   // frames 1, 2, ... (channel c adds 100 c)
    long room;    // the output fills just as the position reaches the block's last frame
    double next;  // the position after the due frame: one step of 1 / ratio
};

TEST(HoldDueFrame, WaitsForRoomAndThenMovesOnByOneStep) {
    const DueCase kCases[] = {
        {1, 2.0, 4, 8, 0.5},
        {2, 2.0, 3, 6, 0.5},
        {1, 1.0, 5, 5, 1.0},
        {3, 0.5, 6, 3, 2.0},
        {2, 4.0, 2, 8, 0.25},
    };
    for (const DueCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, ratio " << c.ratio);
        const int C = c.channels;
        SRC_STATE *s = src_new(SRC_CONV_ZOH, C, nullptr);
        ASSERT_NE(s, nullptr);
        Frames in;
        for (long f = 1; f <= c.block; ++f)
            for (int ch = 0; ch < C; ++ch)
                in.push_back(static_cast<float>(f + 100 * ch));
        Frames out(static_cast<std::size_t>((c.room + 4) * C), kUnwritten);
        const Call first = process(s, in.data(), c.block, out.data(), c.room, c.ratio);
        ASSERT_EQ(first.code, SRC_E_OK);
        ASSERT_EQ(first.made, c.room);
        ASSERT_EQ(first.used, c.block);
        ASSERT_EQ(s->carry_pos, 0.0) << "the block's last frame is due";

        // No room: nothing is written or counted, and the frame stays due.
        Frames guard(static_cast<std::size_t>(4 * C), kUnwritten);
        for (float *to : {guard.data(), static_cast<float *>(nullptr)}) {
            const Call none = process(s, nullptr, 0, to, 0, c.ratio);
            EXPECT_EQ(none.code, SRC_E_OK);
            EXPECT_EQ(none.made, 0) << (to ? "a buffer" : "a null buffer") << " of no room";
            EXPECT_EQ(s->carry_pos, 0.0);
        }
        EXPECT_EQ(guard, Frames(guard.size(), kUnwritten)) << "written into a block of no room";

        // Room: the due frame, once, and the position one step on.
        Frames drained(static_cast<std::size_t>(4 * C), kUnwritten);
        const Call due = process(s, nullptr, 0, drained.data(), 4, c.ratio);
        EXPECT_EQ(due.code, SRC_E_OK);
        ASSERT_EQ(due.made, 1);
        EXPECT_EQ(Frames(drained.begin(), drained.begin() + C), Frames(in.end() - C, in.end()));
        EXPECT_EQ(drained[C], kUnwritten);
        EXPECT_EQ(s->carry_pos, c.next);
        EXPECT_EQ(process(s, nullptr, 0, drained.data(), 4, c.ratio).made, 0) << "written once";
        src_delete(s);
    }
}

// Deterministic sizes, the same on every platform.
struct Lcg {
    unsigned x;
    long below(long n) {
        x = x * 1664525u + 1013904223u;
        return static_cast<long>((x >> 8) % static_cast<unsigned>(n));
    }
};

// A stream cut into short blocks with little room, and after every call a
// call without input and no room, then one without input with a little:
// the frames of one call with room for all. The sweep must meet due frames
// that the calls without input write, or it shows nothing.
TEST(HoldDueFrame, CallsWithoutInputBetweenBlocksChangeNothing) {
    for (double ratio : {2.0, 1.0, 0.5}) {
        for (int C : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << C << " channels, ratio " << ratio);
            const long frames = 300;
            Frames in(static_cast<std::size_t>(frames * C));
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = static_cast<float>(i);
            const long all_room = static_cast<long>(frames * ratio) + 8;
            Frames want(static_cast<std::size_t>(all_room * C));
            SRC_STATE *one = src_new(SRC_CONV_ZOH, C, nullptr);
            const Call whole = process(one, in.data(), frames, want.data(), all_room, ratio);
            ASSERT_EQ(whole.code, SRC_E_OK);
            ASSERT_EQ(whole.used, frames);
            want.resize(static_cast<std::size_t>(whole.made * C));
            src_delete(one);

            SRC_STATE *s = src_new(SRC_CONV_ZOH, C, nullptr);
            Lcg rng{static_cast<unsigned>(C * 31 + ratio * 8)};
            Frames got, buf(static_cast<std::size_t>(16 * C));
            long used = 0;
            int due_written = 0;
            auto append = [&](long made) { got.insert(got.end(), buf.begin(), buf.begin() + made * C); };
            for (int call = 0; call < 10000; ++call) {
                const long offer = used < frames ? std::min(frames - used, 1 + rng.below(6)) : 0;
                const Call c = process(s, offer ? in.data() + used * C : nullptr, offer, buf.data(),
                                       1 + rng.below(12), ratio);
                ASSERT_EQ(c.code, SRC_E_OK);
                used += c.used;
                append(c.made);
                ASSERT_EQ(process(s, nullptr, 0, buf.data(), 0, ratio).made, 0);
                const Call drain = process(s, nullptr, 0, buf.data(), rng.below(3), ratio);
                ASSERT_EQ(drain.code, SRC_E_OK);
                due_written += drain.made;
                append(drain.made);
                if (used == frames && c.made == 0 && drain.made == 0)
                    break;
            }
            EXPECT_EQ(used, frames);
            EXPECT_GT(due_written, 0);
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << "the frames differ from those of one call";
            src_delete(s);
        }
    }
}

}  // namespace
