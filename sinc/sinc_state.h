// Private record of the band-limited sinc converters, the family's
// life-cycle operations, and the kernel path of a converter. One record type
// serves all three qualities and every channel count; the quality only
// chooses the coefficient table, the channel count only chooses the
// operations table.
#ifndef QUILVANE_SINC_SINC_STATE_H
#define QUILVANE_SINC_SINC_STATE_H

#include <cstdint>

#include "frame/internal.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/sinc_frame.h"
#include "sinc/weight_cache.h"

inline constexpr std::int32_t SINC_MARKER = 0x026A5050;

// Largest channel count a sinc converter accepts; also the size of the
// accumulator arrays of the general-count routine.
inline constexpr int SINC_MAX_CHANNELS = 128;

// The staging area: the input copied into one linear window, so that a
// kernel reads every sample it needs side by side (prepare_data.h). Indices
// in samples.
struct SINC_STAGING {
    // buf_len floats of staging area followed by a guard of `channels` floats
    // that hold 0xAA bytes and are never read or written by the converter.
    float *buffer;
    int buf_pos;                // first sample of the current input frame; 0 only before the first staging
    int buf_end;                // one past the last staged sample
    int buf_stop;               // -1, or one past the last real input sample once the end is staged
    int buf_len;                // staging area length, fixed at creation
};

// The counts of the latest process call, in samples (frames x channels).
// Each call sets them afresh; between calls they mean nothing.
struct SINC_CALL {
    long in_total;              // offered
    long in_done;               // copied into the staging area so far
    long out_total;             // output capacity
    long out_done;              // written so far
};

struct SINC_STATE {
    std::int32_t marker;        // SINC_MARKER; written at creation, never tested

    SINC_CALL call;             // the latest call's counts

    // The filter, fixed at creation.
    int half_len;               // coefficients of one half: table length - 2
    int step;                   // table entries per input period at ratio >= 1
    const float *coeffs;        // shared read-only table, never owned

    SINC_STAGING staging;       // the input staged so far, owned by the record

    // Per-channel sums of the general-count routine; meaningless between frames.
    double left_acc[SINC_MAX_CHANNELS];
    double right_acc[SINC_MAX_CHANNELS];

    // The kernel in use (chosen at creation: sinc_kernel_chosen_path), its
    // path, and its cache of weight rows, owned by the record.
    sinc_kernel_fn kernel;
    int kernel_path;
    SINC_WEIGHTS *weights;

    // The frames queued for the kernel (sinc_driver.h), of which the first
    // entries_ready hold the stride and gain of the latest call's ratio
    // (0: none).
    int entries_ready;
    SINC_ENTRY entries[SINC_RUN_BATCH];
};

// The operations tables, chosen by channel count: 1, 2, 4 and 6 channels have
// their own routines, every other count up to SINC_MAX_CHANNELS uses the
// general one.
extern const SRC_OPS sinc_ops_1ch;
extern const SRC_OPS sinc_ops_2ch;
extern const SRC_OPS sinc_ops_4ch;
extern const SRC_OPS sinc_ops_6ch;
extern const SRC_OPS sinc_ops_nch;

// Staging length in samples for a table of `coeff_count` entries and `step`
// entries per period: three of the widest reaches (at the smallest ratio)
// plus one sample, and never less than 4096 frames' worth.
int sinc_staging_len(int coeff_count, int step, int channels);

// Makes a sinc converter use a path from now on; false (and nothing changes)
// when the object is not a sinc converter or the machine cannot run the path.
bool sinc_select_kernel(SRC_STATE *state, int path);

// The kernel path a sinc converter uses, -1 for any other object.
int sinc_kernel_path_of(const SRC_STATE *state);

void sinc_clear(SRC_STATE *state);
SRC_STATE *sinc_clone(SRC_STATE *state);
void sinc_release(SRC_STATE *state);

#endif
