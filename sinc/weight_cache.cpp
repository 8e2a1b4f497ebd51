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

// Quad rows: four rows' worth for each of 160 rows at ratios down to 0.45
// (96000 to 44100), so that every row there has a quad row. For best quality
// that is about 3.3 MB a converter, which buys half as much speed again in
// mono and stereo. Only the AVX2 and AVX-512 kernels read them, so other
// targets have none.
std::int64_t quad_capacity_for(int half_len, int step) {
#if defined(__x86_64__)
    return 4 * rows_capacity(half_len, step, 0.45, 160);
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

struct Capacities {
    std::int64_t rows, quads, lanes;
};

Capacities capacities_for(int half_len, int step) {
    return {capacity_for(half_len, step), quad_capacity_for(half_len, step), lanes_capacity_for(half_len, step)};
}

std::size_t bytes_for(const Capacities &c) {
    // Room to start the rows, and the lane window, on 64-byte boundaries.
    return sizeof(SINC_WEIGHTS) + 128 + static_cast<std::size_t>(c.rows + c.quads + c.lanes) * sizeof(double);
}

double *aligned_64(const void *p) {
    return reinterpret_cast<double *>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~static_cast<std::uintptr_t>(63));
}

SINC_WEIGHTS *make(const Capacities &c) {
    auto *w = static_cast<SINC_WEIGHTS *>(mem_zalloc(bytes_for(c)));
    if (w == nullptr)
        return nullptr;
    w->capacity = c.rows;
    w->quad_capacity = c.quads;
    w->lanes_capacity = c.lanes;
    w->rows_data = aligned_64(w + 1);
    w->quads_data = w->rows_data + c.rows;
    w->lanes_data = aligned_64(w->quads_data + c.quads);
    return w;
}

}  // namespace

std::size_t sinc_weights_bytes(int half_len, int step) { return bytes_for(capacities_for(half_len, step)); }

SINC_WEIGHTS *sinc_weights_new(int half_len, int step) { return make(capacities_for(half_len, step)); }

SINC_WEIGHTS *sinc_weights_clone(const SINC_WEIGHTS *weights) {
    SINC_WEIGHTS *w = make({weights->capacity, weights->quad_capacity, weights->lanes_capacity});
    if (w == nullptr)
        return nullptr;
    // Everything but the pointers to the rows and the window, which are the
    // copy's own; the window holds nothing between calls.
    double *const rows = w->rows_data;
    double *const quads = w->quads_data;
    double *const lanes = w->lanes_data;
    std::memcpy(static_cast<void *>(w), weights, sizeof *w);
    w->rows_data = rows;
    w->quads_data = quads;
    w->lanes_data = lanes;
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
