// Every allocation that creation and clone make is failed in turn: each
// failure must give SRC_E_NOMEM and no object, free what was allocated, and
// (for a clone) leave the source object exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "failing_memory.h"
#include "quilvane.h"

namespace {

struct Case {
    int converter;
    int channels;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << "converter " << c.converter << ", " << c.channels << " channels";
}

// The converter id indexes the names directly, so the cases must keep to ids 0 to 4. Test name
// suffixes must be unique and made of letters, digits and underscores: {2, 128} becomes
// fastest_128ch.
std::string case_name(const testing::TestParamInfo<Case> &info) {
    static const char *const names[] = {"best", "medium", "fastest", "hold", "linear"};
    return std::string(names[info.param.converter]) + "_" + std::to_string(info.param.channels) + "ch";
}

// The sines run over the interleaved sample index, not the frame index, so the channels of one
// frame differ and a mixed-up channel shows. The amplitudes add up to 0.9, which keeps the samples
// within -1 and 1.
std::vector<float> test_signal(long frames, int channels) {
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(0.6 * std::sin(0.013 * static_cast<double>(i)) +
                                  0.3 * std::sin(0.41 * static_cast<double>(i % 977)));
    return v;
}

// Pushes input frames [from, to) through the object in odd-sized blocks,
// offering again whatever a call did not consume, at a ratio that changes
// halfway; with finish, drains the end of the stream. Returns the output.
std::vector<float> push(SRC_STATE *s, const std::vector<float> &input, int channels, long from,
                        long to, bool finish) {
    std::vector<float> out;
    std::vector<float> buffer(61 * static_cast<size_t>(channels));
    long pos = from;
    static const float nothing = 0.0f;
    // The bound ends the loop even if a call neither consumes input nor makes output.
    for (int guard = 0; guard < 100000; ++guard) {
        SRC_DATA d{};
        const long offer = std::min(97L, to - pos);
        // Once the input is used up, data_in still gets a valid address, though no frame is
        // offered from it.
        d.data_in = offer > 0 ? input.data() + pos * channels : &nothing;
        d.in_frames = offer;
        d.data_out = buffer.data();
        d.out_frames = 61;
        // The end is announced only in calls that offer nothing, so all input has been consumed by
        // then.
        d.end_of_input = finish && offer == 0;
        // The switch depends on the frames consumed so far and on the range: for 700 to 1500 the
        // ratio is 1.37 below frame 1100 and 0.71 from there on. Two objects in the same state
        // therefore see the same calls.
        d.ratio = pos < (from + to) / 2 ? 1.37 : 0.71;
        EXPECT_EQ(src_process(s, &d), SRC_E_OK);
        pos += d.in_frames_used;
        out.insert(out.end(), buffer.begin(), buffer.begin() + d.out_frames_made * channels);
        // Tested after the output is stored, so frames made by the last call are kept. With
        // finish, the loop goes on until a call without input makes nothing.
        if (offer == 0 && (!finish || d.out_frames_made == 0))
            break;
    }
    return out;
}

// Compares bytes, not values: 0.0 and -0.0 count as different, and no rounding tolerance is
// allowed.
bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

long no_input(void *, float **) { return 0; }

// What every converter of a quality shares is built by the first one and
// then stays for the process. These tests count the blocks each object
// allocates and frees, so they start once that exists; its own failure is
// the subject of shared_table_failure_test.cpp.
class SharedTablesBuilt : public testing::Environment {
  public:
    void SetUp() override {
        failing_memory::arm(0);
        for (int id = SRC_CONV_SINC_BEST; id <= SRC_CONV_SINC_FASTEST; ++id)
            src_delete(src_new(id, 1, nullptr));
    }
};
const testing::Environment *const shared_tables_built = testing::AddGlobalTestEnvironment(new SharedTablesBuilt);

class AllocationFailure : public testing::TestWithParam<Case> {};

// A first creation that is allowed to succeed measures how many requests there are; the loop then
// fails each of them in turn for the push object, the pull object and the one-shot conversion.
TEST_P(AllocationFailure, CreationFailsCleanlyAtEveryAllocation) {
    const auto [id, channels] = GetParam();
    const long live_before = failing_memory::live();
    failing_memory::arm(0);
    int error = -1;
    SRC_STATE *s = src_new(id, channels, &error);
    ASSERT_NE(s, nullptr);
    const long points = failing_memory::requests();
    src_delete(s);
    ASSERT_GE(points, 1);
    EXPECT_EQ(failing_memory::live(), live_before);

    for (long n = 1; n <= points; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n) + " of " + std::to_string(points));
        failing_memory::arm(n);
        error = -1;
        EXPECT_EQ(src_new(id, channels, &error), nullptr);
        EXPECT_EQ(error, SRC_E_NOMEM);
        // The count stands at n only if the failed request was also the last one made.
        EXPECT_EQ(failing_memory::requests(), n) << "kept allocating after a failure";
        EXPECT_EQ(failing_memory::live(), live_before) << "leaked after a failed creation";

        // Arming again restarts the count at zero, so that n means the same request in this call
        // as in the one before.
        failing_memory::arm(n);
        error = -1;
        EXPECT_EQ(src_callback_new(no_input, id, channels, &error, nullptr), nullptr);
        EXPECT_EQ(error, SRC_E_NOMEM);
        EXPECT_EQ(failing_memory::live(), live_before);

