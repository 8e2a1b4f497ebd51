// Frames close together at a ratio just below 1 (or of a ramp, each with
// its own stride): their walks do not read the same entries, since every
// tap's fraction differs and wraps at its own tap, but a tap's positions
// lie within a few entries of the lowest one. So for every tap of a walk
// that stays at or below them all the four entries from its own up and
// their four differences (in single precision, as the plain kernel forms
// them) are put in double once for the frames, and in the sum loop each
// lane picks its entry's pair by its position's whole part and takes its
// fraction from the position's low bits: the plain kernel's weight, lane by
// lane. No row or quad row of the cache is filled: at these ratios none
// would be read again. Here the entries and the lanes' walks;
// x86/avx512/short_step_eight.h has the weights and sums of eight lanes.
#ifndef QUILVANE_SINC_FAST_X86_PICKED_ENTRIES_H
#define QUILVANE_SINC_FAST_X86_PICKED_ENTRIES_H

#if !defined(QUILVANE_SINC_FAST_X86_COMPUTED_WALKS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// Entries a tap's lanes may lie above the low walk's: its pick of four.
constexpr int kFastPickedEntries = 4;

// A walk at or below every lane of a side at every tap: from the lowest
// outermost position down in the largest stride (its entry taken as no
// lower than entry 0).
struct FastLowWalk {
    int lowest, widest;
    [[gnu::always_inline]] int at(int t) const {
        const int p = lowest - t * widest;
        return p > 0 ? p : 0;
    }
};

// The low walk of `lanes` walks of one side, m taps in the longest; false
// where a lane's entry could lie three or more above the low walk's at a
// tap up to m, so that it might not be one of the four picked.
inline bool fast_low_walk(const FastWalkTaps *const *w, int lanes, int m, FastLowWalk &low) {
    int lowest = w[0]->tap_index, highest = lowest, narrowest = w[0]->fixed_step, widest = narrowest;
    for (int i = 1; i < lanes; ++i) {
        lowest = fast_min(lowest, w[i]->tap_index);
        highest = w[i]->tap_index > highest ? w[i]->tap_index : highest;
        narrowest = fast_min(narrowest, w[i]->fixed_step);
        widest = w[i]->fixed_step > widest ? w[i]->fixed_step : widest;
    }
    const long spread = static_cast<long>(highest - lowest) + static_cast<long>(m) * (widest - narrowest);
    low = {lowest, widest};
    return spread < (kFastPickedEntries - 1) * static_cast<long>(SINC_FIXED_ONE);
}

// The picked entries of a low walk's taps t from `first` to `end`, whose
// positions are not clipped to 0 and whose five entries lie in the table,
// from the phase rows where the stride is the step or a little short of it
// (fast_short_step_runs): four taps at a time, five rows of the entries k
// to k + 4 read as consecutive floats and turned into a tap's four entries
// and four differences. False where the stride is neither.
inline bool fast_picked_from_phases(const SINC_WEIGHTS *cache, const FastLowWalk &low, int first, int end,
                                    double *p) {
    const int step = sinc_weights_phase_step(cache);
    const int short_by = (step << SHIFT_BITS) - low.widest;
    if (short_by < 0 || short_by > kFastMostShortBy)
        return false;
    const FastWalkTaps w{low.lowest - first * low.widest, end - first, low.widest};
    fast_short_step_runs(cache, w, [&](const FastShortRun &run) {
        // Entry k + q of each tap: q rows on, or past the last row into the
        // first, one period up.
        const float *row[kFastPickedEntries + 1];
        for (int q = 0; q <= kFastPickedEntries; ++q) {
            FastPhaseSpot at = run.spot;
            at.row += q;
            if (at.row >= step) {
                at.row -= step;
                at.column -= 1;
            }
            row[q] = sinc_weights_phase(cache, at.row) + at.column;
        }
        double *const to = p + 8 * (first + run.first);
        for (int j = 0; j < run.taps; j += 4) {
            const int left = run.taps - j;
            const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(left), _mm_setr_epi32(0, 1, 2, 3));
            __m128 e[kFastPickedEntries + 1];
            for (int q = 0; q <= kFastPickedEntries; ++q)
                e[q] = left >= 4 ? _mm_loadu_ps(row[q] + j) : _mm_maskload_ps(row[q] + j, lanes);
            __m128 d0 = _mm_sub_ps(e[1], e[0]), d1 = _mm_sub_ps(e[2], e[1]);
            __m128 d2 = _mm_sub_ps(e[3], e[2]), d3 = _mm_sub_ps(e[4], e[3]);
            _MM_TRANSPOSE4_PS(e[0], e[1], e[2], e[3]);
            _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
            const __m128 et[4] = {e[0], e[1], e[2], e[3]}, dt[4] = {d0, d1, d2, d3};
            for (int u = 0; u < 4 && u < left; ++u) {
                _mm256_store_pd(to + 8 * (j + u), _mm256_cvtps_pd(et[u]));
                _mm256_store_pd(to + 8 * (j + u) + 4, _mm256_cvtps_pd(dt[u]));
            }
        }
    });
    return true;
}

