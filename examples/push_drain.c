/*
 * Push mode: a stereo stream converted block by block from 44100 to 48000 Hz
 * with src_process, then drained. At the end of the input the converter
 * still holds the last frames back (the filter reaches ahead of each output
 * frame); they come out of calls with end_of_input set and an empty block
 * (no input frames, data_in null or any address outside the output),
 * repeated until a call makes no frame.
 *
 * Checks: the frames and the samples are exactly those of src_simple on the
 * whole input, and the tone keeps its level.
 */
#include <quilvane.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "error_text.h"
#include "tone.h"

enum { CHANNELS = 2, IN_FRAMES = 44100, BLOCK = 1024, ROOM = 1000 };
static const double RATIO = 48000.0 / 44100.0;

int main(void) {
    const long out_capacity = (long)(IN_FRAMES * RATIO) + 64;
    float *in = malloc(sizeof(float) * IN_FRAMES * CHANNELS);
    float *out = malloc(sizeof(float) * out_capacity * CHANNELS);
    float *whole = malloc(sizeof(float) * out_capacity * CHANNELS);
    float block_out[ROOM * CHANNELS];
    make_tone(in, IN_FRAMES, CHANNELS, 44100.0);

    int error;
    SRC_STATE *conv = src_new(SRC_CONV_SINC_MEDIUM, CHANNELS, &error);
    if (conv == NULL) {
        fprintf(stderr, "src_new: %s\n", error_text(error));
        return 1;
    }

    long used = 0, made = 0;
    for (;;) {
        SRC_DATA block;
        memset(&block, 0, sizeof block);
        const long left = IN_FRAMES - used;
        block.data_in = left > 0 ? in + used * CHANNELS : NULL;
        block.in_frames = left < BLOCK ? left : BLOCK;
        block.data_out = block_out;
        block.out_frames = ROOM;
        block.end_of_input = left == 0;
        block.ratio = RATIO;
        error = src_process(conv, &block);
        if (error != SRC_E_OK) {
            fprintf(stderr, "src_process: %s\n", error_text(error));
            return 1;
        }
        if (made + block.out_frames_made > out_capacity) {
            fprintf(stderr, "more output than expected\n");
            return 1;
        }
        memcpy(out + made * CHANNELS, block_out, sizeof(float) * block.out_frames_made * CHANNELS);
        used += block.in_frames_used;
        made += block.out_frames_made;
        if (block.end_of_input && block.out_frames_made == 0)
            break; /* drained */
    }
    src_delete(conv);

    /* The same input as one whole stream. */
    SRC_DATA all;
    memset(&all, 0, sizeof all);
    all.data_in = in;
    all.in_frames = IN_FRAMES;
    all.data_out = whole;
    all.out_frames = out_capacity;
    all.ratio = RATIO;
    error = src_simple(&all, SRC_CONV_SINC_MEDIUM, CHANNELS);
    if (error != SRC_E_OK) {
        fprintf(stderr, "src_simple: %s\n", error_text(error));
        return 1;
    }

    const double level = tone_level_db(out, made, CHANNELS);
    printf("push mode: %ld frames in, %ld frames out (src_simple: %ld), tone level %+.4f dB\n", used, made,
           all.out_frames_made, level);
    int failed = 0;
    if (used != IN_FRAMES || made != all.out_frames_made ||
        memcmp(out, whole, sizeof(float) * made * CHANNELS) != 0) {
        fprintf(stderr, "the drained stream differs from src_simple's\n");
        failed = 1;
    }
    if (fabs(level) > 0.01) {
        fprintf(stderr, "the tone's level moved by %.4f dB\n", level);
        failed = 1;
    }
    free(in);
    free(out);
    free(whole);
    return failed;
}
