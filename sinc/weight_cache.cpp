// Allocation and layout of the weight-row caches.
#include "sinc/weight_cache.h"

#include <cstring>

#include "frame/memory.h"

namespace {

// Rows in the cache that fit rows_wanted rows at ratios down to `ratio`, and
// more, shorter rows at higher ratios: a row holds both walks, each at most
// reach + 1 taps.
std::int64_t rows_capacity(int half_len, int step, double ratio, int rows_wanted) {
    const double reach = (half_len + 2.0) / step / ratio;
    return static_cast<std::int64_t>(rows_wanted) * (2 * (static_cast<std::int64_t>(reach) + 1) + 3);
}

// Sized for 160 rows at ratios down to 0.36 (44100 to 16000, whose 160 tap
// offsets then each keep their row).
std::int64_t capacity_for(int half_len, int step) { return rows_capacity(half_len, step, 0.36, 160); }

// The smallest ratio whose frames have quad rows (96000 to 44100).
constexpr double kSmallestQuadRatio = 0.45;

// Quad rows: four rows' worth for each of 160 rows at ratios down to
// kSmallestQuadRatio, so that every row there has a quad row. For best
// quality that is about 3.3 MB a converter, which buys half as much speed
// again in mono and stereo. Only the AVX2 and AVX-512 kernels read them, so
// other targets have none.
std::int64_t quad_capacity_for(int half_len, int step) {
#if defined(__x86_64__)
    return 4 * rows_capacity(half_len, step, kSmallestQuadRatio, 160);
#else
    static_cast<void>(half_len);
    static_cast<void>(step);
    return 0;
#endif
}

// The lane window (x86-64 only): both walks of a frame at ratios down to 1/6
// (48000 to 8000) and 512 more frames, 16 doubles a frame.
std::int64_t lanes_capacity_for(int half_len, int step) {
#if defined(__x86_64__)
    const std::int64_t reach = static_cast<std::int64_t>((half_len + 2.0) / step * 6.0) + 2;
    return 16 * (2 * reach + 512);
#else
    static_cast<void>(half_len);
    static_cast<void>(step);
    return 0;
#endif
}

// Taps per walk and lane of the scratch quad rows: the walks of the quad
// rows, rounded up to whole vectors of eight.
int scratch_taps_for(int half_len, int step) {
    const double reach = (half_len + 2.0) / step / kSmallestQuadRatio;
    return (static_cast<int>(reach) + 2 + 7) & ~7;
}

// What a cache may hold besides its header: rows, quad rows, the lane
// window and the scratch (the last three in x86-64 builds only).
struct Capacities {
    std::int64_t rows = 0, quads = 0, lanes = 0;  // doubles
    int scratch_taps = 0;
};

Capacities capacities_for(int half_len, int step) {
    Capacities c;
    c.rows = capacity_for(half_len, step);
    c.quads = quad_capacity_for(half_len, step);
    c.lanes = lanes_capacity_for(half_len, step);
#if defined(__x86_64__)
    c.scratch_taps = scratch_taps_for(half_len, step);
#endif
    return c;
}

std::int64_t scratch_doubles(int scratch_taps) { return 3 * 8 * static_cast<std::int64_t>(scratch_taps); }

double *aligned_64(const void *p) {
    return reinterpret_cast<double *>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~static_cast<std::uintptr_t>(63));
}

// A block of `doubles` doubles that starts on a 64-byte boundary (and of
// `more` doubles after them, again on one), kept among the cache's blocks;
// null when it cannot be had. Not zero-filled: what a kernel reads of a
// row, a quad row, the window or the scratch it has written first (where a
// lane reads past its walk, its products are never added), and clearing
// megabytes would cost the first call of a stream what creation saves.
double *add_block(SINC_WEIGHTS *w, std::int64_t doubles, std::int64_t more = 0) {
    void *block = mem_alloc(static_cast<std::size_t>(doubles + more) * sizeof(double) + 128);
    if (block == nullptr)
        return nullptr;
    w->blocks[w->block_count++] = block;
    return aligned_64(block);
}

// The block of the rows (`capacity` doubles) or of the quad rows
// (`quad_capacity`), into *data; where `from` is given (the block of the
// cache copied), with its contents.
bool add_rows_block(SINC_WEIGHTS *w, std::int64_t doubles, double **data, const double *from = nullptr) {
    double *const block = add_block(w, doubles);
    if (block == nullptr)
        return false;
    if (from != nullptr)
        std::memcpy(block, from, static_cast<std::size_t>(doubles) * sizeof(double));
    *data = block;
    return true;
}

