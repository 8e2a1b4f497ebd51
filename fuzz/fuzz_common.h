// Pieces shared by the fuzz targets: choices decoded from the fuzz input
// that lean towards the values where faults hide, and a guarded output
// buffer that catches writes past its capacity.
#ifndef QUILVANE_FUZZ_COMMON_H
#define QUILVANE_FUZZ_COMMON_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "quilvane.h"

// A broken host invariant: report it and crash so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, \
                         #cond);                                                      \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

// For the loops over every sample that only make or copy data: they hold no
// decision worth the fuzzer's attention, and tracing them cost a fifth of
// the run time.
#define FUZZ_NOT_TRACED __attribute__((no_sanitize("coverage")))

namespace fuzz {

inline bool is_defined_code(int code) { return code >= SRC_E_OK && code < SRC_E_MAX; }

// Converter ids: mostly real ones, sometimes the neighbours and the extremes.
inline int pick_converter(FuzzedDataProvider &in) {
    static const int odd[] = {5, -1, 7, 255, std::numeric_limits<int>::min(),
                              std::numeric_limits<int>::max()};
    if (in.ConsumeIntegralInRange<int>(0, 15) != 0)
        return in.ConsumeIntegralInRange<int>(0, 4);
    return odd[in.ConsumeIntegralInRange<int>(0, 5)];
}

// Channel counts: small ones mostly (they cover all kernels), sometimes the
// bounds. 128 channels of the best table allocate ~56 MB, so rarely.
inline int pick_channels(FuzzedDataProvider &in) {
    static const int odd[] = {0, -1, 129, std::numeric_limits<int>::min(), 128, 32};
    const int sel = in.ConsumeIntegralInRange<int>(0, 31);
    if (sel != 0)
        return in.ConsumeIntegralInRange<int>(1, sel < 24 ? 8 : 16);
    return odd[in.ConsumeIntegralInRange<int>(0, 5)];
}

// Ratios: anywhere in the range, its ends and just past them, and the
// values no ratio check may let through.
inline double pick_ratio(FuzzedDataProvider &in) {
    const double inf = std::numeric_limits<double>::infinity();
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: return SRC_RATIO_MIN;
    case 1: return SRC_RATIO_MAX;
    case 2: return std::nextafter(SRC_RATIO_MIN, 0.0);
    case 3: return std::nextafter(SRC_RATIO_MAX, inf);
    case 4: {
        static const double bad[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0,
                                     -1.0, 300.0, -0.0, 1e-300};
        return bad[in.ConsumeIntegralInRange<int>(0, 7)];
    }
    case 5: return 1.0;
    case 6: return 1.0 + in.ConsumeFloatingPointInRange<double>(-1e-9, 1e-9);
    case 7: {  // log-uniform over the whole range
        const double e = in.ConsumeFloatingPointInRange<double>(-8.0, 8.0);
        return std::exp2(e);
    }
    default: {
        static const double common[] = {0.5, 2.0, 44100.0 / 48000.0, 48000.0 / 44100.0,
                                        0.25, 4.0, 1.0 / 3.0, 3.0};
        return common[in.ConsumeIntegralInRange<int>(0, 7)];
    }
    }
}

// Samples: mostly ordinary audio, with a share of the values that stress
// the arithmetic (NaN, infinities, denormals, huge numbers).
inline float pick_sample(FuzzedDataProvider &in) {
    const int sel = in.ConsumeIntegralInRange<int>(0, 63);
    if (sel == 0) {
        uint32_t bits = in.ConsumeIntegral<uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    if (sel == 1) {
        static const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(), 1e-40f, -0.0f};
        return odd[in.ConsumeIntegralInRange<int>(0, 7)];
    }
    return static_cast<float>(in.ConsumeIntegralInRange<int>(-32768, 32767)) / 32768.0f;
}

// Input frames from a few bytes of the fuzz input: a kind of signal and a
// seed, so that a block costs the decoder the same whatever its length and
// one input can carry streams long enough to wrap the sinc staging buffer.
FUZZ_NOT_TRACED inline void fill_samples(FuzzedDataProvider &in, float *out, size_t count) {
    const int kind = in.ConsumeIntegralInRange<int>(0, 7);
    uint32_t seed = in.ConsumeIntegral<uint32_t>();
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    const double step = 0.5 * static_cast<double>(seed & 0xffffu) / 65536.0;
    // One loop per kind, so that the choice is not made (and traced) again
    // for every sample.
    switch (kind) {
    case 0:
        std::fill_n(out, count, 0.0f);
        break;
    case 1:
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(next()) * 0x1p-32f - 0.5f;
        break;
    case 2:  // denormals
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(1e-40 * std::sin(step * static_cast<double>(i)));
        break;
    case 3:  // full-scale Nyquist
        for (size_t i = 0; i < count; ++i)
            out[i] = (i & 1) ? 1.0f : -1.0f;
        break;
    default:
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(0.7 * std::sin(step * static_cast<double>(i)));
        break;
    }
    // Now and then, values that are not ordinary numbers at a few places.
    if (kind >= 6 && count > 0) {
        static const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::max(), -1e30f, 1e-40f, -0.0f};
        for (int k = kind == 7 ? 8 : 1; k > 0; --k) {
            const uint32_t r = next();
            out[r % count] = odd[(r >> 24) & 7];
        }
    }
}

// An output area with guard floats on both sides, each holding a bit
// pattern the library never writes by accident.
class GuardedOutput {
  public:
    static constexpr size_t kGuard = 16;
    static constexpr uint32_t kPattern = 0x7fc0beefu;  // a quiet NaN with a payload

    FUZZ_NOT_TRACED explicit GuardedOutput(size_t samples)
        : store_(new float[samples + 2 * kGuard]), size_(samples + 2 * kGuard), samples_(samples) {
        float g;
        std::memcpy(&g, &kPattern, sizeof g);
        for (size_t i = 0; i < size_; ++i)
            store_[i] = g;
    }
    float *data() { return store_.get() + kGuard; }
    size_t samples() const { return samples_; }

    // Every float outside [0, samples) still holds the pattern.
    bool guards_intact() const {
        for (size_t i = 0; i < kGuard; ++i) {
            uint32_t before, after;
            std::memcpy(&before, &store_[i], sizeof before);
            std::memcpy(&after, &store_[kGuard + samples_ + i], sizeof after);
            if (before != kPattern || after != kPattern)
                return false;
        }
        return true;
    }

  private:
    std::unique_ptr<float[]> store_;
    size_t size_;
    size_t samples_;
};

}  // namespace fuzz

#endif
