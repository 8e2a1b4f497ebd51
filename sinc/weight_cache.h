// The cache of weight rows of the fast sinc kernels. At a constant ratio the
// weights of a frame depend only on its table offset and stride, and the
// offsets of successive frames cycle through a small set (160 for
// 44100 to 48000), so rows of weights are computed once and reused from
// frame to frame. A row holds exactly the doubles the plain kernel would
// compute, so reusing it changes no bit of the output.
//
// The header (the layout and the keys) is allocated with the converter;
// the rows, the quad rows and the workspace (the per-call scratch, which
// like the quad rows only the x86-64 routes use) each come in a block of
// their own when a kernel first needs them: the rows before a converter's
// first call on a fast path (the driver's sinc_weights_rows_ready), since
// every fast kernel looks rows up from its first frame on, the others at
// sinc_weights_quads_ready and sinc_weights_workspace_ready in the routes.
// So a converter pays only for what its stream uses, and at most once: a
// block stays until the converter is released. Where one cannot be had the
// routes that need it decline (a call without rows goes without the
// cache), and the weights are computed as they go (the same bits, slower).
// The phase rows are the table's, shared by every converter of the quality
// (sinc/table_phases.h).
//
// The cache owns its layout: sinc_weights_lay_out is the only code that
// lays it out, and the kernels and the tests reach slots, rows and keys
// only through the accessors below. Filling is the caller's: a kernel that
// computes weights as it goes may look rows up (sinc_weights_row_holds)
// without ever filling one.
//
// The accessors are static inline: every kernel build (one per instruction
// set) inlines its own copy, and none can stand in for another's.
#ifndef QUILVANE_SINC_WEIGHT_CACHE_H
#define QUILVANE_SINC_WEIGHT_CACHE_H

#include <cstddef>
#include <cstdint>

#include "sinc/table_phases.h"

// Most rows kept at once.
inline constexpr int SINC_WEIGHT_ROWS = 1024;

// Four frames summed together, one per vector lane, read their weights
// faster when the four rows lie interleaved, tap by tap: a quad row. Most
// quad rows kept at once. Only the x86-64 kernels read them; other builds
// have none, nor their keys.
#if defined(__x86_64__)
inline constexpr int SINC_WEIGHT_QUADS = 1024;
#else
inline constexpr int SINC_WEIGHT_QUADS = 0;
#endif

// The blocks a cache adds to its header when they are first needed, one
// bit each in `refused`.
enum { SINC_WEIGHTS_ROWS = 1, SINC_WEIGHTS_QUADS = 2, SINC_WEIGHTS_WORKSPACE = 4 };

struct SINC_WEIGHTS {
    std::int64_t capacity;    // doubles of the rows' block
    int fixed_step;           // the stride the rows are laid out for; 0 before the first frame
    int row_len;              // doubles per row for that stride
    int rows;                 // rows that fit, at most SINC_WEIGHT_ROWS
    std::uint64_t slot_scale; // rows x 2^32 / (fixed_step + 1): maps an offset to its row
    std::uint32_t generation; // bumped when the layout changes, which empties every row
    struct {
        int tap_offset;
        std::uint32_t generation;  // 0: never filled
    } key[SINC_WEIGHT_ROWS];
    // Per slot, the offset of the last frame that missed its row there and
    // was not given one (sinc_weights_row_recurs).
    struct {
        int tap_offset;
        std::uint32_t generation;  // 0: none
    } missed[SINC_WEIGHT_ROWS];
    double *rows_data;        // rows of row_len doubles; null until sinc_weights_rows_ready
    // Quad rows: 4 x row_len doubles each, slots chosen by the first frame's
    // offset; keyed by the four offsets (no quad rows when quad_capacity is 0).
    std::int64_t quad_capacity;  // doubles of the quad rows' block
    int quads;                   // quad rows that fit for the stride, at most SINC_WEIGHT_QUADS
    std::uint64_t quad_scale;    // quads x 2^32 / (fixed_step + 1)
    struct {
        int tap_offset[4];
        std::uint32_t generation;  // 0: never filled
    } quad_key[SINC_WEIGHT_QUADS > 0 ? SINC_WEIGHT_QUADS : 1];
    double *quads_data;          // null until the first quad row is filled
    // The workspace: what a kernel call writes before it reads, and no
    // later call reads again, so a clone has none of its own until it
    // needs one. First, the window of the routes that sum frames a period
    // of offsets apart (x86-64 builds only): samples in double, laid out
    // for the lanes, rebuilt by the kernel for each run it sums.
    std::int64_t lanes_wanted;   // doubles the window holds once the workspace exists
    std::int64_t lanes_capacity; // doubles in `lanes_data`: 0 while there is no workspace
    double *lanes_data;          // on a 64-byte boundary
    // The table in phase-major order (sinc/table_phases.h), shared with
    // every converter of the quality: read, never owned (null: none, as in
    // builds other than x86-64).
    const SINC_PHASES *phases;
    // Room for the quad rows of eight frames (two quads) whose weights are
    // computed as they are summed, none of them kept, and for their walks'
    // weights before they are interleaved: three units of 8 x scratch_taps
    // doubles, scratch_taps taps per walk and lane (x86-64 builds only).
    int scratch_wanted;          // scratch_taps once the workspace exists
    int scratch_taps;            // 0 while there is no workspace
    double *scratch;             // on a 64-byte boundary
    // The blocks added to the header, oldest first (freed newest first),
    // and those that could not be had since the converter's last reset.
    void *blocks[3];
    int block_count;
    int refused;
};

