// Allocation and layout of the weight-row caches.
#include "sinc/weight_cache.h"

#include <cstring>

#include "frame/memory.h"

namespace {

// Sized for about 160 rows at ratios down to 0.45 (96000 to 44100) and for
// more, shorter rows at ratios of 1 or more: a row holds both walks, each at
// most reach + 1 taps.
constexpr double kSmallestCachedRatio = 0.45;
constexpr int kRowsWanted = 160;

std::int64_t capacity_for(int half_len, int step) {
    const double reach = (half_len + 2.0) / step / kSmallestCachedRatio;
    return static_cast<std::int64_t>(kRowsWanted) * (2 * (static_cast<std::int64_t>(reach) + 1) + 3);
}

// Quad rows: four rows' worth for each row, so that every row has a quad
// row. For best quality that is about 3.3 MB a converter, which buys half as
// much speed again in mono and stereo. Only the AVX2 and AVX-512 kernels
// read them, so other targets have none.
std::int64_t quad_capacity_for(std::int64_t capacity) {
#if defined(__x86_64__)
    return 4 * capacity;
#else
    static_cast<void>(capacity);
    return 0;
#endif
}

std::size_t bytes_for(std::int64_t capacity, std::int64_t quad_capacity) {
    // Room to start the rows on a 64-byte boundary.
    return sizeof(SINC_WEIGHTS) + 64 + static_cast<std::size_t>(capacity + quad_capacity) * sizeof(double);
}

SINC_WEIGHTS *make(std::int64_t capacity, std::int64_t quad_capacity) {
    auto *w = static_cast<SINC_WEIGHTS *>(mem_zalloc(bytes_for(capacity, quad_capacity)));
    if (w == nullptr)
        return nullptr;
    w->capacity = capacity;
    w->quad_capacity = quad_capacity;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(w + 1);
    w->rows_data = reinterpret_cast<double *>((end + 63) & ~static_cast<std::uintptr_t>(63));
    w->quads_data = w->rows_data + capacity;
    return w;
}

}  // namespace

std::size_t sinc_weights_bytes(int half_len, int step) {
    const std::int64_t capacity = capacity_for(half_len, step);
    return bytes_for(capacity, quad_capacity_for(capacity));
}

SINC_WEIGHTS *sinc_weights_new(int half_len, int step) {
    const std::int64_t capacity = capacity_for(half_len, step);
    return make(capacity, quad_capacity_for(capacity));
}

SINC_WEIGHTS *sinc_weights_clone(const SINC_WEIGHTS *weights) {
    SINC_WEIGHTS *w = make(weights->capacity, weights->quad_capacity);
    if (w == nullptr)
        return nullptr;
    // Everything but the pointers to the rows, which are the copy's own.
    double *const rows = w->rows_data;
    double *const quads = w->quads_data;
    std::memcpy(static_cast<void *>(w), weights, sizeof *w);
    w->rows_data = rows;
    w->quads_data = quads;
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
