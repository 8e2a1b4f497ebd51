// Input staging of the sinc converters: copies the caller's input into the
// record's staging area so that every sample a kernel reads lies side by
// side, in stream order, with no wrap-around.
#ifndef QUILVANE_SINC_PREPARE_DATA_H
#define QUILVANE_SINC_PREPARE_DATA_H

#include "quilvane.h"
#include "sinc/sinc_state.h"

// Stages more of the caller's block (data_in, from sample call.in_done of
// call.in_total on) into `area` and, at the end of the input
// (end_of_input), a zero tail of reach_len + 5 samples (at least
// reach_len + 1, where the area has no more room); a block without input
// may have a null data_in, and still ends the stream. reach_len is the number
// of samples a kernel needs on each side of buf_pos. Returns SRC_E_OK, which
// includes staging nothing, or SRC_E_STAGING_LEN for inconsistent indices.
int prepare_data(SINC_STAGING &area, SINC_CALL &call, int channels, const SRC_DATA &block, int reach_len);

#endif
