// A pull-mode read whose first pass makes a few frames and whose next pass
// fails: the frames made are the caller's and must be reported, however few,
// and the failure is reported by the next read. The fewest is the telling
// case: one frame reported as none is a frame lost.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quilvane.h"

namespace {

using Frames = std::vector<float>;

constexpr float kUnwritten = -7.0f;

enum Failure { kNullPointer, kOverlap };

// Supplies `first` frames from storage of its own, then a chunk that fails
// its pass: frames at a null pointer, or placed in the reader's output
// buffer where the read has yet to write.
struct FailingSecondChunk {
    Frames chunk;
    Failure failure;
    float *trap;  // in the reader's output buffer
    int calls = 0;

    static long supply(void *opaque, float **data) {
        auto *f = static_cast<FailingSecondChunk *>(opaque);
        if (++f->calls == 1) {
            *data = f->chunk.data();
            return static_cast<long>(f->chunk.size());
        }
        if (f->failure == kNullPointer) {
            *data = nullptr;
            return 4;
        }
        for (int i = 0; i < 4; ++i)
            f->trap[i] = 0.25f;
        *data = f->trap;
        return 4;
    }
};

// What push mode makes of the chunk alone, with room for all and the
// stream not ended: what the read's first pass makes.
Frames pushed(int converter, const Frames &chunk, double ratio) {
    SRC_STATE *s = src_new(converter, 1, nullptr);
    Frames out(64, kUnwritten);
    SRC_DATA d{chunk.data(), out.data(), static_cast<long>(chunk.size()), 64, 0, 0, 0, ratio};
    EXPECT_EQ(src_process(s, &d), SRC_E_OK);
    EXPECT_EQ(d.in_frames_used, static_cast<long>(chunk.size()));
    src_delete(s);
    out.resize(static_cast<std::size_t>(d.out_frames_made));
    return out;
}

struct PassCase {
    const char *name;
    int converter;
    double ratio;
    int first;  // frames of the first chunk (mono)
    long made;  // frames its pass makes
};

const PassCase kCases[] = {
    {"hold_one_frame", SRC_CONV_ZOH, 0.5, 1, 1},
    {"hold_one_frame_of_three", SRC_CONV_ZOH, 0.25, 3, 1},
    {"hold_two_frames", SRC_CONV_ZOH, 1.0, 1, 2},
    {"linear_one_frame", SRC_CONV_LINEAR, 0.5, 2, 1},
    {"sinc_none", SRC_CONV_SINC_FASTEST, 1.0, 1, 0},
};

TEST(PullModeFailedPass, TheFramesOfEarlierPassesAreReportedHoweverFew) {
    for (const PassCase &c : kCases) {
        for (Failure failure : {kNullPointer, kOverlap}) {
            SCOPED_TRACE(testing::Message() << c.name << (failure == kNullPointer ? ", null pointer" : ", overlap"));
            Frames out(64, kUnwritten);
            FailingSecondChunk feed{Frames(static_cast<std::size_t>(c.first)), failure, out.data() + 48};
            for (int i = 0; i < c.first; ++i)
                feed.chunk[i] = 0.5f + 0.125f * static_cast<float>(i);
            const Frames want = pushed(c.converter, feed.chunk, c.ratio);
            ASSERT_EQ(static_cast<long>(want.size()), c.made);

            SRC_STATE *s = src_callback_new(FailingSecondChunk::supply, c.converter, 1, nullptr, &feed);
            ASSERT_NE(s, nullptr);
            const int code = failure == kNullPointer ? SRC_E_NULL_DATA_PTR : SRC_E_OVERLAP;
            const long got = src_callback_read(s, c.ratio, 60, out.data());
            EXPECT_EQ(feed.calls, 2) << "the second chunk's pass ran";
            EXPECT_EQ(got, c.made);
            EXPECT_EQ(0, std::memcmp(out.data(), want.data(), want.size() * sizeof(float)));
            EXPECT_EQ(out[c.made], kUnwritten);
            if (c.made > 0) {
                EXPECT_EQ(src_error(s), SRC_E_OK) << "the next read reports the failure";
                EXPECT_EQ(src_callback_read(s, c.ratio, 60, out.data()), 0);
            }
            EXPECT_EQ(src_error(s), code);
            EXPECT_EQ(feed.calls, 2) << "the failed chunk stays pending";
            src_delete(s);
        }
    }
}

}  // namespace