        failing_memory::arm(n);
        const std::vector<float> in = test_signal(8, channels);
        std::vector<float> out(16 * static_cast<size_t>(channels));
        // 77 and 78 are markers in the two result fields. A failed one-shot call must leave them,
        // and the end_of_input of 0, as they were.
        SRC_DATA d{in.data(), out.data(), 8, 16, 77, 78, 0, 1.0};
        EXPECT_EQ(src_simple(&d, id, channels), SRC_E_NOMEM);
        EXPECT_EQ(d.end_of_input, 0);
        EXPECT_EQ(d.in_frames_used, 77);
        EXPECT_EQ(d.out_frames_made, 78);
        EXPECT_EQ(failing_memory::live(), live_before);
    }
    // One past the last point, creation succeeds again: every point was reached.
    failing_memory::arm(points + 1);
    // With five requests, say, the sixth is armed, and this creation must finish without reaching
    // it.
    s = src_new(id, channels, &error);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(error, SRC_E_OK);
    src_delete(s);
    failing_memory::arm(0);
    EXPECT_EQ(failing_memory::live(), live_before);
    RecordProperty("creation_failure_points", static_cast<int>(points));
}

// Compares three runs of the same stream bit for bit: one object that is never cloned, the source
// that survives the failed clones, and a clone taken before them.
TEST_P(AllocationFailure, FailedCloneLeavesTheSourceUnchanged) {
    const auto [id, channels] = GetParam();
    const long frames = 1500;
    const std::vector<float> input = test_signal(frames, channels);
    const long live_before = failing_memory::live();
    failing_memory::arm(0);

    // The stream as one object converts it with no clone ever attempted.
    SRC_STATE *plain = src_new(id, channels, nullptr);
    ASSERT_NE(plain, nullptr);
    // The stream is cut at frame 700 in every run, because the ratio switch in push follows from
    // the ends of the range: it falls at frame 350 here and at 1100 in the tail. Other cuts would
    // give other output.
    std::vector<float> expected = push(plain, input, channels, 0, 700, false);
    const std::vector<float> expected_tail = push(plain, input, channels, 700, frames, true);
    src_delete(plain);

    SRC_STATE *s = src_new(id, channels, nullptr);
    ASSERT_NE(s, nullptr);
    const std::vector<float> head = push(s, input, channels, 0, 700, false);
    // Shows that both objects are in step before any clone is made, so a later difference can be
    // put down to cloning.
    ASSERT_TRUE(same_bits(head, expected));

    failing_memory::arm(0);
    // This clone serves twice: its requests give the number of failure points, and it is kept to
    // be streamed at the end.
    SRC_STATE *reference = src_clone(s, nullptr);
    ASSERT_NE(reference, nullptr);
    const long points = failing_memory::requests();
    ASSERT_GE(points, 1);
    // Source and reference are both alive during the loop, so this is the level that each failed
    // clone must return to.
    const long live_with_both = failing_memory::live();

    for (long n = 1; n <= points; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n) + " of " + std::to_string(points));
        failing_memory::arm(n);
        int error = -1;
        EXPECT_EQ(src_clone(s, &error), nullptr);
        EXPECT_EQ(error, SRC_E_NOMEM);
        EXPECT_EQ(failing_memory::requests(), n) << "kept allocating after a failure";
        EXPECT_EQ(failing_memory::live(), live_with_both) << "leaked after a failed clone";
        EXPECT_EQ(src_error(s), SRC_E_OK);
    }
    failing_memory::arm(0);

    // After all those failures, the source and the clone taken before them
    // both continue exactly as the uninterrupted stream.
    const std::vector<float> tail = push(s, input, channels, 700, frames, true);
    const std::vector<float> reference_tail = push(reference, input, channels, 700, frames, true);
    EXPECT_FALSE(expected_tail.empty());
    EXPECT_TRUE(same_bits(tail, expected_tail));
    EXPECT_TRUE(same_bits(reference_tail, expected_tail));

    src_delete(reference);
    src_delete(s);
    EXPECT_EQ(failing_memory::live(), live_before);
    RecordProperty("clone_failure_points", static_cast<int>(points));
}

// Channel counts that reach every process routine of the sinc family (1, 2,
// 4, 6 and the general one) and the largest count it accepts.
const Case kCases[] = {
    {0, 1}, {0, 2}, {0, 5},  {1, 1}, {1, 4}, {1, 6}, {2, 1}, {2, 2}, {2, 3},
    {2, 128}, {3, 1}, {3, 2}, {3, 7}, {3, 128}, {4, 1}, {4, 2}, {4, 7}, {4, 128},
};
INSTANTIATE_TEST_SUITE_P(EveryConverter, AllocationFailure, testing::ValuesIn(kCases), case_name);

// Repeats the failed clones for objects made with a supply function, for all five converter ids
// and two channels.
TEST(AllocationFailureOfPullMode, CloneOfAPullModeObject) {
    const long live_before = failing_memory::live();
    for (int id = 0; id <= 4; ++id) {
        SCOPED_TRACE("converter " + std::to_string(id));
        failing_memory::arm(0);
        SRC_STATE *s = src_callback_new(no_input, id, 2, nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        failing_memory::arm(0);
        SRC_STATE *copy = src_clone(s, nullptr);
        ASSERT_NE(copy, nullptr);
        const long points = failing_memory::requests();
        // Released before the loop, since only its request count was needed.
        src_delete(copy);
        for (long n = 1; n <= points; ++n) {
            failing_memory::arm(n);
            int error = -1;
            EXPECT_EQ(src_clone(s, &error), nullptr);
            EXPECT_EQ(error, SRC_E_NOMEM);
        }
        failing_memory::arm(0);
        // Still a working pull-mode object afterwards.
        float out[8];
        // The supply function reports no input, so a working object makes 0 frames and records no
        // error; the return value alone would not tell that from a failed read, hence the second
        // check.
        EXPECT_EQ(src_callback_read(s, 1.0, 4, out), 0);
        EXPECT_EQ(src_error(s), SRC_E_OK);
        src_delete(s);
        EXPECT_EQ(failing_memory::live(), live_before);
    }
}

}  // namespace
