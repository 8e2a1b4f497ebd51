/*
 * quilvane: sample rate conversion of interleaved float audio.
 *
 * A converter object converts one stream at a time, either by blocks that the
 * caller pushes (src_process) or by frames that the caller pulls while the
 * library asks a supply function for input (src_callback_read). The ratio is
 * output rate / input rate, from 1/256 to 256, and may change from block to
 * block: the converter moves linearly from the ratio in force to the block's.
 *
 * All counts of the interface are frames (one sample per channel); buffers
 * hold frames with their channels interleaved, channel 0 first.
 *
 * Objects are not thread-safe; distinct objects are independent. Every text
 * the library returns is static: never free or modify it.
 */
#ifndef QUILVANE_H
#define QUILVANE_H

#define QUILVANE_VERSION_MAJOR 0
#define QUILVANE_VERSION_MINOR 2
#define QUILVANE_VERSION_PATCH 2
#define QUILVANE_VERSION_STRING "0.2.2"

/* Set when the library itself is built, to export the functions below. */
#if defined(QUILVANE_BUILDING_LIBRARY) && defined(__GNUC__)
#define QUILVANE_API __attribute__((visibility("default")))
#else
#define QUILVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A converter object; the caller owns it from creation to src_delete. */
typedef struct SRC_STATE SRC_STATE;

/* One block of a conversion. The caller owns it and its buffers. */
typedef struct SRC_DATA {
    const float *data_in;   /* first input frame; may be null only with in_frames 0 */
    float *data_out;        /* where output frames go */
    long in_frames;         /* input frames available (negative is read as 0) */
    long out_frames;        /* output capacity in frames (negative is read as 0) */
    long in_frames_used;    /* set by the library: input frames consumed */
    long out_frames_made;   /* set by the library: output frames written */
    int end_of_input;       /* nonzero: no input follows this block */
    double ratio;           /* target ratio of this block, output rate / input rate */
} SRC_DATA;

/*
 * Pull-mode supply function. It gets the opaque pointer given to
 * src_callback_new and the address of a pointer to set to the first of the
 * frames it supplies; it returns how many frames it supplies, 0 at the end of
 * the input (the pointer may then be left as it is, or set to null). The
 * frames must stay readable and unchanged until the library asks for more,
 * or the object is reset or deleted.
 */
typedef long (*src_feed_fn)(void *cb_data, float **data);

/* Converter ids. */
enum {
    SRC_CONV_SINC_BEST = 0,
    SRC_CONV_SINC_MEDIUM = 1,
    SRC_CONV_SINC_FASTEST = 2,
    SRC_CONV_ZOH = 3,
    SRC_CONV_LINEAR = 4
};

/* The closed range of valid ratios. */
#define SRC_RATIO_MIN (1.0 / 256.0)
#define SRC_RATIO_MAX 256.0

/* Error codes; src_strerror gives the message of each. */
enum {
    SRC_E_OK = 0,
    SRC_E_NOMEM = 1,
    SRC_E_NULL_STATE = 2,
    SRC_E_NULL_DATA = 3,
    SRC_E_NULL_DATA_PTR = 4,
    SRC_E_NO_PRIVATE = 5,
    SRC_E_RATIO_RANGE = 6,
    SRC_E_NO_PROCESS = 7,
    SRC_E_SHIFT_BITS = 8,
    SRC_E_FILTER_LEN = 9,
    SRC_E_BAD_CONVERTER = 10,
    SRC_E_CHANNELS = 11,
    SRC_E_BUFFER_LEN = 12,
    SRC_E_SIZE_MISMATCH = 13,
    SRC_E_PRIV_PTR = 14,
    SRC_E_EOI_NO_RESET = 15,
    SRC_E_OVERLAP = 16,
    SRC_E_CALLBACK_ARG = 17,
    SRC_E_MODE = 18,
    SRC_E_CALLBACK_MISSING = 19,
    SRC_E_CONST_RATIO_ONLY = 20,
    SRC_E_STAGING_LEN = 21,
    SRC_E_STATE_CORRUPT = 22,
    SRC_E_MAX = 23
};

