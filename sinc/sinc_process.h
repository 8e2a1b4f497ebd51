// The process routines of the sinc converters, one per operations table.
// Each serves both process slots and ramps the ratio by itself.
#ifndef QUILVANE_SINC_SINC_PROCESS_H
#define QUILVANE_SINC_SINC_PROCESS_H

#include "frame/channel_counts.h"
#include "frame/internal.h"

// The channel counts with a process routine and an operations table of their
// own (sinc_ops_1ch and so on); every other count takes the general routine.
using SincRoutineChannelCounts = ChannelCounts<1, 2, 4, 6>;

int sinc_process_1ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_2ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_4ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_6ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_nch(SRC_STATE *state, SRC_DATA *data);   // 3, 5 and 7 to 128 channels

#endif
