// The values the command line takes: rates, ratios, counts and names.
// Each parser throws UsageError with a one-line message.
#ifndef QUILVANE_RESAMPLE_OPTION_VALUES_H
#define QUILVANE_RESAMPLE_OPTION_VALUES_H

#include <string>

namespace resample {

// A rate in whole Hz: "48000", "48000.0", "48k", "44.1k".
int parse_rate(const std::string &text);

// Output rate / input rate as a fraction: "0.5", "1.25", "1/2", "160/147".
struct Ratio {
    double numerator = 1.0;
    double denominator = 1.0;
    double value() const { return numerator / denominator; }
};
Ratio parse_ratio(const std::string &text);

// A gain in decibels, from -120 to +120: "-3", "+6", "1.5", "-3dB".
double parse_gain(const std::string &text);

// A whole number from 1 to `most`; `what` names it in messages.
int parse_count(const std::string &text, int most, const char *what);

// A libsndfile sample subtype by name (pcm16, pcm24, float, ...); "keep"
// gives 0 where `allow_keep`.
int parse_sample_format(const std::string &text, bool allow_keep);

}  // namespace resample

#endif
