// What the parallel stream needs of a sinc converter beyond the public
// interface: a converter that walks a stream's positions without filtering,
// the stream position it has reached, and a converter set down at a chosen
// point of a stream with the input behind that point already staged.
#ifndef QUILVANE_PARALLEL_SINC_PIECE_H
#define QUILVANE_PARALLEL_SINC_PIECE_H

#include "frame/internal.h"

// Whether an object is one of the sinc converters.
bool sinc_piece_is_sinc(const SRC_STATE *state);

// From now on the converter stages input, tests for the end and advances its
// position exactly as before, but computes no frame: its output buffers are
// left as they are. What is left is the cheap part of a stream, the walk of
// its positions, by the same driver that converts it.
void sinc_piece_make_dry(SRC_STATE *state);

// Where a converter stands in its stream after a call: the input frame at
// or before its position, counted from the stream's first frame, given the
// frames it has taken so far; the fraction past it is carry_pos. -1 before
// the first staging.
long long sinc_piece_position(const SRC_STATE *state, long long frames_taken);

// Input frames a piece needs staged behind its first position at a constant
// ratio: the reach of the filter (the frames a frame reads on either side of
// its position) and one.
int sinc_piece_history_frames(const SRC_STATE *state, double ratio);

// Sets a freshly reset converter down at a point of a stream at a constant
// ratio: `history` holds the history_frames frames just before the point
// (zeros for frames before the stream's start), staged as if the stream had
// run up to there; the position is the frame right after them plus `frac`.
// The next block must begin with the frame at the point. Every frame the
// converter makes from there is the frame the whole stream makes at that
// position, since a frame reads only the staged samples within the reach.
// False when the object is not a sinc converter or the history does not fit.
bool sinc_piece_start(SRC_STATE *state, const float *history, int history_frames, double frac, double ratio);

#endif
