/* Uses the installed C interface from C alone. */
#include <quilvane.h>

#include <stdio.h>
#include <string.h>

/* Checks the version text, then doubles the rate of one constant block in a single call and checks
   the frame count and values; the first mismatch returns 1. */
int main(void) {
    const char *version = src_get_version();
    float in[64], out[256];
    SRC_DATA data;
    int i, error;

    /* Compares just the 14 characters of the expected text, so any suffix is accepted. */
    if (strncmp(version, "quilvane-0.2.2", 14) != 0) {
        fprintf(stderr, "unexpected version text: %s\n", version);
        return 1;
    }
    /* A held constant stays exactly that constant at any ratio. */
    for (i = 0; i < 64; ++i)
        in[i] = 0.25f;
    /* Fields not assigned below must not hold indeterminate values. */
    memset(&data, 0, sizeof data);
    data.data_in = in;
    data.in_frames = 64;
    data.data_out = out;
    data.out_frames = 256;
    data.ratio = 2.0;
    error = src_simple(&data, SRC_CONV_ZOH, 1);
    if (error != SRC_E_OK) {
        fprintf(stderr, "conversion failed: %s\n", src_strerror(error));
        return 1;
    }
    /* 64 frames at ratio 2.0 give nominally 128, so 100 leaves slack. */
    if (data.out_frames_made < 100) {
        fprintf(stderr, "only %ld frames made\n", data.out_frames_made);
        return 1;
    }
    for (i = 0; i < data.out_frames_made; ++i)
        if (out[i] != 0.25f) {
            fprintf(stderr, "held value %g instead of 0.25\n", (double)out[i]);
            return 1;
        }
    printf("C: %ld frames in, %ld frames out\n", data.in_frames_used, data.out_frames_made);
    return 0;
}
