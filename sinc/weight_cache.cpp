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

// The phase rows of a table of half_len + 2 entries, `step` a period:
// enough rows of whole periods to hold every entry.
int phase_len_for(int half_len, int step) {
    return (half_len + 2 + step - 1) / step;
}

// Taps per walk and lane of the scratch quad rows: the walks of the rows,
// rounded up to whole vectors of eight.
int scratch_taps_for(int half_len, int step) {
    const double reach = (half_len + 2.0) / step / kSmallestCachedRatio;
    return (static_cast<int>(reach) + 2 + 7) & ~7;
}

// What the x86-64 kernels keep besides the rows: the phases and the
// scratch, in doubles (elsewhere none).
struct Extras {
    std::int64_t phase_floats = 0;
    int phase_len = 0;
    int scratch_taps = 0;
};

Extras extras_for(int half_len, int step, bool phases) {
    Extras e;
#if defined(__x86_64__)
    if (phases) {
        e.phase_len = phase_len_for(half_len, step);
        e.phase_floats = static_cast<std::int64_t>(e.phase_len) * step + kPhaseSlack;
    }
    e.scratch_taps = scratch_taps_for(half_len, step);
#else
    static_cast<void>(half_len);
    static_cast<void>(step);
    static_cast<void>(phases);
#endif
    return e;
}

std::int64_t scratch_doubles(const Extras &e) { return 3 * 8 * static_cast<std::int64_t>(e.scratch_taps); }

std::size_t bytes_for(std::int64_t capacity, std::int64_t quad_capacity, const Extras &e) {
    // Room to start the rows, and the scratch, on 64-byte boundaries.
    return sizeof(SINC_WEIGHTS) + 128 +
           static_cast<std::size_t>(capacity + quad_capacity + scratch_doubles(e)) * sizeof(double) +
           static_cast<std::size_t>(e.phase_floats) * sizeof(float);
}

SINC_WEIGHTS *make(std::int64_t capacity, std::int64_t quad_capacity, const Extras &e, int step) {
    auto *w = static_cast<SINC_WEIGHTS *>(mem_zalloc(bytes_for(capacity, quad_capacity, e)));
    if (w == nullptr)
        return nullptr;
    w->capacity = capacity;
    w->quad_capacity = quad_capacity;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(w + 1);
    w->rows_data = reinterpret_cast<double *>((end + 63) & ~static_cast<std::uintptr_t>(63));
    w->quads_data = w->rows_data + capacity;
    // The scratch on a cache line of its own (its vectors are whole lines),
    // the phases after it.
    w->scratch_taps = e.scratch_taps;
    const std::uintptr_t quads_end = reinterpret_cast<std::uintptr_t>(w->quads_data + quad_capacity);
    w->scratch = reinterpret_cast<double *>((quads_end + 63) & ~static_cast<std::uintptr_t>(63));
    w->phase_len = e.phase_len;
    w->phase_rows = e.phase_len > 0 ? step : 0;
    w->phases = reinterpret_cast<const float *>(w->scratch + scratch_doubles(e));
    return w;
}

// Row p of the phases: entries p + j x step for j = phase_len - 1 down to 0,
// 0 past the table's end (half_len + 2 entries).
void fill_phases(SINC_WEIGHTS *w, const float *coeffs, int half_len, int step) {
    float *const rows = const_cast<float *>(w->phases);
    w->phase_table = coeffs;
    const int n = half_len + 2;
    for (int p = 0; p < step; ++p)
        for (int u = 0; u < w->phase_len; ++u) {
            const int k = p + (w->phase_len - 1 - u) * step;
            rows[static_cast<std::int64_t>(p) * w->phase_len + u] = k < n ? coeffs[k] : 0.0f;
        }
}

}  // namespace

std::size_t sinc_weights_bytes(int half_len, int step, bool phases) {
    const std::int64_t capacity = capacity_for(half_len, step);
    return bytes_for(capacity, quad_capacity_for(capacity), extras_for(half_len, step, phases));
}

SINC_WEIGHTS *sinc_weights_new(int half_len, int step, const float *coeffs) {
    const std::int64_t capacity = capacity_for(half_len, step);
    const Extras e = extras_for(half_len, step, coeffs != nullptr);
    SINC_WEIGHTS *w = make(capacity, quad_capacity_for(capacity), e, step);
    if (w != nullptr && e.phase_len > 0)
        fill_phases(w, coeffs, half_len, step);
    return w;
}

SINC_WEIGHTS *sinc_weights_clone(const SINC_WEIGHTS *weights) {
    Extras e;
    e.phase_len = weights->phase_len;
    e.phase_floats = weights->phase_len > 0 ? static_cast<std::int64_t>(weights->phase_len) * weights->phase_rows +
                                                  kPhaseSlack
                                            : 0;
    e.scratch_taps = weights->scratch_taps;
    SINC_WEIGHTS *w = make(weights->capacity, weights->quad_capacity, e, weights->phase_rows);
    if (w == nullptr)
        return nullptr;
    // Everything but the pointers into the block, which are the copy's own.
    double *const rows = w->rows_data;
    double *const quads = w->quads_data;
    double *const scratch = w->scratch;
    const float *const phases = w->phases;
    std::memcpy(static_cast<void *>(w), weights, sizeof *w);
    w->rows_data = rows;
    w->quads_data = quads;
    w->scratch = scratch;
    w->phases = phases;
    std::memcpy(rows, weights->rows_data,
                static_cast<std::size_t>(weights->capacity + weights->quad_capacity) * sizeof(double));
    std::memcpy(const_cast<float *>(phases), weights->phases, static_cast<std::size_t>(e.phase_floats) * sizeof(float));
    return w;
}

void sinc_weights_free(SINC_WEIGHTS *weights) {
    mem_free(weights);
}

int sinc_weights_quads_in_use(const SINC_WEIGHTS *cache) {
    int in_use = 0;
    for (int q = 0; q < cache->quads; ++q)
        in_use += sinc_weights_quad_current(cache, q);
    return in_use;
}
