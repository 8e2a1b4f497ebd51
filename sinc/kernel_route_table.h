// The routes of the sinc kernels, in one table: the route ids and their
// names (sinc/kernel_routes.h), the order in which a batch tries them
// (sinc/fast/route_steps.h), the streams that take each one (the route
// test runs them) and the route table of docs/architecture.md (a test
// checks it against this one) all come from here.
//
// An ENTRY row is a function that a step of the batch tries (fast_batch,
// sinc/fast/batch.h; fast_quad, sinc/fast/four_frames.h); it takes the
// frames or declines, and the step tries the next entry, in this table's
// order. The ROUTE rows below it are the ways that entry makes frames, each
// counted on its own.
//
//   ENTRY(entry, step, isa, function, file (in sinc/), taken for)
//     step: RUN (a long batch of one ratio, before anything else), EIGHT
//     (8 frames), FOUR (4 frames), FOUR_QUAD_ROW and FOUR_ROWS (in fast_quad,
//     before and after its rows are looked up), TWO (2 frames of 4 or more
//     channels), ONE (any frame left), PLAIN (the reference path);
//     isa: ANY, X86 or ARM, the builds whose units have it.
//   ROUTE(id, name, streams...)
//     STREAM(converter, channels, ratio, ramp to, block, path): a stream
//     that takes the route: its ratio constant (ramp to 0) or ramping to and
//     fro, blocks of `block` input frames a call, on a kernel path.
//
// Adding a route: its file (with its FastEntry, sinc/fast/route_steps.h),
// included by its instruction set's routes header, and its rows here.
#ifndef QUILVANE_SINC_KERNEL_ROUTE_TABLE_H
#define QUILVANE_SINC_KERNEL_ROUTE_TABLE_H

// For the columns a use of the table leaves out.
#define QUILVANE_ROUTE_SKIP(...)

// 44100 -> 48000 and the others the benchmarks name; a clock's drift.
#define QUILVANE_UP_44K1 (48000.0 / 44100.0)
#define QUILVANE_DOWN_96K (44100.0 / 96000.0)
#define QUILVANE_DRIFT (1000012.0 / 1000000.0)

