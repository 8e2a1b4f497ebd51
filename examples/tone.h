/*
 * What the examples convert and check: a sine tone, and its level in the
 * output. A band-limited converter keeps a tone well inside its passband at
 * its level to within a few thousandths of a dB.
 */
#ifndef QUILVANE_EXAMPLES_TONE_H
#define QUILVANE_EXAMPLES_TONE_H

#include <math.h>

#define TONE_HZ 997.0
#define TONE_AMPLITUDE 0.5
#define TONE_PI 3.14159265358979323846

/* frames of interleaved samples at rate Hz, the same tone in every channel */
static void make_tone(float *samples, long frames, int channels, double rate) {
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] =
                (float)(TONE_AMPLITUDE * sin(2.0 * TONE_PI * TONE_HZ * (double)i / rate));
}

/* RMS level of channel 0 in dB relative to the tone's own RMS, over the
 * middle half of the frames (away from the filter's start and end). */
static double tone_level_db(const float *samples, long frames, int channels) {
    double sum = 0.0;
    long count = 0;
    for (long i = frames / 4; i < frames - frames / 4; ++i, ++count)
        sum += (double)samples[i * channels] * samples[i * channels];
    const double rms = sqrt(sum / (double)count);
    return 20.0 * log10(rms / (TONE_AMPLITUDE / sqrt(2.0)));
}

#endif
