// The four sample format helpers against a plain reference of their rules,
// bit for bit, on arrays of exactly the given length, separately and in
// place. A count below 1 must leave the output untouched. What a NaN becomes
// on the way to integers is the library's choice, so only its range is
// checked (the undefined-behaviour sanitizer catches an unsafe conversion).
#include <climits>
#include <cmath>

#include "fuzz_common.h"

namespace {

short ref_float_to_short(float v) {
    const float x = v * 32768.0f;
    if (x >= 32767.0f)
        return 32767;
    if (x <= -32768.0f)
        return -32768;
    return static_cast<short>(std::lrintf(x));
}

int ref_float_to_int(float v) {
    // Double is needed because a float cannot hold 2147483647; it would round to 2147483648.
    // Scaling by a power of two is exact here: the largest float below 1 gives 2147483520, still
    // under the upper limit.
    const double x = static_cast<double>(v) * 2147483648.0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(std::lrint(x));
}

// The raw bit patterns bring in NaNs, infinities, subnormals and negative zero.
float any_float(FuzzedDataProvider &in) {
    if (in.ConsumeBool())
        return fuzz::pick_sample(in);
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 3);
    const int sel = in.ConsumeIntegralInRange<int>(0, 15);
    int count;
    if (sel == 0)
        count = -in.ConsumeIntegralInRange<int>(0, 5);
    else if (sel == 1)
        count = INT_MIN;
    else
        count = in.ConsumeIntegralInRange<int>(1, 2048);
    // Clamped before the cast, since a negative count would turn into a huge size_t.
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    const size_t alloc = n > 0 ? n : 1;  // a real, one-element array for counts below 1

    switch (which) {
    case 0: {
        std::vector<short> src(alloc);
        for (auto &s : src)
            s = in.ConsumeIntegral<short>();
        std::vector<float> out(alloc, -9.0f);
        src_short_to_float_array(src.data(), out.data(), count);
        // Runs to alloc, not n, so that with a count below 1 the single -9.0f is still checked.
        for (size_t i = 0; i < alloc; ++i) {
            const float want = i < n ? static_cast<float>(src[i] * 0.000030517578125) : -9.0f;
            // Comparing bytes tells 0.0f from -0.0f, which == would not.
            FUZZ_CHECK(std::memcmp(&out[i], &want, sizeof want) == 0);
        }
        break;
    }
    case 1: {
        std::vector<float> src(alloc);
        for (auto &f : src)
            f = any_float(in);
        std::vector<short> out(alloc, 1234);
        src_float_to_short_array(src.data(), out.data(), count);
        // In place: the shorts are written over the floats they come from.
        std::vector<float> shared(src);
        // Short i covers bytes 2i and 2i+1, which belong to float i/2, so an upward walk
        // overwrites only floats it has already read.
        src_float_to_short_array(shared.data(), reinterpret_cast<short *>(shared.data()), count);
        std::vector<short> in_place(alloc);
        std::memcpy(in_place.data(), shared.data(), n * sizeof(short));
        for (size_t i = 0; i < n; ++i) {
            if (!std::isnan(src[i]))
                FUZZ_CHECK(out[i] == ref_float_to_short(src[i]));
            // Holds for NaN too: both runs must agree even where the reference has no say.
            FUZZ_CHECK(in_place[i] == out[i]);
        }
        // Bytes again, because src[0] may be a NaN, which never equals itself.
        if (n == 0)
            FUZZ_CHECK(out[0] == 1234 && std::memcmp(shared.data(), src.data(), sizeof(float)) == 0);
        break;
    }
    case 2: {
        std::vector<int> src(alloc);
        // The values near the limits exercise rounding to float, whose spacing there is 128:
        // INT_MAX becomes 1.0f, while INT_MAX - 100 becomes the next float below it.
        for (auto &v : src)
            v = in.ConsumeBool() ? in.ConsumeIntegral<int>()
                                 : (in.ConsumeBool() ? INT_MAX - in.ConsumeIntegralInRange<int>(0, 200)
                                                     : INT_MIN + in.ConsumeIntegralInRange<int>(0, 200));
        std::vector<float> out(alloc, -9.0f);
        src_int_to_float_array(src.data(), out.data(), count);
        std::vector<int> shared(src);
        src_int_to_float_array(shared.data(), reinterpret_cast<float *>(shared.data()), count);
        for (size_t i = 0; i < alloc; ++i) {
            const float want = i < n ? static_cast<float>(src[i] * 4.656612873077393e-10) : -9.0f;
            FUZZ_CHECK(std::memcmp(&out[i], &want, sizeof want) == 0);
            // After the in-place run these ints hold float bits, hence the byte comparison.
            if (i < n)
                FUZZ_CHECK(std::memcmp(&shared[i], &want, sizeof want) == 0);
            else
                FUZZ_CHECK(shared[i] == src[i]);
        }
        break;
    }
    default: {
        std::vector<float> src(alloc);
        for (auto &f : src)
            f = any_float(in);
        std::vector<int> out(alloc, 1234);
        src_float_to_int_array(src.data(), out.data(), count);
        std::vector<float> shared(src);
        src_float_to_int_array(shared.data(), reinterpret_cast<int *>(shared.data()), count);
        for (size_t i = 0; i < alloc; ++i) {
            int in_place;
            std::memcpy(&in_place, &shared[i], sizeof in_place);
            // Reached only when n is 0, for the one spare element.
            if (i >= n) {
                FUZZ_CHECK(out[i] == 1234 && std::memcmp(&shared[i], &src[i], sizeof(float)) == 0);
                continue;
            }
            if (!std::isnan(src[i]))
                FUZZ_CHECK(out[i] == ref_float_to_int(src[i]));
            FUZZ_CHECK(in_place == out[i]);
        }
        break;
    }
    }
    return 0;
}
