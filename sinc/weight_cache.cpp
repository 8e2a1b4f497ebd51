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

// What a cache holds besides its rows and quad rows: the lane window and
// the scratch (x86-64 builds only; elsewhere none).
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

std::int64_t scratch_doubles(const Capacities &c) { return 3 * 8 * static_cast<std::int64_t>(c.scratch_taps); }

std::size_t bytes_for(const Capacities &c) {
    // Room to start the rows, the lane window and the scratch on 64-byte
    // boundaries.
    return sizeof(SINC_WEIGHTS) + 192 +
           static_cast<std::size_t>(c.rows + c.quads + c.lanes + scratch_doubles(c)) * sizeof(double);
}

double *aligned_64(const void *p) {
    return reinterpret_cast<double *>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~static_cast<std::uintptr_t>(63));
}

SINC_WEIGHTS *make(const Capacities &c, const SINC_PHASES *phases) {
    auto *w = static_cast<SINC_WEIGHTS *>(mem_zalloc(bytes_for(c)));
    if (w == nullptr)
        return nullptr;
    w->capacity = c.rows;
    w->quad_capacity = c.quads;
    w->lanes_capacity = c.lanes;
    w->rows_data = aligned_64(w + 1);
    w->quads_data = w->rows_data + c.rows;
    w->lanes_data = aligned_64(w->quads_data + c.quads);
    // The scratch on a cache line of its own (its vectors are whole lines).
    w->scratch_taps = c.scratch_taps;
    w->scratch = aligned_64(w->lanes_data + c.lanes);
    w->phases = phases;
    return w;
}

}  // namespace

std::size_t sinc_weights_bytes(int half_len, int step) {
    return bytes_for(capacities_for(half_len, step));
}

SINC_WEIGHTS *sinc_weights_new(int half_len, int step, const float *coeffs) {
    // The shared phases first: when they cannot be had there is nothing of
    // the cache's own to free.
    const SINC_PHASES *phases = nullptr;
    if (coeffs != nullptr && kSincHasPhases) {
        phases = sinc_phases_of(coeffs, half_len, step);
        if (phases == nullptr)
            return nullptr;
    }
    return make(capacities_for(half_len, step), phases);
}

SINC_WEIGHTS *sinc_weights_clone(const SINC_WEIGHTS *weights) {
    Capacities c;
    c.rows = weights->capacity;
    c.quads = weights->quad_capacity;
    c.lanes = weights->lanes_capacity;
    c.scratch_taps = weights->scratch_taps;
    SINC_WEIGHTS *w = make(c, weights->phases);
    if (w == nullptr)
        return nullptr;
    // Everything but the pointers into the block, which are the copy's own
    // (the phases are shared); the lane window and the scratch hold nothing
    // between calls.
    double *const rows = w->rows_data;
    double *const quads = w->quads_data;
    double *const lanes = w->lanes_data;
    double *const scratch = w->scratch;
    std::memcpy(static_cast<void *>(w), weights, sizeof *w);
    w->rows_data = rows;
    w->quads_data = quads;
    w->lanes_data = lanes;
    w->scratch = scratch;
    std::memcpy(rows, weights->rows_data,
                static_cast<std::size_t>(weights->capacity + weights->quad_capacity) * sizeof(double));
    return w;
}

void sinc_weights_free(SINC_WEIGHTS *weights) {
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