// Allocate the rows', the quad rows' or the workspace's block (`which`, one
// of the enum above) where the cache has none yet; false when it cannot
// (refused again until sinc_weights_retry) or the build has none of that
// kind. Called at most a few times in a converter's life, hence cold.
[[gnu::cold]] bool sinc_weights_reserve(SINC_WEIGHTS *cache, int which);

// Lets the blocks refused so far be tried again (a converter's reset).
void sinc_weights_retry(SINC_WEIGHTS *cache);

// Bytes of the cache of a converter whose table has half_len + 2 entries and
// `step` entries per period (the shared phases not counted).
std::size_t sinc_weights_bytes(int half_len, int step);

// A new, empty cache (null when an allocation fails), reading the shared
// phases of the table where coeffs (one of the library's tables) is given
// and the build has phases (null when they cannot be built either), with
// its rows' block, or, with rows_later, none until sinc_weights_rows_ready
// (a converter's, whose driver tests it before each call); a copy with the
// same rows, sharing the phases (null on failure); the release (null
// accepted; the phases stay). sinc_weights_bytes() is what the cache's
// blocks come to at the most.
SINC_WEIGHTS *sinc_weights_new(int half_len, int step, const float *coeffs = nullptr, bool rows_later = false);
SINC_WEIGHTS *sinc_weights_clone(const SINC_WEIGHTS *weights);
void sinc_weights_free(SINC_WEIGHTS *weights);

// Rows and quad rows of the current layout that hold weights (for tests).
int sinc_weights_rows_in_use(const SINC_WEIGHTS *cache);
int sinc_weights_quads_in_use(const SINC_WEIGHTS *cache);

// ---- the layout's rules -------------------------------------------------

// Lays the cache out for the rows of frames of stride fixed_step whose taps
// end at tap_limit: each row holds both walks, a tap of slack each. Every
// row and quad row of the former layout is dropped.
static inline void sinc_weights_lay_out(SINC_WEIGHTS *cache, int fixed_step, int tap_limit) {
    cache->fixed_step = fixed_step;
    const int most = 2 * (tap_limit / fixed_step) + 3;  // both walks, a tap of slack each
    cache->row_len = most;
    const std::int64_t fit = cache->capacity / most;
    cache->rows = static_cast<int>(fit < SINC_WEIGHT_ROWS ? fit : SINC_WEIGHT_ROWS);
    cache->slot_scale =
        (static_cast<std::uint64_t>(cache->rows) << 32) / (static_cast<std::uint64_t>(fixed_step) + 1);
    const std::int64_t quads_fit = cache->quad_capacity / (4 * static_cast<std::int64_t>(most));
    cache->quads = static_cast<int>(quads_fit < SINC_WEIGHT_QUADS ? quads_fit : SINC_WEIGHT_QUADS);
    cache->quad_scale =
        (static_cast<std::uint64_t>(cache->quads) << 32) / (static_cast<std::uint64_t>(fixed_step) + 1);
    // The new generation drops every row of the old layout.
    if (++cache->generation == 0) {
        // After 2^32 layouts: forget every key before reusing numbers.
        for (auto &k : cache->key) k.generation = 0;
        for (auto &k : cache->missed) k.generation = 0;
        for (auto &k : cache->quad_key) k.generation = 0;
        cache->generation = 1;
    }
}

