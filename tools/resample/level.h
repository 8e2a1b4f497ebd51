// The level of what is written: a gain applied to the converted samples,
// and their peak, measured after the gain and before any rounding, so that
// an integer output's overs show in it.
#ifndef QUILVANE_RESAMPLE_LEVEL_H
#define QUILVANE_RESAMPLE_LEVEL_H

#include <string>
#include <vector>

namespace resample {

// A gain in decibels as the factor the samples are multiplied by.
double gain_factor(double db);

class Level {
public:
    explicit Level(double factor) : factor_(factor) {}
    // The samples with the gain applied (each float(x * factor), in double
    // precision), `in` itself at a factor of 1; their peak is taken.
    const float *apply(const float *in, long samples);
    // The largest magnitude so far, as a fraction of full scale.
    double peak() const { return peak_; }
    double factor() const { return factor_; }

private:
    double factor_;
    double peak_ = 0.0;
    std::vector<float> scaled_;
};

// The largest factor of at most `factor` that takes samples of magnitude at
// most `peak` (unscaled) no higher than `ceiling`, as apply() rounds them.
double guarded_factor(double factor, double peak, double ceiling);

// The highest level integer samples of `subtype` hold without clipping, as
// a fraction of full scale ((2^(b-1) - 1) / 2^(b-1) for b bits); 1.0 for
// others.
double clip_ceiling(int subtype);

// A level in dBFS with two decimals: "-0.35 dBFS", "+1.20 dBFS", "-inf dBFS".
std::string describe_dbfs(double level);

}  // namespace resample

#endif