// The picked entries of a low walk's taps t from `first` to `end`, one at a
// time from the table (see fast_picked_entries).
inline void fast_picked_one_by_one(const float *coeffs, int len, const FastLowWalk &low, int first, int end,
                                   double *p) {
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    for (int t = first; t < end; ++t) {
        const int k = low.at(t) >> SHIFT_BITS;
        const int room = len - k;
        const __m128 entries = _mm_maskload_ps(coeffs + k, _mm_cmpgt_epi32(_mm_set1_epi32(room), lane));
        const __m128 above = _mm_maskload_ps(coeffs + k + 1, _mm_cmpgt_epi32(_mm_set1_epi32(room - 1), lane));
        _mm256_store_pd(p + 8 * t, _mm256_cvtps_pd(entries));
        _mm256_store_pd(p + 8 * t + 4, _mm256_cvtps_pd(_mm_sub_ps(above, entries)));
    }
}

// For taps t below m of a side's low walk: at p[8 t] the entries k to k + 3
// from its entry k and at p[8 t + 4] their differences to the next, in
// double (entries from the table's `len` on read as zero: no lane's walk
// reaches them). p on a 32-byte boundary. The taps whose five entries lie
// in the table and whose positions are not clipped come from the phase
// rows where they can; the rest one at a time from the table.
inline void fast_picked_entries(const SINC_WEIGHTS *cache, const float *coeffs, int len, const FastLowWalk &low,
                                int m, double *p) {
    // Taps before `first` lie too near the table's end for five entries
    // (positions from `limit` on); from `end` on the positions are clipped.
    const int limit = (len - kFastPickedEntries) << SHIFT_BITS;
    int first = low.lowest < limit ? 0 : (low.lowest - limit) / low.widest + 1;
    int end = low.lowest / low.widest + 1;
    end = end < m ? end : m;
    first = first < end ? first : end;
    int t = 0;
    if (first < end && sinc_weights_has_phases(cache) && sinc_weights_phases_of(cache) == coeffs &&
        fast_picked_from_phases(cache, low, first, end, p)) {
        fast_picked_one_by_one(coeffs, len, low, 0, first, p);
        t = end;
    }
    fast_picked_one_by_one(coeffs, len, low, t, m, p);
}

// Whether the frames whose walks are set up in c[0 .. count) (four in
// each) may pick their entries: not all of one whole-entry stride (those
// share their entries, or repeat), and no tap dropped at the start of the
// buffer.
inline bool fast_may_pick(FastFrames f, const FastComputedWalks *c, int count) {
    bool one_whole = (f[0].fixed_step & SINC_FIXED_FRACTION) == 0;
    for (int i = 0; i < count; ++i) {
        if (c[i].dropped)
            return false;
        one_whole &= c[i].one_stride && f[4 * i].fixed_step == f[0].fixed_step;
    }
    return !one_whole;
}

// The low walks of both sides of `lanes` walks and their picked entries
// into units 0 and 1 of the scratch (8 doubles for each of up to
// scratch_taps taps, one side each); false (nothing written) where a
// side's lanes lie too far apart.
inline bool fast_pick_sides(FastFrames f, const SINC_WEIGHTS *cache, const FastWalkTaps *const *left,
                            const FastWalkTaps *const *right, int lanes, int m, FastLowWalk &ll, FastLowWalk &rl) {
    if (!fast_low_walk(left, lanes, m, ll) || !fast_low_walk(right, lanes, m, rl))
        return false;
    const int len = (f[0].tap_limit >> SHIFT_BITS) + 2;
    fast_picked_entries(cache, f[0].coeffs, len, ll, m, sinc_weights_scratch(cache, 0));
    fast_picked_entries(cache, f[0].coeffs, len, rl, m, sinc_weights_scratch(cache, 1));
    return true;
}

}  // namespace

#endif
