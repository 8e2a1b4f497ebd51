// Zero-order hold (converter id 3): every output frame is a copy of the last
// input frame at or before its position. The constructor and lookups are
// declared with the other families in frame/internal.h.
#ifndef QUILVANE_SIMPLE_HOLD_H
#define QUILVANE_SIMPLE_HOLD_H

#include <cstdint>

#include "frame/internal.h"

constexpr std::uint32_t HOLD_MARKER = 0x06F70A93;

struct HOLD_STATE {
    std::uint32_t marker;   // HOLD_MARKER
    std::uint8_t primed;    // last_frame holds a real input frame
    long in_total;          // input samples offered to the latest call
    long in_done;           // input samples it consumed
    long out_total;         // its output capacity in samples
    long out_done;          // output samples it wrote
    float *last_frame;      // the last input frame consumed, channels floats
};

int hold_process(SRC_STATE *state, SRC_DATA *data);
// The same conversion in its straightforward form (one loop for every
// channel count, the library's rounding calls), which the fast form must
// match bit for bit (tests).
int hold_process_plain(SRC_STATE *state, SRC_DATA *data);
void hold_clear(SRC_STATE *state);
SRC_STATE *hold_clone(SRC_STATE *state);
void hold_release(SRC_STATE *state);

extern const SRC_OPS hold_ops;

#endif