// The cache laid out for fixed_step, anew if it was laid out for another.
static inline void sinc_weights_use_stride(SINC_WEIGHTS *cache, int fixed_step, int tap_limit) {
    if (cache->fixed_step != fixed_step)
        sinc_weights_lay_out(cache, fixed_step, tap_limit);
}

// The stride the cache is laid out for (0 before the first frame).
static inline int sinc_weights_stride(const SINC_WEIGHTS *cache) { return cache->fixed_step; }

static inline bool sinc_weights_has_rows(const SINC_WEIGHTS *cache) { return cache->rows >= 1; }
static inline bool sinc_weights_has_quads(const SINC_WEIGHTS *cache) { return cache->quads > 0; }

// Whether the block of the rows, the quad rows or the workspace is there to
// be written, allocated now where it was not: a kernel is handed a cache
// only after the rows' test (the driver's, once a call), every quad row is
// filled after its ready test, and every use of the lane window and the
// scratch follows sinc_weights_workspace_ready. The tests stay out of the
// kernels' inner functions, whose inlining they would upset.
static inline bool sinc_weights_rows_ready(SINC_WEIGHTS *cache) {
    return cache->rows_data != nullptr || sinc_weights_reserve(cache, SINC_WEIGHTS_ROWS);
}
static inline bool sinc_weights_quads_ready(SINC_WEIGHTS *cache) {
    return cache->quads_data != nullptr || sinc_weights_reserve(cache, SINC_WEIGHTS_QUADS);
}
static inline bool sinc_weights_workspace_ready(SINC_WEIGHTS *cache) {
    return cache->scratch != nullptr || sinc_weights_reserve(cache, SINC_WEIGHTS_WORKSPACE);
}

// The lane window: `entries` entries of `per_entry` doubles fit in it.
static inline bool sinc_weights_lanes_fit(const SINC_WEIGHTS *cache, std::int64_t entries, int per_entry) {
    return entries * per_entry <= cache->lanes_capacity;
}

static inline double *sinc_weights_lanes(const SINC_WEIGHTS *cache) { return cache->lanes_data; }

// Entries of `per_entry` doubles the lane window holds (0: no window).
static inline std::int64_t sinc_weights_lane_entries(const SINC_WEIGHTS *cache, int per_entry) {
    return cache->lanes_capacity / per_entry;
}

// The read bound of every slot: taps [first, first + count) of a row lie
// within its row_len doubles, and those of a quad row within its row_len
// per lane. Kernels that sum several walks in one loop let a lane read on
// past its own walk's last tap (its products are then not added); this is
// what keeps those reads inside the slot, hence inside the block.
static inline bool sinc_weights_taps_fit(const SINC_WEIGHTS *cache, int first, int count) {
    return first + count <= cache->row_len;
}

// Rows. Offsets of the frames at a constant ratio are spread evenly over
// [0, fixed_step]; mapped proportionally, each gets its own slot.
static inline int sinc_weights_row_slot(const SINC_WEIGHTS *cache, int tap_offset) {
    return static_cast<int>((static_cast<std::uint64_t>(tap_offset) * cache->slot_scale) >> 32);
}

static inline double *sinc_weights_row(const SINC_WEIGHTS *cache, int slot) {
    return cache->rows_data + static_cast<std::int64_t>(slot) * cache->row_len;
}

// Whether the row in `slot` holds the weights of the frames at tap_offset
// in the current layout.
static inline bool sinc_weights_row_holds(const SINC_WEIGHTS *cache, int slot, int tap_offset) {
    if (cache->key[slot].generation != cache->generation)
        return false;
    return cache->key[slot].tap_offset == tap_offset;
}

// Whether the row in `slot` holds some offset's weights in the current
// layout.
static inline bool sinc_weights_row_current(const SINC_WEIGHTS *cache, int slot) {
    return cache->key[slot].generation == cache->generation;
}

// Records that the row in `slot` now holds the weights of tap_offset.
static inline void sinc_weights_row_filled(SINC_WEIGHTS *cache, int slot, int tap_offset) {
    cache->key[slot].generation = cache->generation;
    cache->key[slot].tap_offset = tap_offset;
}

