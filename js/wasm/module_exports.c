/* The layout of SRC_DATA in the module, which the package reads and writes
 * directly in the module's memory: fixed here, so that a change of the
 * record fails the build instead of corrupting blocks. */
#include <stddef.h>

#include "quilvane.h"

_Static_assert(offsetof(SRC_DATA, data_in) == 0, "SRC_DATA layout");
_Static_assert(offsetof(SRC_DATA, data_out) == 4, "SRC_DATA layout");
_Static_assert(offsetof(SRC_DATA, in_frames) == 8, "SRC_DATA layout");
_Static_assert(offsetof(SRC_DATA, out_frames) == 12, "SRC_DATA layout");
_Static_assert(offsetof(SRC_DATA, in_frames_used) == 16, "SRC_DATA layout");
_Static_assert(offsetof(SRC_DATA, out_frames_made) == 20, "SRC_DATA layout");
_Static_assert(offsetof(SRC_DATA, end_of_input) == 24, "SRC_DATA layout");
_Static_assert(offsetof(SRC_DATA, ratio) == 32, "SRC_DATA layout");
_Static_assert(sizeof(SRC_DATA) == 40, "SRC_DATA layout");

/* The record's size, which the package checks against its own at start. */
int quilvane_data_layout(void) { return (int)sizeof(SRC_DATA); }
