/*
 * Pull mode: the caller asks for output frames with src_callback_read and
 * the library asks a supply function for input as it needs it. Here the
 * supply hands out a mono tone at 48000 Hz in chunks of 700 frames and
 * returns 0 at its end; the reads, at 44100 Hz, go on until one returns 0,
 * which is the end of the stream unless src_error reports a failure.
 *
 * Checks: the frames are exactly those of src_simple on the whole input,
 * and the tone keeps its level.
 */
#include <quilvane.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "error_text.h"
#include "tone.h"

enum { IN_FRAMES = 48000, CHUNK = 700, READ = 512 };
static const double RATIO = 44100.0 / 48000.0;

struct supply_state {
    const float *samples;
    long frames;
    long next;
};

/* Sets *data to the next chunk and returns its frame count; 0 at the end.
 * A chunk stays valid until the library asks again. */
static long supply(void *cb_data, float **data) {
    struct supply_state *s = cb_data;
    const long left = s->frames - s->next;
    const long count = left < CHUNK ? left : CHUNK;
    if (count <= 0)
        return 0;
    *data = (float *)(s->samples + s->next);
    s->next += count;
    return count;
}

int main(void) {
    const long out_capacity = (long)(IN_FRAMES * RATIO) + 64;
    float *in = malloc(sizeof(float) * IN_FRAMES);
    float *out = malloc(sizeof(float) * out_capacity);
    float *whole = malloc(sizeof(float) * out_capacity);
    make_tone(in, IN_FRAMES, 1, 48000.0);

    struct supply_state feed = {in, IN_FRAMES, 0};
    int error;
    SRC_STATE *conv = src_callback_new(supply, SRC_CONV_SINC_FASTEST, 1, &error, &feed);
    if (conv == NULL) {
        fprintf(stderr, "src_callback_new: %s\n", error_text(error));
        return 1;
    }
    long made = 0;
    for (;;) {
        const long room = out_capacity - made < READ ? out_capacity - made : READ;
        const long got = src_callback_read(conv, RATIO, room, out + made);
        if (got == 0)
            break;
        made += got;
    }
    error = src_error(conv);
    src_delete(conv);
    if (error != SRC_E_OK) {
        fprintf(stderr, "src_callback_read: %s\n", error_text(error));
        return 1;
    }

    SRC_DATA all;
    memset(&all, 0, sizeof all);
    all.data_in = in;
    all.in_frames = IN_FRAMES;
    all.data_out = whole;
    all.out_frames = out_capacity;
    all.ratio = RATIO;
    error = src_simple(&all, SRC_CONV_SINC_FASTEST, 1);
    if (error != SRC_E_OK) {
        fprintf(stderr, "src_simple: %s\n", error_text(error));
        return 1;
    }

    const double level = tone_level_db(out, made, 1);
    printf("pull mode: %ld frames in, %ld frames out (src_simple: %ld), tone level %+.4f dB\n", feed.next, made,
           all.out_frames_made, level);
    int failed = 0;
    if (feed.next != IN_FRAMES || made != all.out_frames_made || memcmp(out, whole, sizeof(float) * made) != 0) {
        fprintf(stderr, "the pulled stream differs from src_simple's\n");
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
