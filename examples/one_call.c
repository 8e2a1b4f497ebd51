/*
 * src_simple converts one buffer as a whole stream: here half a second of a
 * mono tone from 44100 to 96000 Hz with the best converter, and a stereo one
 * with the linear converter, which lags its input by one frame.
 *
 * Checks: the frame counts that the output length rule gives (best, mono:
 * every frame whose position plus one step lies within the input, so
 * frames x ratio rounded down; linear: every frame whose position lies
 * before the end of the input, so frames x ratio rounded up), the tone's
 * level after the best converter, and that linear's output is its input one
 * frame late. The input is one frame longer than half a second, so that
 * frames x ratio is not a whole number: at a whole number the last frame
 * lies exactly at the end, and rounding decides whether it is made.
 */
#include <quilvane.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "error_text.h"
#include "tone.h"

enum { IN_FRAMES = 22051, IN_RATE = 44100, OUT_RATE = 96000 };

static int convert(int type, int channels, const float *in, float *out, long capacity, double ratio,
                   long *made) {
    SRC_DATA data;
    memset(&data, 0, sizeof data);
    data.data_in = in;
    data.in_frames = IN_FRAMES;
    data.data_out = out;
    data.out_frames = capacity;
    data.ratio = ratio;
    const int error = src_simple(&data, type, channels);
    if (error != SRC_E_OK) {
        fprintf(stderr, "src_simple: %s\n", error_text(error));
        return 0;
    }
    *made = data.out_frames_made;
    return 1;
}

int main(void) {
    const double ratio = (double)OUT_RATE / IN_RATE;
    const long rounded_down = (long)IN_FRAMES * OUT_RATE / IN_RATE; /* exact, in integers */
    const long rounded_up = rounded_down + 1;
    const long capacity = (long)(IN_FRAMES * ratio) + 64;
    float *in = malloc(sizeof(float) * IN_FRAMES * 2);
    float *out = malloc(sizeof(float) * capacity * 2);
    int failed = 0;
    long made;

    make_tone(in, IN_FRAMES, 1, IN_RATE);
    if (!convert(SRC_CONV_SINC_BEST, 1, in, out, capacity, ratio, &made))
        return 1;
    const double level = tone_level_db(out, made, 1);
    printf("best, mono: %d frames in, %ld frames out, tone level %+.4f dB\n", IN_FRAMES, made, level);
    if (made != rounded_down) {
        fprintf(stderr, "expected %ld frames\n", rounded_down);
        failed = 1;
    }
    if (fabs(level) > 0.01) {
        fprintf(stderr, "the tone's level moved by %.4f dB\n", level);
        failed = 1;
    }

    make_tone(in, IN_FRAMES, 2, IN_RATE);
    if (!convert(SRC_CONV_LINEAR, 2, in, out, capacity, ratio, &made))
        return 1;
    printf("linear, stereo: %d frames in, %ld frames out\n", IN_FRAMES, made);
    if (made != rounded_up) {
        fprintf(stderr, "expected %ld frames\n", rounded_up);
        failed = 1;
    }
    /* Output frame k lies at input position k / ratio and interpolates
     * there between input frames one place late: it is the tone one input
     * frame (1/44100 s) earlier, to within linear interpolation's error
     * (about 0.0013 here; without the lag it would be off by up to 0.07). */
    double worst = 0.0;
    for (long k = (long)ceil(ratio); k < made; ++k) {
        const double t = ((double)k / ratio - 1.0) / IN_RATE;
        const double want = TONE_AMPLITUDE * sin(2.0 * TONE_PI * TONE_HZ * t);
        const double miss = fabs(out[k * 2] - want);
        if (miss > worst)
            worst = miss;
    }
    printf("linear, stereo: the output is the tone one input frame late to within %.5f\n", worst);
    if (worst > 0.002) {
        fprintf(stderr, "linear's output is not its input one frame late\n");
        failed = 1;
    }
    free(in);
    free(out);
    return failed;
}
