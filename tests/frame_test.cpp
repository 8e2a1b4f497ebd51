// The frame: messages, ratio test, object life and the checks of
// src_process, in their order. A test-only converter family records what
// the frame hands to each operation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"

namespace {

// ---- a converter family that only records ---------------------------------

struct Probe {
    // The two counters tell which of the two processing slots the frame chose, or that it stopped
    // before calling either.
    int constant_calls = 0;
    int varying_calls = 0;
    int reset_calls = 0;
    double ratio_in_force_at_call = 0.0;  // cur_ratio when the slot ran
    SRC_DATA seen{};                      // the block as the slot received it
    int result = SRC_E_OK;                // what the slot returns
    // Makes probe_clone return null, standing in for an allocation that fails.
    bool clone_fails = false;
    // Starts at a value no ratio takes, so a reset that was not called cannot look like one that
    // saw 0.0.
    double cur_ratio_at_reset = -1.0;
};

// Global because the operations are plain functions with nowhere else to record. new_probe()
// clears it, so one probe object can be observed at a time.
Probe probe;

// Copies the block by value at the time of the call, which lets a test tell what the slot received
// from what the caller finds afterwards.
void record(SRC_STATE *state, SRC_DATA *data) {
    probe.ratio_in_force_at_call = state->cur_ratio;
    probe.seen = *data;
}

// Touches neither samples nor counts, so whatever a test finds in the block after src_process was
// put there by the frame.
int probe_constant(SRC_STATE *state, SRC_DATA *data) {
    ++probe.constant_calls;
    record(state, data);
    return probe.result;
}

int probe_varying(SRC_STATE *state, SRC_DATA *data) {
    ++probe.varying_calls;
    record(state, data);
    return probe.result;
}

void probe_reset(SRC_STATE *state) {
    ++probe.reset_calls;
    probe.cur_ratio_at_reset = state->cur_ratio;
}

// A plain copy of the struct, sharing the operations table and any supply pointers with the
// original. Each copy needs its own src_delete.
SRC_STATE *probe_clone(SRC_STATE *state) {
    if (probe.clone_fails)
        return nullptr;
    auto *copy = new SRC_STATE(*state);
    return copy;
}

// Matches the new in new_probe and probe_clone; a state allocated in another way must not get this
// table.
void probe_release(SRC_STATE *state) { delete state; }

// Filled by position, varying slot first and constant slot second. Both have the same signature,
// so swapping them would compile and turn the slot tests around.
const SRC_OPS probe_ops = {probe_varying, probe_constant, probe_reset, probe_clone, probe_release};

// Value-initialised, so the ratio starts at 0.0, which the frame takes as not yet set, and no
// error is recorded.
SRC_STATE *new_probe(int channels) {
    probe = Probe{};
    auto *state = new SRC_STATE{};
    state->ops = &probe_ops;
    state->channels = channels;
    return state;
}

// Each test gets a fresh two-channel state and a cleared probe. The sample arrays hold 32 stereo
// frames each.
class FrameWithProbe : public ::testing::Test {
protected:
    void SetUp() override { state = new_probe(2); }
    void TearDown() override { src_delete(state); }
    SRC_STATE *state = nullptr;
    float in[64] = {};
    float out[64] = {};
};

// ---- error codes, messages, version, ratio test ----------------------------

TEST(ErrorMessages, EveryCodeHasItsExactMessage) {
    // The position in the array is the error code, so the order of the texts matters as much as
    // their wording.
    const char *const expected[] = {
        "No error.",
        "Malloc failed.",
        "SRC_STATE pointer is NULL.",
        "SRC_DATA pointer is NULL.",
        "SRC_DATA->data_out or SRC_DATA->data_in is NULL.",
        "Internal error. No private data.",
        "SRC ratio outside [1/256, 256] range.",
        "Internal error. No process pointer.",
        "Internal error. SHIFT_BITS too large.",
        "Internal error. Filter length too large.",
        "Bad converter number.",
        "Channel count must be >= 1.",
        "Internal error. Bad buffer length. Please report this.",
        "Internal error. Input data / internal buffer size difference. Please report this.",
        "Internal error. Private pointer is NULL. Please report this.",
        "src_process() called without reset after end_of_input.",
        "Input and output data arrays overlap.",
        "Supplied callback function pointer is NULL.",
        "Calling mode differs from initialisation mode (ie process v callback).",
        "Callback function pointer is NULL in src_callback_read ().",
        "This converter only allows constant conversion ratios.",
        "Internal error : Bad length in prepare_data ().",
        "Error : Someone is trampling on my internal state.",
        "Placeholder. No error defined for this error number.",
    };
    // Codes run from 0 to SRC_E_MAX inclusive, 24 texts for a maximum of 23. Adding a code without
    // its text stops the build here.
    static_assert(sizeof expected / sizeof expected[0] == SRC_E_MAX + 1);
    for (int code = 0; code <= SRC_E_MAX; ++code) {
        ASSERT_NE(src_strerror(code), nullptr) << code;
        EXPECT_STREQ(src_strerror(code), expected[code]) << code;
        EXPECT_EQ(src_strerror(code), src_strerror(code)) << "same static text every call";
    }
}

TEST(ErrorMessages, CodesOutsideTheTableHaveNone) {
    // Starts with the first number past the table and goes on to both ends of int, where a lookup
    // with a one-sided bounds check would read outside the array.
    for (int code : {SRC_E_MAX + 1, 100, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(src_strerror(code), nullptr) << code;
}

// Programs are compiled with these numbers, so they must not shift. A code inserted in the middle
// of the list would move the later ones and fail here.
TEST(ErrorCodes, AreTheFixedNumbersOfTheInterface) {
    EXPECT_EQ(SRC_E_NOMEM, 1);
    EXPECT_EQ(SRC_E_BAD_CONVERTER, 10);
    EXPECT_EQ(SRC_E_OVERLAP, 16);
    EXPECT_EQ(SRC_E_MODE, 18);
    EXPECT_EQ(SRC_E_STAGING_LEN, 21);
    EXPECT_EQ(SRC_E_STATE_CORRUPT, 22);
    EXPECT_EQ(SRC_E_MAX, 23);
}

TEST(Version, StaticTextBeginningWithTheVersionNumber) {
    const char *v = src_get_version();
    ASSERT_NE(v, nullptr);
    // Compares the pointers: the text must be the same static string, not one built anew for each
    // call.
    EXPECT_EQ(v, src_get_version());
    // rfind with start position 0 can match only at the front, so this is a prefix test. The
    // trailing space in the pattern keeps a longer number such as 0.2.20 from passing.
    EXPECT_EQ(std::string(v).rfind("quilvane-0.2.2 ", 0), 0u) << v;
}

// The lower bound 1/256 is exact in binary, so both limits can be tested without tolerance.
// nextafter gives the nearest double outside each of them, which must already be refused.
TEST(RatioTest, ClosedRangeWithNanOutside) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double ratio;
        int valid;
    } cases[] = {
        {0.00390625, 1},
        {256.0, 1},
        {1.0, 1},
        {std::nextafter(0.00390625, 0.0), 0},
        {std::nextafter(256.0, inf), 0},
        {0.0, 0},
        {-1.0, 0},
        {inf, 0},
        {-inf, 0},
        {std::nan(""), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(src_is_valid_ratio(c.ratio), c.valid) << c.ratio;
    EXPECT_EQ(SRC_RATIO_MIN, 0.00390625);
    EXPECT_EQ(SRC_RATIO_MAX, 256.0);
}

// ---- creation and lookups ---------------------------------------------------

TEST(Creation, IdIsCheckedBeforeChannels) {
    // The case {7, 0} breaks both rules and must give the converter code. The last case shows that
    // a sinc converter refuses 129 channels, a count the linear converter accepts in the next
    // test.
    const struct {
        int id, channels, code;
    } cases[] = {
        {5, 1, SRC_E_BAD_CONVERTER}, {-1, 1, SRC_E_BAD_CONVERTER}, {7, 0, SRC_E_BAD_CONVERTER},
        {INT_MIN, 1, SRC_E_BAD_CONVERTER}, {3, 0, SRC_E_CHANNELS}, {4, -2, SRC_E_CHANNELS},
        {0, 0, SRC_E_CHANNELS}, {1, 129, SRC_E_CHANNELS},
    };
    for (const auto &c : cases) {
        // A number that is no error code, so a creation that leaves the variable unwritten is
        // noticed.
        int error = -99;
        EXPECT_EQ(src_new(c.id, c.channels, &error), nullptr) << c.id << "," << c.channels;
        EXPECT_EQ(error, c.code) << c.id << "," << c.channels;
        EXPECT_EQ(src_new(c.id, c.channels, nullptr), nullptr);
    }
}

TEST(Creation, NewObjectsOfEveryConverter) {
    // 128 channels is the largest count tested for a sinc converter, just under the 129 refused
    // above, while zero order hold and linear go beyond it.
    const struct {
        int id, channels;
    } cases[] = {{0, 1}, {1, 128}, {2, 7}, {3, 1}, {3, 300}, {4, 129}};
    for (const auto &c : cases) {
        int error = -99;
        SRC_STATE *s = src_new(c.id, c.channels, &error);
        ASSERT_NE(s, nullptr) << c.id << "," << c.channels;
        EXPECT_EQ(error, SRC_E_OK);
        EXPECT_EQ(src_get_channels(s), c.channels);
        EXPECT_EQ(src_error(s), SRC_E_OK);
        // A new object is in process mode with no supply function, and its ratio of 0.0 means that
        // the first block will set it.
        EXPECT_EQ(s->mode, PROCESS_MODE);
        EXPECT_EQ(s->cur_ratio, 0.0);
        EXPECT_EQ(s->feed, nullptr);
        // Deleting returns null, so a caller can write s = src_delete(s) and keep no dangling
        // pointer.
        EXPECT_EQ(src_delete(s), nullptr);
    }
    // A null error out is simply not written.
    SRC_STATE *s = src_new(SRC_CONV_LINEAR, 2, nullptr);
    ASSERT_NE(s, nullptr);
    src_delete(s);
}

TEST(Lookups, NamesAndDescriptionsOfEveryId) {
    const struct {
        int id;
        const char *name;
        const char *description;
    } cases[] = {
        {0, "Best Sinc Interpolator", "Band limited sinc interpolation, best quality, 144dB SNR, 96% BW."},
        {1, "Medium Sinc Interpolator", "Band limited sinc interpolation, medium quality, 121dB SNR, 90% BW."},
        {2, "Fastest Sinc Interpolator", "Band limited sinc interpolation, fastest, 97dB SNR, 80% BW."},
        {3, "ZOH Interpolator", "Zero order hold interpolator, very fast, poor quality."},
        {4, "Linear Interpolator", "Linear interpolator, very fast, poor quality."},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(src_get_name(c.id), c.name);
        EXPECT_STREQ(src_get_description(c.id), c.description);
        // Both lookups hand out static text; for the names, repeated calls must return the very
        // same pointer.
        EXPECT_EQ(src_get_name(c.id), src_get_name(c.id));
    }
    for (int id : {5, -1, 100, INT_MIN}) {
        EXPECT_EQ(src_get_name(id), nullptr) << id;
        EXPECT_EQ(src_get_description(id), nullptr) << id;
    }
}

// ---- null objects and queries -----------------------------------------------

TEST(NullObject, QueriesGiveFixedValues) {
    int error = -99;
    EXPECT_EQ(src_delete(nullptr), nullptr);
    EXPECT_EQ(src_reset(nullptr), SRC_E_NULL_STATE);
    EXPECT_EQ(src_set_ratio(nullptr, 300.0), SRC_E_NULL_STATE) << "object tested before ratio";
    // Negative, so it cannot be mistaken for a channel count.
    EXPECT_EQ(src_get_channels(nullptr), -2);
    // A null object reads as "no error", so a 0 from src_error does not prove that there is an
    // object.
    EXPECT_EQ(src_error(nullptr), 0);
    EXPECT_EQ(src_clone(nullptr, &error), nullptr);
    EXPECT_EQ(error, SRC_E_NULL_STATE);
    EXPECT_EQ(src_clone(nullptr, nullptr), nullptr);
    SRC_DATA data{};
    data.ratio = 1.0;
    // With both arguments null the state's code comes back, which shows that the object is tested
    // before the block.
    EXPECT_EQ(src_process(nullptr, nullptr), SRC_E_NULL_STATE);
    EXPECT_EQ(src_process(nullptr, &data), SRC_E_NULL_STATE);
}

TEST_F(FrameWithProbe, SetRatioStoresOnlyValidRatios) {
    // Starts from a valid ratio other than the unset 0.0, so that a refused call which cleared the
    // field would be seen.
    state->cur_ratio = 2.0;
    EXPECT_EQ(src_set_ratio(state, 300.0), SRC_E_RATIO_RANGE);
    EXPECT_EQ(src_set_ratio(state, std::nan("")), SRC_E_RATIO_RANGE);
    EXPECT_EQ(state->cur_ratio, 2.0);
    EXPECT_EQ(src_set_ratio(state, 256.0), SRC_E_OK);
    EXPECT_EQ(state->cur_ratio, 256.0);
    EXPECT_EQ(state->last_error, 0) << "records nothing";
}

TEST_F(FrameWithProbe, ResetCallsTheFamilyFirstThenClearsTheStreamFields) {
    // Used only for its address, to check that reset leaves feed_data pointing to the same place.
    int dummy = 0;
    state->mode = CALLBACK_MODE;
    state->feed = [](void *, float **) -> long { return 0; };
    state->feed_data = &dummy;
    // Each field gets a value that differs from its cleared one, so that a field forgotten by
    // reset stands out below.
    state->pending_frames = 7;
    state->pending_in = in;
    state->cur_ratio = 2.0;
    state->carry_pos = 0.5;
    state->last_error = SRC_E_MODE;
    EXPECT_EQ(src_reset(state), SRC_E_OK);
    EXPECT_EQ(probe.reset_calls, 1);
    EXPECT_EQ(probe.cur_ratio_at_reset, 2.0) << "the family's reset runs before the frame's fields are cleared";
    EXPECT_EQ(state->pending_frames, 0);
    EXPECT_EQ(state->pending_in, nullptr);
    EXPECT_EQ(state->cur_ratio, 0.0);
    EXPECT_EQ(state->carry_pos, 0.0);
    EXPECT_EQ(state->last_error, 0);
    // A callback object must stay usable after a reset. Clearing these fields would leave it
    // without input or turn it into a process-mode object.
    EXPECT_EQ(state->mode, CALLBACK_MODE) << "mode and supply function are kept";
    EXPECT_NE(state->feed, nullptr);
    EXPECT_EQ(state->feed_data, &dummy);
}

TEST_F(FrameWithProbe, CloneReportsItsOutcome) {
    int error = -99;
    state->cur_ratio = 1.5;
    SRC_STATE *copy = src_clone(state, &error);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(error, SRC_E_OK);
    EXPECT_EQ(copy->cur_ratio, 1.5);
    src_delete(copy);

    // A null from the family's clone comes back to the caller as SRC_E_NOMEM, and with no error
    // pointer given, as null alone.
    probe.clone_fails = true;
    error = -99;
    EXPECT_EQ(src_clone(state, &error), nullptr);
    EXPECT_EQ(error, SRC_E_NOMEM);
    EXPECT_EQ(src_clone(state, nullptr), nullptr);
}

// ---- src_process: checks in order ------------------------------------------

TEST_F(FrameWithProbe, ChecksInTheirOrder) {
    // Each case breaks every check from its own on, so only the order decides
    // which code comes back.
    const float *nullin = nullptr;
    // Typed null pointers for the table below, whose rows otherwise hold the fixture's own arrays.
    float *nullout = nullptr;
    struct Case {
        const char *what;
        int mode;
        bool null_block;
        const float *data_in;
        long in_frames;
        float *data_out;
        long out_frames;
        double ratio;
        int code;
    };
    // Each row repairs the fault that the previous row reported and leaves the later ones in
    // place. The last row has a valid ratio, so the shared array is the one fault left.
    const Case cases[] = {
        {"mode before block", CALLBACK_MODE, true, nullin, 5, nullout, 5, 0.0, SRC_E_MODE},
        {"block before pointers", PROCESS_MODE, true, nullin, 5, nullout, 5, 0.0, SRC_E_NULL_DATA},
        {"input pointer before ratio", PROCESS_MODE, false, nullin, 5, nullout, 5, 0.0, SRC_E_NULL_DATA_PTR},
        {"output pointer before ratio", PROCESS_MODE, false, in, 5, nullout, 5, 0.0, SRC_E_NULL_DATA_PTR},
        {"ratio before overlap", PROCESS_MODE, false, in, 5, in, 5, 0.0, SRC_E_RATIO_RANGE},
        {"overlap", PROCESS_MODE, false, in, 5, in, 5, 1.0, SRC_E_OVERLAP},
    };
    for (const Case &c : cases) {
        // The mode is written straight into the state, since a probe object is not created through
        // src_callback_new.
        state->mode = c.mode;
        // SRC_DATA takes both pointers first and then both counts, unlike the order in Case. 11
        // and 12 are marks in the result fields, which a refused call must leave standing.
        SRC_DATA data{c.data_in, c.data_out, c.in_frames, c.out_frames, 11, 12, 0, c.ratio};
        EXPECT_EQ(src_process(state, c.null_block ? nullptr : &data), c.code) << c.what;
        EXPECT_EQ(data.in_frames_used, 11) << c.what;
        EXPECT_EQ(data.out_frames_made, 12) << c.what;
    }
    EXPECT_EQ(probe.constant_calls + probe.varying_calls, 0);
    EXPECT_EQ(state->cur_ratio, 0.0) << "a failed call leaves the object as it was";
    EXPECT_EQ(state->last_error, 0) << "src_process records nothing";
}

TEST_F(FrameWithProbe, NullPointersPassWhenTheirCountIsNotPositive) {
    // The input count is negative and the output count zero, so neither null pointer would be
    // used. 3 and 4 are stale results from an imagined earlier call.
    SRC_DATA data{nullptr, nullptr, -5, 0, 3, 4, 0, 1.0};
    EXPECT_EQ(src_process(state, &data), SRC_E_OK);
    EXPECT_EQ(data.in_frames, 0) << "a negative count is stored back as 0";
    EXPECT_EQ(probe.constant_calls, 1);
    // The slot already sees the corrected count and zeroed results, so a converter family may rely
    // on both without checking them itself.
    EXPECT_EQ(probe.seen.in_frames, 0);
    EXPECT_EQ(probe.seen.in_frames_used, 0);
    EXPECT_EQ(probe.seen.out_frames_made, 0);
    EXPECT_EQ(data.in_frames_used, 0);
    EXPECT_EQ(data.out_frames_made, 0);
}

TEST_F(FrameWithProbe, RatioBoundsAndNegativeCountsOfARefusedBlock) {
    const double ratios[] = {0.00390625, 256.0, std::nan(""), 0.0, 300.0, std::nextafter(0.00390625, 0.0)};
    const int codes[] = {SRC_E_OK, SRC_E_OK, SRC_E_RATIO_RANGE, SRC_E_RATIO_RANGE, SRC_E_RATIO_RANGE,
                         SRC_E_RATIO_RANGE};
    for (int i = 0; i < 6; ++i) {
        // Both counts are negative, so the block itself shows whether the frame got past the ratio
        // check: they turn to 0 if it did and stay as they were if not.
        SRC_DATA data{in, out, -3, -4, 0, 0, 0, ratios[i]};
        // The accepted ratios are stored in the state, so it is cleared each time to let every
        // ratio arrive as that of a first block.
        state->cur_ratio = 0.0;
        EXPECT_EQ(src_process(state, &data), codes[i]) << ratios[i];
        if (codes[i] != SRC_E_OK) {
            EXPECT_EQ(data.in_frames, -3) << "counts are normalised only after the ratio check";
            EXPECT_EQ(data.out_frames, -4);
        } else {
            EXPECT_EQ(data.in_frames, 0);
            EXPECT_EQ(data.out_frames, 0);
        }
    }
}

TEST_F(FrameWithProbe, OverlapOfInputAndOutputAreas) {
    // Two channels: a frame is 8 bytes. Addresses are offsets into one array.
    float area[256];
    // Byte offsets allow a shift smaller than a frame, but they must stay multiples of 4 to point
    // at a float.
    const auto at = [&](int bytes) { return reinterpret_cast<float *>(reinterpret_cast<char *>(area) + bytes); };
    // The rows fit one rule. An input that starts below the output must end at or before the
    // output's start; otherwise it must start at or after the output's end. Ten frames are 80
    // bytes, so input at 0 with output at 80 just passes, and output at 76 does not.
    const struct {
        int in_offset;
        long in_frames;
        int out_offset;
        long out_frames;
        int code;
    } cases[] = {
        {0, 10, 80, 10, SRC_E_OK},        // input ends exactly where output starts
        {0, 10, 76, 10, SRC_E_OVERLAP},   // input runs 4 bytes into the output
        {80, 10, 0, 10, SRC_E_OK},        // output below: only its extent counts
        {40, 0, 0, 10, SRC_E_OVERLAP},    // even with no input frames
        {0, 0, 0, 0, SRC_E_OK},           // equal starts pass only with no output
        {0, 5, 0, 0, SRC_E_OK},
        {0, 0, 0, 1, SRC_E_OVERLAP},
        {0, 0, 8, 1, SRC_E_OK},           // a zero-extent input is a point below the output
    };
    for (const auto &c : cases) {
        SRC_DATA data{at(c.in_offset), at(c.out_offset), c.in_frames, c.out_frames, 0, 0, 0, 1.0};
        EXPECT_EQ(src_process(state, &data), c.code)
            << "in +" << c.in_offset << " x" << c.in_frames << ", out +" << c.out_offset << " x" << c.out_frames;
    }
}

TEST_F(FrameWithProbe, OverlapUsesTheCountsAfterNormalisation) {
    float area[64];
    // Both areas start at the same address, which is allowed only with an empty output. The count
    // of -1 must therefore be turned to 0 before the overlap test.
    SRC_DATA data{area, area, 5, -1, 0, 0, 0, 1.0};
    EXPECT_EQ(src_process(state, &data), SRC_E_OK) << "out_frames -1 reads as 0";
    // The output starts two floats, or one frame, above the input, so an input of no frames ends
    // before it.
    SRC_DATA below{area, area + 2, -7, 4, 9, 9, 0, 1.0};
    EXPECT_EQ(src_process(state, &below), SRC_E_OK) << "in_frames -7 reads as 0: a point below the output";
    EXPECT_EQ(below.in_frames, 0);
}

TEST_F(FrameWithProbe, HugeAreasDoNotWrapAroundTheAddressSpace) {
    // An extent that cannot be represented must not wrap to a small one.
    float area[8];
    // Where long is as wide as a pointer, LONG_MAX frames of 8 bytes wrap round to -8. The input
    // would then seem to end below the output, 16 bytes above its start, and the block would pass.
    SRC_DATA data{area, area + 4, LONG_MAX, 1, 0, 0, 0, 1.0};
    EXPECT_EQ(src_process(state, &data), SRC_E_OVERLAP);
}

TEST_F(FrameWithProbe, FirstBlockAdoptsItsRatioAndRunsConstant) {
    SRC_DATA data{in, out, 4, 4, 0, 0, 0, 3.0};
    EXPECT_EQ(src_process(state, &data), SRC_E_OK);
    EXPECT_EQ(probe.constant_calls, 1);
    EXPECT_EQ(probe.ratio_in_force_at_call, 3.0);
    EXPECT_EQ(state->cur_ratio, 3.0);
}

TEST_F(FrameWithProbe, SlotChoiceFollowsTheRatioDifference) {
    // The limit is an absolute difference of 1e-15, not a relative one. Nine steps of 2^-53 are
    // 9.99e-16 and still count as constant. The hexadecimal constants make these sums exact, so no
    // rounding decides a row.
    const struct {
        double in_force, block;
        bool constant;
    } cases[] = {
        {1.0, 1.0, true},
        {1.0, 1.0 + 1e-12, false},
        // Four units of the last place above 1 (8.9e-16) lie within 1e-15,
        // five (1.1e-15) do not; below 1 the units are half as large.
        {1.0, 1.0 + 4 * 0x1p-52, true},
        {1.0, 1.0 + 5 * 0x1p-52, false},
        {1.0, 1.0 - 9 * 0x1p-53, true},
        {1.0 - 9 * 0x1p-53, 1.0 + 0x1p-52, false},  // 1.2e-15 apart across 1
        {2.0, 0.5, false},
        {0.001, 2.0, true},          // unset (below the minimum): adopts the block's ratio
    };
    for (const auto &c : cases) {
        // One state and one probe serve all rows, so the counters and the ratio in force are set
        // anew for each.
        probe.constant_calls = probe.varying_calls = 0;
        state->cur_ratio = c.in_force;
        SRC_DATA data{in, out, 4, 4, 0, 0, 0, c.block};
        EXPECT_EQ(src_process(state, &data), SRC_E_OK);
        EXPECT_EQ(probe.constant_calls, c.constant ? 1 : 0) << c.in_force << " -> " << c.block;
        EXPECT_EQ(probe.varying_calls, c.constant ? 0 : 1) << c.in_force << " -> " << c.block;
    }
}

TEST_F(FrameWithProbe, TheSlotsResultIsReturnedUnchanged) {
    // The slot's result and the recorded error are two different codes, so the checks show both
    // that the result is passed on and that it does not replace the recorded one.
    probe.result = SRC_E_STAGING_LEN;
    state->last_error = SRC_E_MODE;
    SRC_DATA data{in, out, 4, 4, 0, 0, 0, 1.0};
    EXPECT_EQ(src_process(state, &data), SRC_E_STAGING_LEN);
    EXPECT_EQ(src_error(state), SRC_E_MODE) << "src_process leaves the recorded code alone";
}

// ---- src_simple -------------------------------------------------------------

TEST(Simple, CreationFailureLeavesTheBlockAlone) {
    // The converter is created before the block is marked as final, so a failed creation leaves
    // end_of_input at 0 and the caller can use the same block again.
    float in[4] = {1, 2, 3, 4}, out[16];
    SRC_DATA data{in, out, 4, 16, 0, 0, 0, 2.0};
    EXPECT_EQ(src_simple(&data, 9, 1), SRC_E_BAD_CONVERTER);
    EXPECT_EQ(data.end_of_input, 0);
    EXPECT_EQ(src_simple(&data, SRC_CONV_ZOH, 0), SRC_E_CHANNELS);
    // The converter id and channel count are valid here, so the null block is what gets reported.
    EXPECT_EQ(src_simple(nullptr, SRC_CONV_ZOH, 1), SRC_E_NULL_DATA);
}

TEST(Simple, ConvertsOneBlockAsAWholeStream) {
    float in[4] = {1, 2, 3, 4}, out[16] = {};
    SRC_DATA data{in, out, 4, 16, 0, 0, 0, 2.0};
    EXPECT_EQ(src_simple(&data, SRC_CONV_ZOH, 1), SRC_E_OK);
    // The caller left this at 0; src_simple sets it because the block is the whole stream.
    EXPECT_EQ(data.end_of_input, 1);
    EXPECT_EQ(data.in_frames_used, 4);
    // One frame more than 4 * 2.0. The output has room for 16, so the count comes from the
    // converter and not from a full buffer.
    EXPECT_EQ(data.out_frames_made, 9);
    SRC_DATA bad{in, out, 4, 16, 0, 0, 0, 0.0};
    EXPECT_EQ(src_simple(&bad, SRC_CONV_LINEAR, 1), SRC_E_RATIO_RANGE);
}

}  // namespace

// Needs C linkage: the function is compiled as C, and a C++ declaration would look for a mangled
// name when linking.
extern "C" int quilvane_c_header_check(void);

// A result of 0 means success. The call also shows that the library's functions can be linked from
// a C translation unit.
TEST(CHeader, CompilesAsStrictC99AndWorksFromC) { EXPECT_EQ(quilvane_c_header_check(), 0); }
