// The process routines of the sinc converters, one per operations table.
// Each serves both process slots and ramps the ratio by itself.
#ifndef QUILVANE_SINC_SINC_PROCESS_H
#define QUILVANE_SINC_SINC_PROCESS_H

#include "frame/internal.h"

int sinc_process_1ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_2ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_4ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_6ch(SRC_STATE *state, SRC_DATA *data);
int sinc_process_nch(SRC_STATE *state, SRC_DATA *data);   // 3, 5 and 7 to 128 channels

#endif
