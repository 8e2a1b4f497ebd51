// One piece of a parallel stream (parallel_stream.h), converted by a sinc
// converter set down at its start; wherever the piece runs, a worker thread
// or another process.
#ifndef QUILVANE_PARALLEL_PIECE_CONVERT_H
#define QUILVANE_PARALLEL_PIECE_CONVERT_H

#include "quilvane.h"

// Where a piece starts and what it holds: its frames [out_start, out_start +
// out_count) of the stream's output, the first made at input frame in_pos
// plus frac. in_next is where the next piece starts (the stream's length
// for the last): no frame of this piece lies past it.
struct PieceStart {
    long long out_start = 0;
    long out_count = 0;
    long long in_pos = 0;
    double frac = 0.0;
    long long in_next = 0;
};

// The input a piece needs: history_frames frames before in_pos (its
// history) and the frames from in_pos up to piece_body_end (its body), with
// zeros for frames before the stream's start and from its end on.
long long piece_body_end(const PieceStart &piece, long long stream_frames, int history_frames);

// Makes the piece's out_count frames into `out` on `state`, a sinc converter
// of the stream's kind, which is reset first. Returns SRC_E_OK, a library
// code, or PARALLEL_E_PIECE (parallel_stream.h).
int convert_piece(SRC_STATE *state, double ratio, const PieceStart &piece, const float *history,
                  int history_frames, const float *body, long body_frames, float *out);

#endif