// The workspace: the lane window, then the scratch on a cache line of its
// own (its vectors are whole lines).
bool add_workspace(SINC_WEIGHTS *w) {
    double *const lanes = add_block(w, w->lanes_wanted, scratch_doubles(w->scratch_wanted) + 8);
    if (lanes == nullptr)
        return false;
    w->lanes_data = lanes;
    w->lanes_capacity = w->lanes_wanted;
    w->scratch = aligned_64(lanes + w->lanes_wanted);
    w->scratch_taps = w->scratch_wanted;
    return true;
}

}  // namespace

std::size_t sinc_weights_bytes(int half_len, int step) {
    const Capacities c = capacities_for(half_len, step);
    return sizeof(SINC_WEIGHTS) + 3 * 128 +
           static_cast<std::size_t>(c.rows + c.quads + c.lanes + scratch_doubles(c.scratch_taps) + 8) * sizeof(double);
}

SINC_WEIGHTS *sinc_weights_new(int half_len, int step, const float *coeffs, bool rows_later) {
    // The shared phases first: when they cannot be had there is nothing of
    // the cache's own to free.
    const SINC_PHASES *phases = nullptr;
    if (coeffs != nullptr && kSincHasPhases) {
        phases = sinc_phases_of(coeffs, half_len, step);
        if (phases == nullptr)
            return nullptr;
    }
    auto *w = static_cast<SINC_WEIGHTS *>(mem_zalloc(sizeof(SINC_WEIGHTS)));
    if (w == nullptr)
        return nullptr;
    const Capacities c = capacities_for(half_len, step);
    w->capacity = c.rows;
    w->quad_capacity = c.quads;
    w->lanes_wanted = c.lanes;
    w->scratch_wanted = c.scratch_taps;
    w->phases = phases;
    if (!rows_later && w->capacity > 0 && !add_rows_block(w, w->capacity, &w->rows_data)) {
        sinc_weights_free(w);
        return nullptr;
    }
    return w;
}

bool sinc_weights_reserve(SINC_WEIGHTS *cache, int which) {
    if ((cache->refused & which) != 0)
        return false;
    bool added = false;
    switch (which) {
    case SINC_WEIGHTS_ROWS:
        added = cache->rows_data != nullptr ||
                (cache->capacity > 0 && add_rows_block(cache, cache->capacity, &cache->rows_data));
        break;
    case SINC_WEIGHTS_QUADS:
        added = cache->quads_data != nullptr ||
                (cache->quad_capacity > 0 && add_rows_block(cache, cache->quad_capacity, &cache->quads_data));
        break;
    case SINC_WEIGHTS_WORKSPACE:
        added = cache->scratch != nullptr || (cache->scratch_wanted > 0 && add_workspace(cache));
        break;
    default: break;
    }
    if (!added)
        cache->refused |= which;
    return added;
}

SINC_WEIGHTS *sinc_weights_clone(const SINC_WEIGHTS *weights) {
    auto *w = static_cast<SINC_WEIGHTS *>(mem_alloc(sizeof(SINC_WEIGHTS)));
    if (w == nullptr)
        return nullptr;
    // The header as it is (the phases are shared); the rows and quad rows
    // that exist copied into blocks of the copy's own; no workspace, which
    // holds nothing between calls.
    std::memcpy(static_cast<void *>(w), weights, sizeof *w);
    w->rows_data = nullptr;
    w->quads_data = nullptr;
    w->lanes_data = nullptr;
    w->lanes_capacity = 0;
    w->scratch = nullptr;
    w->scratch_taps = 0;
    w->block_count = 0;
    if ((weights->rows_data != nullptr && !add_rows_block(w, w->capacity, &w->rows_data, weights->rows_data)) ||
        (weights->quads_data != nullptr &&
         !add_rows_block(w, w->quad_capacity, &w->quads_data, weights->quads_data))) {
        sinc_weights_free(w);
        return nullptr;
    }
    return w;
}

void sinc_weights_retry(SINC_WEIGHTS *cache) { cache->refused = 0; }

void sinc_weights_free(SINC_WEIGHTS *weights) {
    if (weights == nullptr)
        return;
    // Newest first, the header last.
    for (int b = weights->block_count; b-- > 0;)
        mem_free(weights->blocks[b]);
    mem_free(weights);
}

int sinc_weights_rows_in_use(const SINC_WEIGHTS *cache) {
    int in_use = 0;
    for (int r = 0; r < cache->rows; ++r)
        in_use += cache->key[r].generation == cache->generation;
    return in_use;
}

int sinc_weights_quads_in_use(const SINC_WEIGHTS *cache) {
    int in_use = 0;
    for (int q = 0; q < cache->quads; ++q)
        in_use += sinc_weights_quad_current(cache, q);
    return in_use;
}
