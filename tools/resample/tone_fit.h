// Signal-to-noise ratio of a converted sine: the sine of known frequency that
// best fits the output (any amplitude, phase and offset) is the signal, and
// what remains is noise, distortion and images.
#ifndef QUILVANE_RESAMPLE_TONE_FIT_H
#define QUILVANE_RESAMPLE_TONE_FIT_H

#include <cstddef>

namespace resample {

// samples: one channel, every `stride`-th float from `data`, `count` of them.
// frequency is in cycles per sample. Returns the ratio in dB, capped at 200.
double tone_snr_db(const float *data, std::size_t count, std::size_t stride, double frequency);

}  // namespace resample

#endif
