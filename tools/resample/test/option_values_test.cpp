// The values of the command line, parsed directly: every accepted spelling
// and the near misses that must be refused.
#include <gtest/gtest.h>

#include <string>

#include "failure.h"
#include "option_values.h"

namespace {

using resample::parse_count;
using resample::parse_rate;
using resample::parse_ratio;
using resample::UsageError;

// Calls the parsers for rates, ratios, counts and gains directly, without running the tool.
// Accepted spellings are compared with exact values, and near misses must throw UsageError. Many
// of the refused texts sit just past a limit or add one stray character to a valid spelling.
TEST(OptionValues, RatesInEveryAcceptedSpelling) {
    const struct {
        const char *text;
        int hz;
    } cases[] = {
        {"48000", 48000}, {"48000.0", 48000}, {"48000.", 48000}, {"48k", 48000},
        {"48K", 48000},   {"44.1k", 44100},   {"44.100k", 44100}, {"22.05k", 22050},
        {"11.025k", 11025}, {"0.008k", 8}, {"1", 1}, {"2147483647", 2147483647},
        {"8000.000", 8000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_rate(c.text), c.hz) << c.text;
}

TEST(OptionValues, RatesRefused) {
    // A rate must come to a whole number of hertz after the k is applied: 44.1005k would be
    // 44100.5. It must also be at least 1 and fit an int, so 2147483648 is one too many. Signs and
    // exponents are refused even where the value would fit.
    for (const char *text : {"", "k", ".", "48kHz", "48 k", "-48000", "+48000", "48000.5",
                             "44.1005k", "4.8e4", "0", "0.0", "0k", "2147483648", "1e9",
                             "99999999999999999999", "48000x", "0x10", "48..0"}) {
        EXPECT_THROW(parse_rate(text), UsageError) << "'" << text << "'";
    }
}

TEST(OptionValues, RatiosAsDecimalsAndFractions) {
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"0.5", 0.5},          {"1/2", 0.5},       {"160/147", 160.0 / 147.0},
        {"147/160", 147.0 / 160.0}, {"2", 2.0},    {"1.25", 1.25},
        {"256", 256.0},        {"1/256", 1.0 / 256.0}, {"48000/44100", 48000.0 / 44100.0},
        {"1.5/3", 0.5},
    };
    // Compared without tolerance, so value() must give the very double that the division in the
    // table gives.
    for (const auto &c : cases)
        EXPECT_EQ(parse_ratio(c.text).value(), c.value) << c.text;
    // The fraction is kept as it was written, so that a rate times it is
    // exact.
    const resample::Ratio r = parse_ratio("160/147");
    // Multiplying first stays in whole numbers: 44100 * 160 = 7056000, and 7056000 / 147 = 48000.
    // Dividing 160 by 147 first would round before the rate is applied.
    EXPECT_EQ(44100.0 * r.numerator / r.denominator, 48000.0);
}

TEST(OptionValues, RatiosRefused) {
    // The limits are 1/256 and 256, both accepted above, so 257, 256.5 and 1/257 fall just
    // outside. 1e2 is refused for its exponent, since 100 is in range.
    for (const char *text : {"", "/", "1/", "/2", "1/0", "0/1", "0", "257", "1/257", "256.5",
                             "1/2/3", "nan", "inf", "-1", "-1/2", "1/-2", "a/b", "1 /2", "1e2"}) {
        EXPECT_THROW(parse_ratio(text), UsageError) << "'" << text << "'";
    }
}

TEST(OptionValues, Counts) {
    // The second argument is the highest count allowed, itself included: 8 passes and 9 throws.
    EXPECT_EQ(parse_count("1", 8, "job count"), 1);
    EXPECT_EQ(parse_count("8", 8, "job count"), 8);
    for (const char *text : {"", "0", "9", "-1", "+2", "2x", "1.0", " 2"})
        EXPECT_THROW(parse_count(text, 8, "job count"), UsageError) << "'" << text << "'";
}

}  // namespace

namespace {

TEST(OptionValues, Gains) {
    // Unlike a rate, a gain may carry a sign, and a dB suffix in either case shown, but with no
    // space before it. The lower limit of -120 is itself accepted, while -120.5 and 121 are
    // refused.
    const struct {
        const char *text;
        double db;
    } cases[] = {{"-3", -3.0}, {"+6", 6.0}, {"1.5", 1.5}, {"-3dB", -3.0}, {"0", 0.0}, {"-120", -120.0},
                 {".5db", 0.5}};
    for (const auto &c : cases)
        EXPECT_EQ(resample::parse_gain(c.text), c.db) << c.text;
    for (const char *text : {"", "-", "dB", "3 dB", "--3", "1e3", "121", "-120.5", "nan", "+-1"})
        EXPECT_THROW(resample::parse_gain(text), resample::UsageError) << "'" << text << "'";
}

}  // namespace