/* Creates a push-mode converter; null on failure. *error (when error is not
 * null) receives 0 or the code. Channel counts: 1 to 128 for the sinc
 * converters; for the hold and the linear converter 1 to 1048575 where long
 * has 32 bits, any positive int where it has 64 (SRC_E_CHANNELS beyond). */
QUILVANE_API SRC_STATE *src_new(int converter_type, int channels, int *error);

/* Copies a converter with all its stream state; null on failure, with the
 * code in *error when error is not null. */
QUILVANE_API SRC_STATE *src_clone(SRC_STATE *state, int *error);

/* Creates a pull-mode converter that asks func for input, handing it cb_data;
 * null on failure, with the code in *error when error is not null. */
QUILVANE_API SRC_STATE *src_callback_new(src_feed_fn func, int converter_type, int channels,
                            int *error, void *cb_data);

/* Frees a converter (null is accepted). Always returns null. */
QUILVANE_API SRC_STATE *src_delete(SRC_STATE *state);

/* Converts one block in push mode. Returns 0 or an error code; on success
 * in_frames_used and out_frames_made of the block tell what was done.
 * To end a stream, set end_of_input on the last block, then call again with
 * end_of_input set and an empty block (in_frames 0, data_in null or outside
 * the output area) until a call makes no frame: a sinc converter gives the
 * frames its filter holds back only then. A data_in inside the output area
 * is an overlap (SRC_E_OVERLAP) even with in_frames 0. After the end,
 * src_reset starts a new stream: until then a sinc converter takes no more
 * input, while hold and linear carry on.
 * The sinc converters' output does not depend on how the stream is cut into
 * blocks. Hold and linear re-base their position at every call: when the
 * input length times the ratio is a whole number (and the step 1/ratio is
 * not exact), a cut stream may have one frame more or fewer at its end than
 * one call over the whole input; the frames both make are the same.
 * Output lengths (hold and linear lag the input by one frame) and examples:
 * docs/streams.md, examples/. */
QUILVANE_API int src_process(SRC_STATE *state, SRC_DATA *data);

/* Reads up to frames output frames in pull mode into data. Returns the
 * number of frames written; 0 at the end of the stream or on failure, when
 * src_error tells the code. */
QUILVANE_API long src_callback_read(SRC_STATE *state, double src_ratio, long frames, float *data);

/* Converts one block as a whole stream with a temporary converter. Returns 0
 * or an error code; sets data->end_of_input. */
QUILVANE_API int src_simple(SRC_DATA *data, int converter_type, int channels);

/* Name and description of a converter id; null for an unknown id. */
QUILVANE_API const char *src_get_name(int converter_type);
QUILVANE_API const char *src_get_description(int converter_type);

/* The library's version text. */
QUILVANE_API const char *src_get_version(void);

/* Sets the ratio in force, so that the next block starts from it instead of
 * ramping from the earlier one. Returns 0 or an error code. */
QUILVANE_API int src_set_ratio(SRC_STATE *state, double new_ratio);

/* Channel count of a converter; -2 for a null converter. */
QUILVANE_API int src_get_channels(SRC_STATE *state);

/* Forgets all stream state, keeping converter, channels and mode. Returns 0
 * or an error code. */
QUILVANE_API int src_reset(SRC_STATE *state);

/* 1 when the ratio lies within [SRC_RATIO_MIN, SRC_RATIO_MAX], else 0. */
QUILVANE_API int src_is_valid_ratio(double ratio);

/* The code last recorded in a converter (0 for a null converter). */
QUILVANE_API int src_error(SRC_STATE *state);

/* The message of an error code; null for an unknown code. */
QUILVANE_API const char *src_strerror(int error);

/* Sample format helpers; len counts samples (frames x channels). */
QUILVANE_API void src_short_to_float_array(const short *in, float *out, int len);
QUILVANE_API void src_float_to_short_array(const float *in, short *out, int len);
QUILVANE_API void src_int_to_float_array(const int *in, float *out, int len);
QUILVANE_API void src_float_to_int_array(const float *in, int *out, int len);

#ifdef __cplusplus
}
#endif

#endif /* QUILVANE_H */
