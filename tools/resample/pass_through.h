// Copying the samples as they are, when the output's rate is the input's.
#ifndef QUILVANE_RESAMPLE_PASS_THROUGH_H
#define QUILVANE_RESAMPLE_PASS_THROUGH_H

#include <sndfile.h>

#include <cstdint>
#include <functional>

#include "non_finite.h"

namespace resample {

// How the samples travel from the input to the output: as libsndfile's ints
// or doubles, which carry every sample of the formats involved exactly, or
// as floats through the tool's rounding (and dither) when the output holds
// less than the input.
enum class CopyPath { kInts, kDoubles, kFloats };

CopyPath copy_path(int input_subtype, int output_subtype);

// Copies every frame on the kInts or kDoubles path, doubles through
// `guard`; progress is told the frames copied so far. Returns the frames
// copied; throws Failure.
// `peak` is set to the largest magnitude copied, as a fraction of full
// scale.
std::int64_t copy_exactly(SNDFILE *in, SNDFILE *out, int channels, CopyPath path, NonFiniteGuard &guard,
                          double *peak, const std::function<void(std::int64_t)> &progress);

}  // namespace resample

#endif
