// Linear interpolator (converter id 4): every output sample lies on the line
// between the two neighbouring input samples of its channel. The constructor
// and lookups are declared with the other families in frame/internal.h.
#ifndef QUILVANE_SIMPLE_LINEAR_H
#define QUILVANE_SIMPLE_LINEAR_H

#include <cstdint>

#include "frame/internal.h"

constexpr std::uint32_t LINEAR_MARKER = 0x0787C4FC;

struct LINEAR_STATE {
    std::uint32_t marker;   // LINEAR_MARKER
    std::uint8_t primed;    // last_frame holds a real input frame
    long in_total;          // input samples offered to the latest call
    long in_done;           // input samples it consumed
    long out_total;         // its output capacity in samples
    long out_done;          // output samples it wrote
    float *last_frame;      // the last input frame consumed, channels floats
};

int linear_process(SRC_STATE *state, SRC_DATA *data);
// The same conversion in its straightforward form (one loop for every
// channel count, the library's rounding calls), which the fast form must
// match bit for bit (tests).
int linear_process_plain(SRC_STATE *state, SRC_DATA *data);
void linear_clear(SRC_STATE *state);
SRC_STATE *linear_clone(SRC_STATE *state);
void linear_release(SRC_STATE *state);

extern const SRC_OPS linear_ops;

#endif
