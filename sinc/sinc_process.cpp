// The five process routines: the driver instantiated for the counts that
// have a table of their own, and for any count.
#include "sinc/sinc_process.h"

#include "sinc/sinc_driver.h"

int sinc_process_1ch(SRC_STATE *state, SRC_DATA *data) { return sinc_process<1>(state, data); }
int sinc_process_2ch(SRC_STATE *state, SRC_DATA *data) { return sinc_process<2>(state, data); }
int sinc_process_4ch(SRC_STATE *state, SRC_DATA *data) { return sinc_process<4>(state, data); }
int sinc_process_6ch(SRC_STATE *state, SRC_DATA *data) { return sinc_process<6>(state, data); }
int sinc_process_nch(SRC_STATE *state, SRC_DATA *data) { return sinc_process<0>(state, data); }
