// Choice of the sinc kernel: the plain reference kernel, or a fast one that
// gives the same bits, compiled for the instruction sets this machine may
// have. Each converter takes a path when it is created: the one that the
// environment variable QUILVANE_KERNEL names, where this machine runs it,
// else the fastest path it runs. Tests and benchmarks force a path per
// converter (sinc_select_kernel, sinc/sinc_state.h) to compare the paths.
#ifndef QUILVANE_SINC_KERNEL_DISPATCH_H
#define QUILVANE_SINC_KERNEL_DISPATCH_H

struct SINC_BATCH;
struct SINC_WEIGHTS;

enum {
    SINC_KERNEL_PLAIN = 0,     // the straightforward loop, the reference
    SINC_KERNEL_PORTABLE = 1,  // fast kernel, baseline instruction set (SSE2 on x86-64)
    SINC_KERNEL_AVX2 = 2,      // fast kernel, AVX2 without FMA (x86-64)
    SINC_KERNEL_AVX512 = 3,    // the AVX2 kernel with 512-bit sums: mono, stereo, 8 channels (x86-64)
    SINC_KERNEL_PATHS = 4
};

// Frames a process routine hands to its kernel at once: up to
// SINC_KERNEL_BATCH frames made one by one, and up to SINC_RUN_BATCH of a
// constant-ratio run, long enough for the x86-64 kernels to find frames
// whole periods of tap offsets apart (which share their weights). Other
// builds have no such route, and a longer run would only make the record
// larger (an entry is 24 bytes).
inline constexpr int SINC_KERNEL_BATCH = 16;
#if defined(__x86_64__)
inline constexpr int SINC_RUN_BATCH = 8192;
#else
inline constexpr int SINC_RUN_BATCH = SINC_KERNEL_BATCH;
#endif

// `count` output frames of `channels` samples each from the staged input,
// frame i of `batch` into out + i x channels, each with the contract of
// sinc_kernel<N> (the sums of the last frame are left in left_acc and
// right_acc). The frames must be consecutive frames of one call, with no
// staging between.
// `weights` is the converter's cache of weight rows; the plain kernel
// ignores it, and a fast kernel works without one (null) too.
typedef void (*sinc_kernel_fn)(const SINC_BATCH *batch, int count, int channels, double *left_acc,
                               double *right_acc, float *out, SINC_WEIGHTS *weights);

// The kernel of a path for a channel count, or null when this machine cannot
// run that path (or the path is unknown).
sinc_kernel_fn sinc_kernel_for(int path, int channels);

// The fastest path this machine runs.
int sinc_kernel_default_path();

// The path a new converter takes: the one QUILVANE_KERNEL names ("plain",
// "portable", "avx2" or "avx512"; on x86-64 "sse2" too, the portable path's
// name there) when this machine runs it, else the default path. The
// variable is read, never written, so converters may be created in many
// threads at once.
int sinc_kernel_chosen_path();

// The path of a name of sinc_kernel_chosen_path's, or -1.
int sinc_kernel_path_named(const char *name);

// A short name of a path ("plain", "sse2", "portable", "avx2", "avx512"), null when unknown.
const char *sinc_kernel_path_name(int path);

#endif
