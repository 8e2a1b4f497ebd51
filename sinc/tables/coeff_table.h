// The three filter tables of the sinc converters: each holds one half of a
// symmetric Kaiser-windowed sinc low-pass, sampled at `step` entries per
// input period. Read-only data, shared by every converter.
#ifndef QUILVANE_SINC_TABLES_COEFF_TABLE_H
#define QUILVANE_SINC_TABLES_COEFF_TABLE_H

#include <cstdint>

template <int N>
struct COEFF_TABLE {
    std::int32_t step;   // entries per input period at ratio 1 or more
    float coeffs[N];     // entry i: the filter at i / step periods from its centre
};

inline constexpr int BEST_TABLE_LEN = 340239;
inline constexpr int MEDIUM_TABLE_LEN = 22438;
inline constexpr int FASTEST_TABLE_LEN = 2464;

extern const COEFF_TABLE<BEST_TABLE_LEN> best_table;
extern const COEFF_TABLE<MEDIUM_TABLE_LEN> medium_table;
extern const COEFF_TABLE<FASTEST_TABLE_LEN> fastest_table;

#endif
