// The sample format helpers: exact scales, clip limits, rounding ties, the
// values chosen for NaN, empty counts and conversion in place.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "quilvane.h"

namespace {

// Table-driven checks feed one value at a time to the four array converters and compare results
// with EXPECT_EQ, so a difference in the last bit fails. Full scale is 32768 for shorts and
// 2147483648 for ints, which maps the integer range onto -1.0 up to about 1.0. Later tests pass
// whole arrays: there and back, with counts that ask for no work, and with input and output
// sharing one buffer. Outputs start at values no case expects, so an element left unwritten shows
// up.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The largest float under 1 is 1 - 2^-24. Scaled by 2^31 it gives 2147483648 - 128 = 2147483520,
// the largest int result reached without clipping.
const float kBelowOne = std::nextafter(1.0f, 0.0f);

// Dividing by a power of two changes only the exponent, so every short has an exact float: 32767 /
// 32768 is 0.999969482421875.
TEST(SampleFormat, ShortToFloatIsExactlyOneIn32768) {
    const struct {
        short in;
        float out;
    } cases[] = {{-32768, -1.0f}, {32767, 0.999969482421875f}, {1, 0.000030517578125f},
                 {16384, 0.5f},   {0, 0.0f},                   {-1, -0.000030517578125f}};
    for (const auto &c : cases) {
        float out = 99.0f;
        src_short_to_float_array(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// Ties go to the even neighbour after scaling: 1.5 and 2.5 both give 2, and 32766.5 gives 32766.
// The negative end needs no clip at -32767.5, since -32768 fits in a short.
TEST(SampleFormat, FloatToShortClipsAndRoundsTiesToEven) {
    const struct {
        float in;
        short out;
    } cases[] = {
        {1.0f, 32767},           {2.0f, 32767},          {kInf, 32767},
        {0.99998f, 32767},       {-1.0f, -32768},        {-2.0f, -32768},
        // x within half a unit of 32768, which rounding alone would make
        // 32768 and wrap: only the clip keeps these at 32767.
        {32767.5f / 32768, 32767}, {0.99999f, 32767},    {0x1.fffffep-1f, 32767},
        {-kInf, -32768},         {0.5f / 32768, 0},      {1.5f / 32768, 2},
        {2.5f / 32768, 2},       {32766.5f / 32768, 32766}, {-0.5f / 32768, 0},
        {-1.5f / 32768, -2},     {-32767.5f / 32768, -32768}, {0.5f, 16384},
        {-0.0f, 0},              {1e-40f, 0},            {kNaN, 0},
        {-kNaN, 0},
    };
    for (const auto &c : cases) {
        short out = 12345;
        src_float_to_short_array(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// A float keeps 24 significant bits, so INT_MAX rounds up to 2^31 and yields exactly 1.0, while
// 2147483520 is 128 x (2^24 - 1) and converts without rounding.
TEST(SampleFormat, IntToFloatRoundsToNearestFloat) {
    const struct {
        int in;
        float out;
    } cases[] = {
        {INT_MAX, 1.0f},         {INT_MIN, -1.0f},           {1, 4.656612873077393e-10f},
        {2147483520, kBelowOne}, {1073741824, 0.5f},         {0, 0.0f},
        {-1, -4.656612873077393e-10f},
    };
    for (const auto &c : cases) {
        float out = 99.0f;
        src_int_to_float_array(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// 1.0f scales to 2147483648, one more than an int can hold, so it must be clipped before the
// conversion. The hex inputs are ties: 0x1p-32f, 0x3p-32f and 0x5p-32f scale to 0.5, 1.5 and 2.5.
TEST(SampleFormat, FloatToIntClipsAndRoundsTiesToEven) {
    const struct {
        float in;
        int out;
    } cases[] = {
        {1.0f, INT_MAX},        {2.0f, INT_MAX},       {kInf, INT_MAX},       {kBelowOne, 2147483520},
        {-1.0f, INT_MIN},       {-2.0f, INT_MIN},      {-kInf, INT_MIN},      {0.5f, 1073741824},
        {0x1p-32f, 0},          {0x3p-32f, 2},         {0x5p-32f, 2},         {-0x1p-32f, 0},
        {-0x3p-32f, -2},        {-kBelowOne, -2147483520}, {-0.0f, 0},        {kNaN, 0},
        {-kNaN, 0},
    };
    for (const auto &c : cases) {
        int out = 12345;
        src_float_to_int_array(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(SampleFormat, EveryShortSurvivesTheRoundTrip) {
    std::vector<short> in;
    // The counter is an int because a short could never exceed SHRT_MAX and end the loop.
    for (int s = SHRT_MIN; s <= SHRT_MAX; ++s)
        in.push_back(static_cast<short>(s));
    const int n = static_cast<int>(in.size());
    std::vector<float> floats(in.size());
    std::vector<short> back(in.size());
    src_short_to_float_array(in.data(), floats.data(), n);
    src_float_to_short_array(floats.data(), back.data(), n);
    EXPECT_EQ(back, in);
    // Every 32-bit value that a float holds exactly comes back too.
    std::vector<int> ints;
    // The products run from INT_MIN to 2147418112, so none overflows, and with the low 16 bits
    // zero each fits a float's precision.
    for (int s = SHRT_MIN; s <= SHRT_MAX; ++s)
        ints.push_back(s * 65536);
    std::vector<float> f(ints.size());
    std::vector<int> ints_back(ints.size());
    src_int_to_float_array(ints.data(), f.data(), static_cast<int>(ints.size()));
    src_float_to_int_array(f.data(), ints_back.data(), static_cast<int>(ints.size()));
    EXPECT_EQ(ints_back, ints);
}

TEST(SampleFormat, CountsBelowOneTouchNothing) {
    const float floats[2] = {0.5f, 0.25f};
    const short shorts[2] = {1, 2};
    const int ints[2] = {1, 2};
    // INT_MIN catches code that negates or decrements the count before testing it, which would
    // overflow.
    for (int len : {0, -5, INT_MIN}) {
        float f[2] = {7, 7};
        short s[2] = {7, 7};
        int i[2] = {7, 7};
        src_short_to_float_array(shorts, f, len);
        src_int_to_float_array(ints, f, len);
        src_float_to_short_array(floats, s, len);
        src_float_to_int_array(floats, i, len);
        EXPECT_EQ(f[0], 7.0f);
        EXPECT_EQ(f[1], 7.0f);
        EXPECT_EQ(s[0], 7);
        EXPECT_EQ(s[1], 7);
        EXPECT_EQ(i[0], 7);
        EXPECT_EQ(i[1], 7);
    }
}

// Output starting at the input's address gives what separate arrays give.
TEST(SampleFormat, InPlaceWhereTheOutputIsNoWider) {
    const std::vector<float> floats = {0.5f, -1.0f, 1.0f, 0x3p-32f, -0.25f, 0.99998f, kNaN, 1e-3f, -0.75f};
    const int n = static_cast<int>(floats.size());

    std::vector<short> shorts(floats.size());
    src_float_to_short_array(floats.data(), shorts.data(), n);
    std::vector<float> buffer = floats;
    // Sample i is read at byte 4i and written at byte 2i, so a forward pass never overwrites a
    // float it has yet to read.
    src_float_to_short_array(buffer.data(), reinterpret_cast<short *>(buffer.data()), n);
    std::vector<short> in_place(floats.size());
    // Copying the bytes out avoids reading float storage through a short pointer.
    std::memcpy(in_place.data(), buffer.data(), in_place.size() * sizeof(short));
    EXPECT_EQ(in_place, shorts);

    std::vector<int> ints(floats.size());
    src_float_to_int_array(floats.data(), ints.data(), n);
    // The short conversion overwrote the front of the buffer, so it is refilled first.
    buffer = floats;
    src_float_to_int_array(buffer.data(), reinterpret_cast<int *>(buffer.data()), n);
    std::vector<int> ints_in_place(floats.size());
    std::memcpy(ints_in_place.data(), buffer.data(), ints_in_place.size() * sizeof(int));
    EXPECT_EQ(ints_in_place, ints);

    // The NaN became 0 in ints, so these floats compare equal to themselves and vector equality
    // works.
    std::vector<float> expected(ints.size());
    src_int_to_float_array(ints.data(), expected.data(), n);
    std::vector<int> ibuffer = ints;
    src_int_to_float_array(ibuffer.data(), reinterpret_cast<float *>(ibuffer.data()), n);
    std::vector<float> floats_in_place(ints.size());
    std::memcpy(floats_in_place.data(), ibuffer.data(), floats_in_place.size() * sizeof(float));
    EXPECT_EQ(floats_in_place, expected);
}

}  // namespace
