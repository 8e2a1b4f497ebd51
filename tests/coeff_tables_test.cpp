// The three filter tables as stored: known entries to the bit, the zero that
// ends each table, unit gain and the lobe structure of the windowed sinc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sinc/tables/coeff_table.h"

namespace {

struct TableCase {
    const char* name;
    const std::int32_t* step;
    const float* coeffs;
    int n;
    std::int32_t expected_step;
    // Entries 0, 1, step/2 (rounded down), step, 2 step, n-2 and n-1, each
    // printed to nine significant digits, which names a single float.
    const char* known[7];
    int sign_changes;
    int first_crossing;  // the first sign change lies between this entry and the next
};

const TableCase kCases[] = {
    {"best", &best_table.step, best_table.coeffs, BEST_TABLE_LEN, 2381,
     {"0.965728402", "0.965728164", "0.635882199", "0.034192387",
      "-0.0339556038", "-4.57490035e-12", "0.0"},
     137, 2465},
    {"medium", &medium_table.step, medium_table.coeffs, MEDIUM_TABLE_LEN, 491,
     {"0.91906321", "0.919057906", "0.632087529", "0.0798428506",
      "-0.0766264424", "-3.53636231e-09", "0.0"},
     41, 534},
    {"fastest", &fastest_table.step, fastest_table.coeffs, FASTEST_TABLE_LEN, 128,
     {"0.831472397", "0.831413984", "0.612460911", "0.158699229",
      "-0.131743684", "-1.22889674e-07", "0.0"},
     15, 153},
};

std::uint32_t bits_of(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class CoeffTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CoeffTable, KnownEntriesToTheBit) {
    const TableCase& t = GetParam();
    ASSERT_EQ(*t.step, t.expected_step);
    const int step = t.expected_step;
    const int index[7] = {0, 1, step / 2, step, 2 * step, t.n - 2, t.n - 1};
    for (int k = 0; k < 7; ++k) {
        const float want = std::strtof(t.known[k], nullptr);
        EXPECT_EQ(bits_of(t.coeffs[index[k]]), bits_of(want))
            << "entry " << index[k] << " is " << std::hexfloat << t.coeffs[index[k]]
            << ", want " << want << " (" << t.known[k] << ")";
    }
}

TEST_P(CoeffTable, OnlyTheLastEntryIsZero) {
    const TableCase& t = GetParam();
    EXPECT_EQ(bits_of(t.coeffs[t.n - 1]), 0u) << "the last entry must be +0.0";
    int zeros = 0;
    int first_zero = -1;
    for (int i = 0; i < t.n - 1; ++i) {
        if (t.coeffs[i] == 0.0f) {
            if (zeros++ == 0) first_zero = i;
        }
    }
    EXPECT_EQ(zeros, 0) << "first zero entry at " << first_zero;
    EXPECT_LT(t.coeffs[t.n - 2], 0.0f);
}

TEST_P(CoeffTable, UnitGain) {
    const TableCase& t = GetParam();
    double rest = 0.0;
    for (int i = 1; i < t.n; ++i) rest += t.coeffs[i];
    const double gain = t.coeffs[0] + 2.0 * rest;
    EXPECT_NEAR(gain, t.expected_step, 1e-8 * t.expected_step);
}

// Lobes of alternating sign, each peak lower than the one before, the first
// lobe peaking at entry 0 and the last lobe negative.
TEST_P(CoeffTable, LobesAlternateAndShrink) {
    const TableCase& t = GetParam();
    const int last = t.n - 2;  // the final zero belongs to no lobe
    int changes = 0;
    int first_crossing = -1;
    float peak = std::fabs(t.coeffs[0]);
    float lobe_peak = peak;
    ASSERT_GT(t.coeffs[0], 0.0f);
    for (int i = 1; i <= last; ++i) {
        const float a = std::fabs(t.coeffs[i]);
        if (std::signbit(t.coeffs[i]) != std::signbit(t.coeffs[i - 1])) {
            if (changes++ == 0) {
                first_crossing = i - 1;
            } else {
                EXPECT_LT(lobe_peak, peak) << "lobe ending at entry " << i - 1;
            }
            peak = lobe_peak;
            lobe_peak = a;
        } else if (a > lobe_peak) {
            lobe_peak = a;
        }
        if (changes == 0) EXPECT_LE(t.coeffs[i], t.coeffs[0]) << "entry " << i;
    }
    EXPECT_LT(lobe_peak, peak) << "last lobe";
    EXPECT_EQ(changes, t.sign_changes);
    EXPECT_EQ(first_crossing, t.first_crossing);
    EXPECT_TRUE(std::signbit(t.coeffs[last])) << "the last lobe must be negative";
}

INSTANTIATE_TEST_SUITE_P(AllTables, CoeffTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
