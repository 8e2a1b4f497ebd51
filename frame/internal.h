// The converter object, its operations table and the entry points of the
// converter families. Shared by the frame and every family; not installed.
#ifndef QUILVANE_FRAME_INTERNAL_H
#define QUILVANE_FRAME_INTERNAL_H

#include "quilvane.h"

enum { PROCESS_MODE = 0, CALLBACK_MODE = 1 };

// Five operations through which the frame drives every converter. Both
// process slots hold the same function in every family of this library.
struct SRC_OPS {
    int (*process_varying)(SRC_STATE *state, SRC_DATA *data);
    int (*process_constant)(SRC_STATE *state, SRC_DATA *data);
    void (*reset)(SRC_STATE *state);
    SRC_STATE *(*clone)(SRC_STATE *state);
    void (*release)(SRC_STATE *state);
};

struct SRC_STATE {
    const SRC_OPS *ops;
    double cur_ratio;       // ratio in force; below SRC_RATIO_MIN means unset
    double carry_pos;       // input position carried into the next block
    int last_error;
    int channels;
    int mode;
    src_feed_fn feed;
    void *feed_data;
    long pending_frames;    // pull mode: supplied frames not yet consumed
    const float *pending_in;
    void *priv;             // the family's private record
};

// Zero-order hold (id 3).
SRC_STATE *hold_new(int channels, int *error);
const char *hold_name(int converter_type);
const char *hold_description(int converter_type);

// Linear interpolator (id 4).
SRC_STATE *linear_new(int channels, int *error);
const char *linear_name(int converter_type);
const char *linear_description(int converter_type);

// Band-limited sinc (ids 0 to 2).
SRC_STATE *sinc_new(int converter_type, int channels, int *error);
const char *sinc_name(int converter_type);
const char *sinc_description(int converter_type);

#endif
