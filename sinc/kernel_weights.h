// A cache of weight rows for the fast sinc kernels. At a constant ratio the
// weights of a frame depend only on its table offset and stride, and the
// offsets of successive frames cycle through a small set (160 for
// 44100 to 48000), so rows of weights are computed once and reused from
// frame to frame. A row holds exactly the doubles the plain kernel would
// compute, so reusing it changes no bit of the output.
//
// One block per converter, allocated at creation, never during processing.
#ifndef QUILVANE_SINC_KERNEL_WEIGHTS_H
#define QUILVANE_SINC_KERNEL_WEIGHTS_H

#include <cstddef>
#include <cstdint>

// Most rows kept at once.
inline constexpr int SINC_WEIGHT_ROWS = 1024;

// Four frames summed together, one per vector lane, read their weights
// faster when the four rows lie interleaved, tap by tap: a quad row. Most
// quad rows kept at once (x86-64 builds only, see sinc_weights_bytes).
inline constexpr int SINC_WEIGHT_QUADS = 1024;

struct SINC_WEIGHTS {
    std::int64_t capacity;    // doubles in `rows_data`
    int fixed_step;           // the stride the rows are laid out for; 0 before the first frame
    int row_len;              // doubles per row for that stride
    int rows;                 // rows that fit, at most SINC_WEIGHT_ROWS
    std::uint64_t slot_scale; // rows x 2^32 / (fixed_step + 1): maps an offset to its row
    std::uint32_t generation; // bumped when the layout changes, which empties every row
    struct {
        int tap_offset;
        std::uint32_t generation;  // 0: never filled
    } key[SINC_WEIGHT_ROWS];
    double *rows_data;        // rows of row_len doubles, in the same block after this header
    // Quad rows: 4 x row_len doubles each, slots chosen by the first frame's
    // offset; keyed by the four offsets (no quad rows when quad_capacity is 0).
    std::int64_t quad_capacity;  // doubles in `quads_data`
    int quads;                   // quad rows that fit for the stride, at most SINC_WEIGHT_QUADS
    std::uint64_t quad_scale;    // quads x 2^32 / (fixed_step + 1)
    struct {
        int tap_offset[4];
        std::uint32_t generation;  // 0: never filled
    } quad_key[SINC_WEIGHT_QUADS];
    double *quads_data;          // after the rows, in the same block
};

// Bytes of the cache of a converter whose table has half_len + 2 entries and
// `step` entries per period.
std::size_t sinc_weights_bytes(int half_len, int step);

// A new, empty cache in a block of sinc_weights_bytes() bytes (null when the
// allocation fails); a copy with the same rows (null on failure); the
// release (null accepted).
SINC_WEIGHTS *sinc_weights_new(int half_len, int step);
SINC_WEIGHTS *sinc_weights_clone(const SINC_WEIGHTS *weights);
void sinc_weights_free(SINC_WEIGHTS *weights);

#endif
