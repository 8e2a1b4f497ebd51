/* Compiled as strict C99: the public header must be valid C, and its
 * interface usable from C. */
#include "quilvane.h"

int quilvane_c_header_check(void);

int quilvane_c_header_check(void) {
    SRC_DATA data = {0, 0, 0, 0, 0, 0, 0, 1.0};
    src_feed_fn feed = 0;
    int error = 0;
    SRC_STATE *state = src_new(SRC_CONV_ZOH, 1, &error);
    (void)feed;
    if (state == 0 || error != SRC_E_OK)
        return 1;
    data.end_of_input = 1;
    if (src_process(state, &data) != SRC_E_OK)
        return 2;
    state = src_delete(state);
    return state == 0 && src_is_valid_ratio(SRC_RATIO_MAX) && src_strerror(SRC_E_MAX) ? 0 : 3;
}
