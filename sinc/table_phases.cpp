// The process-wide copies of the coefficient tables the kernels read.
#include "sinc/table_phases.h"

#include <atomic>
#include <cstdint>

#include "frame/memory.h"
#include "sinc/tables/coeff_table.h"

namespace {

// One published copy per table. A pointer is stored once, from null to a
// block that is complete and never changes again, so readers need nothing
// beyond the acquire load; the block lives as long as the process.
std::atomic<const SINC_PHASES *> published[3];

int table_slot(const float *coeffs) {
    if (coeffs == best_table.coeffs) return 0;
    if (coeffs == medium_table.coeffs) return 1;
    if (coeffs == fastest_table.coeffs) return 2;
    return -1;
}

#if defined(__arm__)
// A new copy in one block: the header, the guard, the entries. Null on
// failure.
const SINC_PHASES *build(const float *coeffs, int half_len, int step) {
    const std::int64_t guard = static_cast<std::int64_t>(step) + 2;
    const std::int64_t n = static_cast<std::int64_t>(half_len) + 1;  // entry k reads k + 1
    void *block = mem_alloc(sizeof(SINC_PHASES) + 16 + static_cast<std::size_t>(guard + n) * sizeof(SINC_WIDE_ENTRY));
    if (block == nullptr)
        return nullptr;
    auto *phases = static_cast<SINC_PHASES *>(block);
    // Each pair on a cache line.
    auto *wide = reinterpret_cast<SINC_WIDE_ENTRY *>((reinterpret_cast<std::uintptr_t>(phases + 1) + 15) &
                                                     ~static_cast<std::uintptr_t>(15)) +
                 guard;
    for (std::int64_t k = 0; k < n; ++k) {
        const float below = coeffs[k];
        const float diff = coeffs[k + 1] - below;
        wide[k] = {static_cast<double>(below), static_cast<double>(diff)};
    }
    phases->table = coeffs;
    phases->step = step;
    phases->len = 0;
    phases->rows = nullptr;
    phases->wide = wide;
    return phases;
}
#else
// A new copy in one block: the header, then the rows. Null on failure.
const SINC_PHASES *build(const float *coeffs, int half_len, int step) {
    const int n = half_len + 2;
    const int len = (n + step - 1) / step;  // rows of whole periods that hold every entry
    const std::int64_t floats = static_cast<std::int64_t>(len) * step + kPhaseSlack;
    void *block = mem_alloc(sizeof(SINC_PHASES) + 64 + static_cast<std::size_t>(floats) * sizeof(float));
    if (block == nullptr)
        return nullptr;
    auto *phases = static_cast<SINC_PHASES *>(block);
    // The rows on a cache line of their own.
    auto *rows = reinterpret_cast<float *>((reinterpret_cast<std::uintptr_t>(phases + 1) + 63) &
                                           ~static_cast<std::uintptr_t>(63));
    for (int p = 0; p < step; ++p)
        for (int u = 0; u < len; ++u) {
            const int k = p + (len - 1 - u) * step;
            rows[static_cast<std::int64_t>(p) * len + u] = k < n ? coeffs[k] : 0.0f;
        }
    for (int s = 0; s < kPhaseSlack; ++s)
        rows[static_cast<std::int64_t>(len) * step + s] = 0.0f;
    phases->table = coeffs;
    phases->step = step;
    phases->len = len;
    phases->rows = rows;
    phases->wide = nullptr;
    return phases;
}

#endif

}  // namespace

const SINC_PHASES *sinc_phases_of(const float *coeffs, int half_len, int step) {
    const int slot = table_slot(coeffs);
    if (slot < 0)
        return nullptr;
    const SINC_PHASES *phases = published[slot].load(std::memory_order_acquire);
    if (phases != nullptr)
        return phases;
    // Threads that meet here build a copy each; the first to publish wins
    // and the others free theirs. That happens at most once per table, and
    // needs no lock (nor anything from the C++ runtime).
    const SINC_PHASES *mine = build(coeffs, half_len, step);
    if (mine == nullptr)
        return nullptr;
    const SINC_PHASES *expected = nullptr;
    if (published[slot].compare_exchange_strong(expected, mine, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
        return mine;
    mem_free(const_cast<SINC_PHASES *>(mine));
    return expected;
}
