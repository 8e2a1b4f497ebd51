/*
 * Turns the text of option values into checked numbers, ratios and libsndfile subtypes, and throws
 * UsageError for text it cannot take whole. Rates are read digit by digit in integers, to be
 * exact. Ratios and gains share a strict decimal reader that checks the spelling before strtod
 * sees it. The parsers keep no state between calls, so they may be called in any order.
 */
#include "option_values.h"

#include <sndfile.h>

#include <quilvane.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "failure.h"

namespace resample {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A positive decimal number: digits, at most one point, digits.
bool parse_decimal(const std::string &text, double *value) {
    // Signs, spaces, "inf" and "nan" stop here, though strtod would take them; the loop below
    // stops "1e3" and "0x10".
    if (text.empty() || !(is_digit(text[0]) || text[0] == '.'))
        return false;
    bool digits = false;
    int points = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (is_digit(c))
            digits = true;
        else
            return false;
    }
    // ".5" and "5." pass, while "." has no digit and "1.2.3" has a point too many.
    if (!digits || points > 1)
        return false;
    *value = std::strtod(text.c_str(), nullptr);
    // A number too long for a double becomes infinite and is refused. Zero passes, so callers that
    // cannot take it must check.
    return std::isfinite(*value);
}

struct SampleFormatName {
    const char *name;
    int subtype;
};
// A bare "8" is signed; unsigned 8-bit samples have to be asked for as "u8".
constexpr SampleFormatName kSampleFormats[] = {
    {"pcm16", SF_FORMAT_PCM_16}, {"s16", SF_FORMAT_PCM_16},  {"16", SF_FORMAT_PCM_16},
    {"pcm24", SF_FORMAT_PCM_24}, {"s24", SF_FORMAT_PCM_24},  {"24", SF_FORMAT_PCM_24},
    {"pcm32", SF_FORMAT_PCM_32}, {"s32", SF_FORMAT_PCM_32},  {"32", SF_FORMAT_PCM_32},
    {"pcm8", SF_FORMAT_PCM_S8},  {"s8", SF_FORMAT_PCM_S8},   {"8", SF_FORMAT_PCM_S8},
    {"u8", SF_FORMAT_PCM_U8},    {"float", SF_FORMAT_FLOAT}, {"f32", SF_FORMAT_FLOAT},
    {"double", SF_FORMAT_DOUBLE}, {"f64", SF_FORMAT_DOUBLE}, {"ulaw", SF_FORMAT_ULAW},
    {"alaw", SF_FORMAT_ALAW},
};

}  // namespace

int parse_rate(const std::string &text) {
    std::string number = text;
    std::int64_t scale = 1;
    if (!number.empty() && (number.back() == 'k' || number.back() == 'K')) {
        number.pop_back();
        scale = 1000;
    }
    // Digits are read exactly, so that 44.1k is 44100 and not a float's
    // neighbour of it.
    std::int64_t whole = 0;
    std::int64_t fraction_scale = 1;
    bool digits = false, point = false, fraction_left = false;
    for (char c : number) {
        if (c == '.' && !point) {
            point = true;
        } else if (is_digit(c)) {
            digits = true;
            // Tested before the digit is added, so that whole stays near 2.1e13 at most and
            // neither the digits nor the later scaling overflow 64 bits.
            if (whole > INT_MAX * 1000LL)
                throw UsageError("rate " + text + " Hz is out of range");
            if (point) {
                // Digits beyond what the scale takes must be zeros.
                if (fraction_scale < scale) {
                    whole = whole * 10 + (c - '0');
                    fraction_scale *= 10;
                } else if (c != '0') {
                    // Noted and thrown later, so that a stray character further on is reported as
                    // a bad rate instead. 44100.5 and 44.1005k both end up here.
                    fraction_left = true;
                }
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else {
            // Clearing digits sends "48x" and a second point to the same message as text without
            // digits.
            digits = false;
            break;
        }
    }
    if (!digits)
        throw UsageError("bad rate '" + text + "' (a number of Hz, such as 48000, 48000.0 or 48k)");
    // For 44.1k whole is 441 and fraction_scale 10, so 441 x (1000 / 10) = 44100. Both scales are
    // powers of ten and fraction_scale is at most scale, so the division is exact.
    const std::int64_t hz = whole * (scale / fraction_scale);
    if (fraction_left)
        throw UsageError("rate " + text + " is not a whole number of Hz");
    if (hz < 1 || hz > INT_MAX)
        throw UsageError("rate " + text + " Hz is out of range");
    return static_cast<int>(hz);
}

Ratio parse_ratio(const std::string &text) {
    Ratio ratio;
    const auto slash = text.find('/');
    // The two parts are kept apart, not divided, so that a length can be worked out exactly from
    // 160/147. Without a slash the denominator stays 1; a second slash falls into the second part
    // and is refused.
    const bool parsed = slash == std::string::npos
                            ? parse_decimal(text, &ratio.numerator)
                            : parse_decimal(text.substr(0, slash), &ratio.numerator) &&
                                  parse_decimal(text.substr(slash + 1), &ratio.denominator);
    if (!parsed)
        throw UsageError("bad ratio '" + text +
                         "' (output rate / input rate, such as 0.5, 1/2 or 160/147)");
    // The zero test must come first, as value() divides by the denominator.
    if (ratio.denominator == 0.0 || !src_is_valid_ratio(ratio.value()))
        throw UsageError("ratio " + text + " is outside [1/256, 256]");
    return ratio;
}

double parse_gain(const std::string &text) {
    std::string number = text;
    if (number.size() > 2 && (number.compare(number.size() - 2, 2, "dB") == 0 ||
                              number.compare(number.size() - 2, 2, "db") == 0))
        number.resize(number.size() - 2);
    const bool negative = !number.empty() && number[0] == '-';
    if (!number.empty() && (number[0] == '-' || number[0] == '+'))
        number.erase(0, 1);
    double db = 0.0;
    // The sign is already off, so one limit on the magnitude bounds both ends; a second sign, as
    // in "--3", fails to parse.
    if (!parse_decimal(number, &db) || db > 120.0)
        throw UsageError("bad gain '" + text + "' (decibels from -120 to +120, such as -3 or 1.5)");
    return negative ? -db : db;
}

int parse_count(const std::string &text, int most, const char *what) {
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The digit test refuses the leading spaces and signs strtol would accept, and *end catches a
    // tail as in "4x". Being at most `most`, the value fits the int it is cast to.
    if (text.empty() || !is_digit(text[0]) || *end != '\0' || errno == ERANGE || value < 1 ||
        value > most)
        throw UsageError("bad " + std::string(what) + " '" + text + "' (a whole number from 1 to " +
                         std::to_string(most) + ")");
    return static_cast<int>(value);
}

int parse_sample_format(const std::string &text, bool allow_keep) {
    // 0 can stand for "keep" because no subtype in the table is 0.
    if (allow_keep && text == "keep")
        return 0;
    for (const SampleFormatName &f : kSampleFormats)
        if (text == f.name)
            return f.subtype;
    throw UsageError("unknown sample format '" + text + "' (use " + (allow_keep ? "keep, " : "") +
                     "pcm8, u8, pcm16, pcm24, pcm32, float, double, ulaw or alaw)");
}

}  // namespace resample
