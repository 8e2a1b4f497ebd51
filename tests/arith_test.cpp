// The shortcuts of frame/arith.h that the converters' loops take instead of
// std::lrint and unit_fraction: the same values, to the bit, on random and
// on edge cases (ties, neighbours of whole numbers, the ends of the ranges).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/arith.h"
#include "valid_ratio.h"

namespace {

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(Arith, RintToLongIsLrint) {
    // Values whose nearest whole number fits a 32-bit long, so that lrint is
    // defined everywhere.
    std::vector<double> values = {0.0,  -0.0, 0.5,  1.5,  2.5,       1e-300,       0.49999999999999994,
                                  4096.5, 1073741823.5, std::nextafter(1073741824.0, 0.0), 1073741824.0, 1073741824.5, 2147483646.5,
                                  2147483647.0, -0.5, -1.5, -3.7, 1e9 + 0.5};
    for (double whole = 0.0; whole < 70000.0; whole += 1.0)
        for (const double v : {whole, whole + 0.5, whole + 0.25, whole + 0.75})
            for (const double near : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)})
                values.push_back(near);
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        const double scale = std::ldexp(1.0, static_cast<int>(random() % 31));
        values.push_back(std::uniform_real_distribution<double>(0.0, scale)(random));
    }
    for (const double v : values) {
        ASSERT_EQ(rint_to_long(v), std::lrint(v)) << v;
        if (v >= 0.0 && v < 1073741824.0)
            ASSERT_EQ(rint_to_long_in_range(v), std::lrint(v)) << v;
    }
}

// The walk of a position by a constant step, both ways, from many starts.
TEST(Arith, ConstantStepGivesUnitFractionAndLrint) {
    std::vector<double> increments;
    for (const double ratio : {48000.0 / 44100.0, 44100.0 / 48000.0, 44100.0 / 96000.0, 96000.0 / 44100.0,
                               1.0, 2.0, 0.5, 3.0, 1.0 / 256.0, 256.0, 0.70710678118654757, 1.0 / 3.0,
                               std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0)})
        increments.push_back(1.0 / ratio);
    for (const double inc : {1.0, 2.0, 255.0, 256.0, std::nextafter(1.0, 0.0), std::nextafter(2.0, 0.0),
                             std::nextafter(4.0, 0.0), 0.5, std::nextafter(255.0, 256.0)})
        increments.push_back(inc);
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> log_ratio(std::log(1.0 / 256.0), std::log(256.0));
    for (int i = 0; i < 300; ++i)
        increments.push_back(1.0 / valid_ratio(std::exp(log_ratio(random))));

    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (const double inc : increments) {
        const ConstantStep step(inc);
        std::vector<double> starts = {0.0, 0.5, std::nextafter(1.0, 0.0), 1e-300, std::nextafter(0.5, 0.0)};
        for (int i = 0; i < 20; ++i)
            starts.push_back(fraction(random));
        for (double frac : starts) {
            for (int n = 0; n < 2000; ++n) {
                const double s = frac + inc;
                const double expect = unit_fraction(s);
                const long expect_whole = std::lrint(s - expect);
                long whole = -1;
                const double got = step.next(frac, whole);
                ASSERT_EQ(bits(got), bits(expect)) << "inc " << inc << " from " << frac;
                ASSERT_EQ(whole, expect_whole) << "inc " << inc << " from " << frac;
                frac = got;
            }
        }
    }
}

}  // namespace
