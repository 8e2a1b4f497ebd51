// The pieces of a whole input, found ahead of any conversion, for hosts that
// convert the pieces elsewhere (a cluster's workers, say): the walk needs
// the input's length alone, since a stream's positions do not depend on its
// samples.
#ifndef QUILVANE_PARALLEL_PIECE_WALK_H
#define QUILVANE_PARALLEL_PIECE_WALK_H

#include <vector>

#include "parallel/piece_convert.h"

// The pieces of an input of `frames` frames fed as the serial loop that
// offers all of it at every call feeds it (SerialFeed::whole_input), cut at
// the output frames of `cuts` (ascending; cuts past the stream's end are
// ignored, and the last piece ends with the stream). Sets history_frames to
// the history each piece needs. Returns SRC_E_OK, a library code,
// FEED_E_STUCK, or PARALLEL_E_PIECE, also for a converter that is not a
// sinc converter (the hold and linear converters are not cut into pieces).
int walk_whole_input(int converter, int channels, double ratio, long frames, const std::vector<long long> &cuts,
                     std::vector<PieceStart> &pieces, int &history_frames);

#endif