#define QUILVANE_SINC_ROUTE_TABLE(ENTRY, ROUTE, STREAM)                                                               \
    ENTRY(plain, PLAIN, ANY, "sinc_kernel", "sinc_kernel.h",                                                          \
          "the plain path: every frame, the reference the fast routes keep to the bit")                               \
    ROUTE(PLAIN, "plain", STREAM(BEST, 2, QUILVANE_UP_44K1, 0, 4096, PLAIN))                                          \
    ENTRY(period_lanes, RUN, X86, "fast_period_run", "fast/x86/period_batch.h",                                       \
          "AVX2; N = 1, 2, 4 or 8; a long batch (64 frames or more; in mono 1024, or a period of at most an eighth "  \
          "of the batch) of one ratio whose tap offsets repeat every P frames: frames a multiple of P apart share a " \
          "weight row, one tap broadcast to every lane, from a window in double laid out for the lanes; the frames "  \
          "left go on to the next step")                                                                              \
    ROUTE(PERIOD_LANES, "period lanes", STREAM(MEDIUM, 4, 1.000625, 0, 4096, AVX2))                                   \
    ROUTE(PERIOD_LANES_WIDE, "period lanes, wide",                                                                    \
          STREAM(MEDIUM, 1, QUILVANE_UP_44K1, 0, 4096, AVX2),                                                         \
          STREAM(BEST, 2, QUILVANE_UP_44K1, 0, 4096, AVX512))                                                         \
    ENTRY(mono_eight, EIGHT, X86, "fast_mono_octo", "fast/x86/avx512/mono_eight.h",                                   \
          "AVX-512; N = 1; 8 frames whose 2 quad rows are filled; lanes within 31 samples; reads within the walks'")  \
    ROUTE(MONO_EIGHT_NARROW, "mono eight, narrow", STREAM(BEST, 1, QUILVANE_UP_44K1, 0, 64, AVX512))                  \
    ROUTE(MONO_EIGHT_WIDE, "mono eight, wide", STREAM(BEST, 1, QUILVANE_DOWN_96K, 0, 64, AVX512))                     \
    ENTRY(computed_eight, EIGHT, X86, "fast_computed_octo", "fast/x86/avx512/computed_eight.h",                       \
          "AVX-512; N = 1; 8 frames, a quad row not filled: strides short of a whole number of entries with each "    \
          "lane picking its entry (short step), else weights computed into the empty slot or the scratch, or as "     \
          "they are summed where the walks share their entries; walks within the scratch; lanes within 31 samples")   \
    ROUTE(SHORT_STEP_EIGHT_MONO, "short step eight, mono", STREAM(BEST, 1, 1.0 / QUILVANE_DRIFT, 0, 4096, AVX512))    \
    ROUTE(COMPUTED_EIGHT_MONO, "computed eight, mono", STREAM(BEST, 1, QUILVANE_DRIFT, 0, 4096, AVX512))              \
    ROUTE(SHARED_EIGHT_MONO, "shared entries eight, mono", STREAM(MEDIUM, 1, QUILVANE_DRIFT, 0, 4096, AVX512))        \
    ENTRY(arm_pairs, FOUR, ARM, "fast_arm_four", "fast/arm/two_frames.h",                                             \
          "32-bit Arm; N = 1 or 2; 4 frames as two pairs, each pair: no tap dropped, tap counts within 2, samples "   \
          "within a window of 2048 doubles; from both rows, else computed (sharing the entries where both frames "    \
          "read the same; at a stride just short of whole entries in runs between the fraction's wraps)")             \
    ROUTE(ARM_TWO_ROWS, "arm two, rows", STREAM(MEDIUM, 1, QUILVANE_UP_44K1, 0, 4096, PORTABLE))                      \
    ROUTE(ARM_TWO_SHARED, "arm two, same entries", STREAM(MEDIUM, 2, QUILVANE_DRIFT, 0, 4096, PORTABLE))              \
    ROUTE(ARM_TWO_WHOLE, "arm two, whole stride", STREAM(BEST, 2, QUILVANE_UP_44K1, 0, 4096, PORTABLE))               \
    ROUTE(ARM_TWO_FRACTIONAL, "arm two, fractional stride", STREAM(MEDIUM, 1, 0.7, 0, 4096, PORTABLE))                \
    ROUTE(ARM_TWO_SEGMENTS, "arm two, fractional stride in runs", STREAM(BEST, 1, 0.999988, 0, 4096, PORTABLE))       \
    ROUTE(ARM_TWO_SEGMENTS_APART, "arm two, two fractional strides in runs",                                          \
          STREAM(BEST, 1, 0.999999, 0.99997, 4096, PORTABLE))                                                         \
    ENTRY(quad_hit, FOUR, X86, "fast_quad_hit", "fast/x86/quad_hit.h",                                                \
          "AVX2; N = 1 or 2; 4 frames whose quad row is filled; mono lanes within 7 samples; reads within the "       \
          "walks'")                                                                                                   \
    ROUTE(MONO_HIT_STEPPED, "mono hit, stepped", STREAM(MEDIUM, 1, QUILVANE_UP_44K1, 0, 64, AVX2))                    \
    ROUTE(MONO_HIT_DOUBLES, "mono hit, doubles", STREAM(MEDIUM, 1, QUILVANE_UP_44K1, 0, 64, AVX2))                    \
    ROUTE(MONO_HIT_FLOATS, "mono hit, floats", STREAM(MEDIUM, 1, QUILVANE_DOWN_96K, 0, 64, AVX2))                     \
    ROUTE(STEREO_HIT_PAIRS, "stereo hit, pairs", STREAM(MEDIUM, 2, QUILVANE_UP_44K1, 0, 64, AVX2))                    \
    ROUTE(STEREO_HIT_WINDOWS, "stereo hit, windows", STREAM(MEDIUM, 2, QUILVANE_UP_44K1, 0, 64, AVX512))              \
    ENTRY(computed_four, FOUR, X86, "fast_computed_quad", "fast/x86/computed_quad.h",                                 \
          "AVX2; N = 1 or 2; 4 frames: weights computed into the empty slot or the scratch, or as they are summed "   \
          "where the walks share their entries (stereo: AVX-512 windows); walks within the scratch; mono lanes "      \
          "within 7 samples")                                                                                         \
    ROUTE(COMPUTED_FOUR_MONO, "computed four, mono", STREAM(BEST, 1, QUILVANE_DRIFT, 0, 4096, AVX2))                  \
    ROUTE(COMPUTED_FOUR_STEREO, "computed four, stereo", STREAM(BEST, 2, QUILVANE_DRIFT, 0, 4096, AVX2))              \
    ROUTE(SHARED_FOUR_MONO, "shared entries four, mono", STREAM(MEDIUM, 1, QUILVANE_DRIFT, 0, 4096, AVX2))            \
    ROUTE(SHARED_FOUR_STEREO, "shared entries four, stereo", STREAM(MEDIUM, 2, QUILVANE_DRIFT, 0, 4096, AVX512))      \
    ENTRY(four_frames, FOUR, ANY, "fast_quad", "fast/four_frames.h",                                                  \
          "N = 1 or 2; 4 frames of one stride whose rows fit the cache: in vector lanes where the unit has them "     \
          "(the two entries below), else in 8 chains of additions; else one frame, 4 times")                          \
    ROUTE(FOUR_CHAINS, "four chains",                                                                                 \
          STREAM(BEST, 2, 0.2, 0, 64, PORTABLE),                                                                      \
          STREAM(BEST, 1, 0.3, 0, 64, AVX2))                                                                          \
    ENTRY(four_lanes_quad_row, FOUR_QUAD_ROW, X86, "fast_quad_mono_windows, fast_quad_stereo",                        \
          "fast/x86/mono_four.h, fast/x86/stereo_four.h",                                                             \
          "AVX2; N = 1 or 2; 4 frames of the cache's stride whose quad row is filled, before their rows are looked "  \
          "up: mono from windows of 8 floats (frames close enough), stereo from 8-byte loads")                        \
    ROUTE(FOUR_MONO_QUAD_ROW, "four mono, quad row", STREAM(BEST, 1, 0.44, 0, 64, AVX2))                              \
    ROUTE(FOUR_STEREO_QUAD_ROW, "four stereo, quad row", STREAM(MEDIUM, 2, 0.39, 0, 64, AVX2))                        \
    ENTRY(four_lanes_rows, FOUR_ROWS, X86, "fast_quad_mono_windows, fast_quad_stereo",                                \
          "fast/x86/mono_four.h, fast/x86/stereo_four.h",                                                             \
          "AVX2; N = 1 or 2; 4 frames whose rows are held: weights from the quad row, filled from the rows where "    \
          "it may be (counted as the quad-row routes); mono lanes within a window of 8 floats")                       \
    ENTRY(two_frames, TWO, ANY, "fast_kernel_pair", "fast/two_frames.h",                                              \
          "N = 4, 6 or 8; 2 frames of one stride whose walks have at most 256 taps: both frames' sums in one loop "   \
          "(four chains of additions), each frame's weights from its row or computed; else one frame, twice")         \
    ROUTE(TWO_FRAMES_ROW, "two frames, row", STREAM(MEDIUM, 8, QUILVANE_UP_44K1, 0, 4096, PORTABLE),                  \
          STREAM(MEDIUM, 6, QUILVANE_UP_44K1, 0, 4096, AVX512))                                                       \
    ROUTE(TWO_FRAMES_COMPUTED, "two frames, computed",                                                                \
          STREAM(MEDIUM, 8, QUILVANE_DRIFT, 0, 4096, PORTABLE),                                                       \
          STREAM(MEDIUM, 4, 1.1, 0.9, 4096, AVX512))                                                                  \
    ENTRY(one_frame, ONE, ANY, "fast_kernel", "fast/one_frame.h",                                                     \
          "any frame left, any N: weights from its row, or computed 128 taps at a time")                              \
    ROUTE(ONE_FRAME_ROW, "one frame, row", STREAM(MEDIUM, 3, QUILVANE_UP_44K1, 0, 4096, PORTABLE))                    \
    ROUTE(ONE_FRAME_COMPUTED, "one frame, computed", STREAM(MEDIUM, 3, 0.9, 1.1, 4096, PORTABLE))

#endif