// Whether a row is worth filling for a frame at tap_offset that missed it
// in `slot`: yes when the last frame that missed there without a row had
// the same offset, since the offset then recurs; else the frame's offset is
// noted and the answer is no. At a ratio whose offsets never repeat (as in
// clock-drift compensation) no row is then filled that nobody reads; at one
// whose offsets cycle, each row is filled on its offset's second visit.
static inline bool sinc_weights_row_recurs(SINC_WEIGHTS *cache, int slot, int tap_offset) {
    auto &m = cache->missed[slot];
    if (m.generation == cache->generation && m.tap_offset == tap_offset)
        return true;
    m.generation = cache->generation;
    m.tap_offset = tap_offset;
    return false;
}

// Quad rows, a slot for four frames by the offset of the first.
static inline int sinc_weights_quad_slot(const SINC_WEIGHTS *cache, int first_offset) {
    return static_cast<int>((static_cast<std::uint64_t>(first_offset) * cache->quad_scale) >> 32);
}

static inline double *sinc_weights_quad(const SINC_WEIGHTS *cache, int qslot) {
    return cache->quads_data + static_cast<std::int64_t>(qslot) * 4 * cache->row_len;
}

// Doubles a lane of a quad row holds (both walks): sinc_weights_taps_fit(m,
// m) is 2 m within it.
static inline int sinc_weights_quad_lane(const SINC_WEIGHTS *cache) { return cache->row_len; }

// Whether the quad row in qslot was filled in the current layout, and the
// four offsets it was filled for (which a vector compare may test at once).
static inline bool sinc_weights_quad_current(const SINC_WEIGHTS *cache, int qslot) {
    return cache->quad_key[qslot].generation == cache->generation;
}

static inline const int *sinc_weights_quad_offsets(const SINC_WEIGHTS *cache, int qslot) {
    return cache->quad_key[qslot].tap_offset;
}

static inline bool sinc_weights_quad_holds(const SINC_WEIGHTS *cache, int qslot, int o0, int o1, int o2, int o3) {
    const int *k = sinc_weights_quad_offsets(cache, qslot);
    return sinc_weights_quad_current(cache, qslot) && k[0] == o0 && k[1] == o1 && k[2] == o2 && k[3] == o3;
}

static inline void sinc_weights_quad_filled(SINC_WEIGHTS *cache, int qslot, int o0, int o1, int o2, int o3) {
    auto &key = cache->quad_key[qslot];
    key.generation = cache->generation;
    key.tap_offset[0] = o0;
    key.tap_offset[1] = o1;
    key.tap_offset[2] = o2;
    key.tap_offset[3] = o3;
}

// ---- phases and scratch ----------------------------------------------------

static inline bool sinc_weights_has_phases(const SINC_WEIGHTS *cache) { return cache->phases != nullptr; }
static inline const float *sinc_weights_phases_of(const SINC_WEIGHTS *cache) { return cache->phases->table; }
static inline int sinc_weights_phase_step(const SINC_WEIGHTS *cache) { return cache->phases->step; }
static inline int sinc_weights_phase_len(const SINC_WEIGHTS *cache) { return cache->phases->len; }

// The floats of the phase row that starts with table entry p + (len - 1) x
// step, 0 <= p < step.
static inline const float *sinc_weights_phase(const SINC_WEIGHTS *cache, int p) {
    return cache->phases->rows + static_cast<std::int64_t>(p) * cache->phases->len;
}

// The scratch: `unit` 0 or 1 a quad row (4 x 2 x scratch_taps doubles), 2
// the room for four walks' weights before they are interleaved.
static inline double *sinc_weights_scratch(const SINC_WEIGHTS *cache, int unit) {
    return cache->scratch + static_cast<std::int64_t>(unit) * 8 * cache->scratch_taps;
}

// Whether walks of up to m taps fit the scratch (m taps of the left walks,
// then m of the right, per lane of a quad row; four walks of m taps
// rounded up to 8 in the third unit).
static inline bool sinc_weights_scratch_fits(const SINC_WEIGHTS *cache, int m) {
    return m <= cache->scratch_taps;
}

// Whether there is a scratch (x86-64 builds only, once the workspace exists).
static inline bool sinc_weights_has_scratch(const SINC_WEIGHTS *cache) { return cache->scratch_taps > 0; }

// Doubles a lane of a scratch quad row holds (both walks).
static inline int sinc_weights_scratch_lane(const SINC_WEIGHTS *cache) { return 2 * cache->scratch_taps; }

#endif
