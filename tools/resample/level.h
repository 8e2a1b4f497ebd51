// The level of what is written: the gain applied to the converted samples
// (sample_encoder.h applies it and takes their peak), the guard's lower one,
// and how a level is told.
#ifndef QUILVANE_RESAMPLE_LEVEL_H
#define QUILVANE_RESAMPLE_LEVEL_H

#include <string>

namespace resample {

// A gain in decibels as the factor the samples are multiplied by.
double gain_factor(double db);

// The largest factor of at most `factor` that takes samples of magnitude at
// most `peak` (unscaled) no higher than `ceiling`, as the encoder rounds them.
double guarded_factor(double factor, double peak, double ceiling);

// The highest level integer samples of `subtype` hold without clipping, as
// a fraction of full scale ((2^(b-1) - 1) / 2^(b-1) for b bits); 1.0 for
// others.
double clip_ceiling(int subtype);

// A level in dBFS with two decimals: "-0.35 dBFS", "+1.20 dBFS", "-inf dBFS".
std::string describe_dbfs(double level);

}  // namespace resample

#endif
