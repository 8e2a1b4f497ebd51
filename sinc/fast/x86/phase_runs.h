// The walks whose weights the lane routes compute rather than take from
// the cache (x86/computed_*.h), and where a walk's taps lie in the phase
// rows of the cache (sinc_weights_phase): at a stride of `step` entries
// (every ratio of 1 or more) the taps of a walk, outermost first, are
// consecutive floats of one row, and the entries above them those of the
// next row.
#ifndef QUILVANE_SINC_FAST_X86_PHASE_RUNS_H
#define QUILVANE_SINC_FAST_X86_PHASE_RUNS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// One walk of a frame: its outermost tap's table position, its taps and the
// frame's stride (the taps run inward from there).
struct FastWalkTaps {
    int tap_index;
    int taps;
    int fixed_step;
};

// Where a walk's taps lie in the phase rows: its first (outermost) entry's
// row from `below`, the entries above them from `above`, consecutive.
struct FastPhaseRun {
    const float *below, *above;
};

// Whether a walk's weights can come from the phase rows: the cache has
// them, of the frame's table, and the stride is the table's step.
inline bool fast_walk_in_phases(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps &w) {
    return sinc_weights_has_phases(cache) && sinc_weights_phases_of(cache) == coeffs &&
           w.fixed_step == sinc_weights_phase_step(cache) << SHIFT_BITS;
}

// The phase rows of a walk of stride `step` entries (fast_walk_in_phases).
// Its innermost tap lies at most a stride past entry 0: entry b, row b mod
// step, period b / step (0, or 1 when b is step itself); the outermost lies
// taps - 1 periods further, and a row runs from the highest period down.
inline FastPhaseRun fast_phase_run(const SINC_WEIGHTS *cache, const FastWalkTaps &w) {
    const int step = sinc_weights_phase_step(cache);
    const int len = sinc_weights_phase_len(cache);
    const int innermost = w.tap_index - (w.taps - 1) * w.fixed_step;
    const int b = innermost >> SHIFT_BITS;
    const int row = b == step ? 0 : b;
    const int first = len - 1 - ((b == step) + w.taps - 1);
    const float *below = sinc_weights_phase(cache, row) + first;
    // Entry k + 1 is in the next row, one period up (one float back) from
    // the last row to the first.
    const float *above = row + 1 < step ? below + len : sinc_weights_phase(cache, 0) + first - 1;
    return {below, above};
}

// Whether `count` walks share their entries (one phase run, the same taps
// and stride; only the fractions differ), as the walks of frames close
// together at a ratio close to 1 do: a drift.
inline bool fast_walks_share(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps *w, int count = 4) {
    for (int i = 1; i < count; ++i)
        if (w[i].taps != w[0].taps || (w[i].tap_index >> SHIFT_BITS) != (w[0].tap_index >> SHIFT_BITS) ||
            w[i].fixed_step != w[0].fixed_step)
            return false;
    return fast_walk_in_phases(cache, coeffs, w[0]);
}

// The entries of a walk's taps and their differences to the entries above,
// converted to double once for all the walks that share them: below[t] and
// diff[t] for t below m (zeros past the walk's taps); both arrays 32-byte
// aligned.
inline void fast_shared_entries(const SINC_WEIGHTS *cache, const FastWalkTaps &w, int m, double *below,
                                double *diff) {
    const FastPhaseRun run = fast_phase_run(cache, w);
    const int n = w.taps;
    int t = 0;
    for (; t + 4 <= n; t += 4) {
        const __m128 b = _mm_loadu_ps(run.below + t);
        _mm256_store_pd(below + t, _mm256_cvtps_pd(b));
        _mm256_store_pd(diff + t, _mm256_cvtps_pd(_mm_sub_ps(_mm_loadu_ps(run.above + t), b)));
    }
    for (; t < n; ++t) {
        below[t] = static_cast<double>(run.below[t]);
        diff[t] = static_cast<double>(run.above[t] - run.below[t]);
    }
    for (; t < m; ++t) below[t] = diff[t] = 0.0;
}

// The fractions of four walks of a whole-entry stride, a lane each.
inline __m256d fast_walk_fractions(const FastWalkTaps *w) {
    const __m128i pos = _mm_setr_epi32(w[0].tap_index, w[1].tap_index, w[2].tap_index, w[3].tap_index);
    return _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_and_si128(pos, _mm_set1_epi32(SINC_FIXED_FRACTION))),
                         _mm256_set1_pd(SINC_FIXED_UNIT));
}

// Four walks that share their entries (fast_walks_share) into the
// quad-row layout, q[4 t + i] for t below m (zeros past their taps, nothing
// beyond): the shared entries in double once (tmp: room for 2 x m rounded
// up to 4), then a tap's four weights in one vector, the entry plus each
// walk's fraction times the difference, lane by lane as the plain kernel
// computes them.
inline void fast_shared_quad_weights(const SINC_WEIGHTS *cache, const FastWalkTaps *w, int m, double *tmp,
                                     double *q) {
    const int m4 = (m + 3) & ~3;
    double *const below = tmp, *const diff = tmp + m4;
    fast_shared_entries(cache, w[0], m, below, diff);
    const __m256d f = fast_walk_fractions(w);
    for (int t = 0; t < m; ++t)
        _mm256_storeu_pd(q + 4 * t,
                         _mm256_add_pd(_mm256_set1_pd(below[t]), _mm256_mul_pd(f, _mm256_set1_pd(diff[t]))));
}

}  // namespace

#endif
