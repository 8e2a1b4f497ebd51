/*
 * The C library's time for one chunk, converted exactly as the Python
 * package converts it (each call offered the same room, calls until the
 * chunk is used up and a call leaves room; with end, until a call makes
 * nothing). Loaded by overhead.py, which times the package on the same
 * chunks in turn with these, so that the difference is the package's
 * overhead. The clock runs inside C: the cost of calling in is not counted.
 */
#define _POSIX_C_SOURCE 199309L
#include <string.h>
#include <time.h>

#include "quilvane.h"

static double now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static const float no_input[1] = {0.0f};

/* 0 or the library's code. The output is not kept: only the time counts. */
static int convert_chunk(SRC_STATE *state, const float *in, long frames, int channels, double ratio,
                         int end, float *out, long room) {
    long used = 0;
    for (;;) {
        SRC_DATA d;
        memset(&d, 0, sizeof d);
        d.data_in = frames > used ? in + (size_t)used * channels : no_input;
        d.in_frames = frames - used;
        d.data_out = out;
        d.out_frames = room;
        d.end_of_input = end;
        d.ratio = ratio;
        const int code = src_process(state, &d);
        if (code != 0)
            return code;
        used += d.in_frames_used;
        if (used == frames && (end ? d.out_frames_made == 0 : d.out_frames_made < room))
            return 0;
    }
}

/* Nanoseconds for one chunk of a stream; negative on failure. */
double time_chunk(SRC_STATE *state, const float *in, long frames, int channels, double ratio,
                  float *out, long room) {
    const double start = now_ns();
    if (convert_chunk(state, in, frames, channels, ratio, 0, out, room) != 0)
        return -1.0;
    return now_ns() - start;
}

/* Nanoseconds for one chunk as a whole stream: made, drained, deleted. */
double time_whole(int converter, const float *in, long frames, int channels, double ratio,
                  float *out, long room) {
    const double start = now_ns();
    int error = 0;
    SRC_STATE *state = src_new(converter, channels, &error);
    if (state == NULL)
        return -1.0;
    const int code = convert_chunk(state, in, frames, channels, ratio, 1, out, room);
    src_delete(state);
    return code == 0 ? now_ns() - start : -1.0;
}
