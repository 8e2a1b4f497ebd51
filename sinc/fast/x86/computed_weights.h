// Weights computed for the lanes of four frames (AVX2), none of them taken
// from the cache: each walk's weights four taps a vector, then four frames'
// vectors turned into the quad-row layout (a tap's four weights side by
// side) that the lane sums read. The AVX-512 unit has its own, eight taps a
// vector (x86/avx512/computed_weights.h).
//
// A weight is the plain kernel's: entry k plus the fraction times the
// difference to entry k + 1, the difference in single precision, the rest
// in double, lane by lane. At a stride of `step` entries the entries come
// from the phase rows (x86/phase_runs.h), and so do the runs of a stride a
// little short of it (x86/short_step_runs.h); at any other stride each
// tap's pair of entries is loaded on its own.
#ifndef QUILVANE_SINC_FAST_X86_COMPUTED_WEIGHTS_H
#define QUILVANE_SINC_FAST_X86_COMPUTED_WEIGHTS_H

#if !defined(QUILVANE_SINC_FAST_X86_PHASE_RUNS_H)
#error "include sinc/fast/x86/phase_runs.h first (through sinc/fast/x86/routes.h)"
#endif

namespace {

// The weights of a walk's taps t to t + 3 from four entries and the four
// above them, the fractions of the taps' positions.
inline __m256d fast_weights4(__m128 below, __m128 above, __m256d fraction) {
    const __m128 diff = _mm_sub_ps(above, below);
    return _mm256_add_pd(_mm256_cvtps_pd(below), _mm256_mul_pd(fraction, _mm256_cvtps_pd(diff)));
}

// The fractions of taps t to t + 3 of a walk (positions p, p - fs, ...).
inline __m256d fast_fractions4(int p, int fs) {
    const __m128i pos = _mm_sub_epi32(_mm_set1_epi32(p), _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(fs)));
    const __m128i part = _mm_and_si128(pos, _mm_set1_epi32(SINC_FIXED_FRACTION));
    return _mm256_mul_pd(_mm256_cvtepi32_pd(part), _mm256_set1_pd(SINC_FIXED_UNIT));
}

// The weights of a walk short of the step (x86/short_step_runs.h) into
// w[0 .. taps), run by run: kept out of fast_walk_weights, which the
// routes inline into their loops.
[[gnu::noinline]] inline void fast_short_step_weights(const SINC_WEIGHTS *cache, const FastWalkTaps &walk, double *w) {
    const int fs = walk.fixed_step;
    fast_short_step_runs(cache, walk, [&](const FastShortRun &run) {
        for (int j = 0; j < run.taps; j += 4) {
            const __m256d f = fast_fractions4(run.p - j * fs, fs);
            double *const to = w + run.first + j;
            if (run.taps - j >= 4) {
                _mm256_storeu_pd(to, fast_weights4(_mm_loadu_ps(run.entries.below + j),
                                                   _mm_loadu_ps(run.entries.above + j), f));
            } else {
                const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(run.taps - j), _mm_setr_epi32(0, 1, 2, 3));
                const __m128 below = _mm_maskload_ps(run.entries.below + j, lanes);
                const __m128 above = _mm_maskload_ps(run.entries.above + j, lanes);
                _mm256_maskstore_pd(to, _mm256_cvtepi32_epi64(lanes), fast_weights4(below, above, f));
            }
        }
    });
}

// A walk's weights, four taps a vector, into w[0 .. m4) (m4 a multiple of
// 4 at least its taps); zero past its last tap.
[[gnu::always_inline]] inline void fast_walk_weights(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps &walk,
                              int m4, double *w) {
    const int n = walk.taps;
    int t = 0;
    if (fast_walk_in_phases(cache, coeffs, walk)) {
        const FastPhaseRun run = fast_phase_run(cache, walk);
        const __m256d f = _mm256_set1_pd(static_cast<double>(walk.tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT);
        for (; t + 4 <= n; t += 4)
            _mm256_storeu_pd(w + t, fast_weights4(_mm_loadu_ps(run.below + t), _mm_loadu_ps(run.above + t), f));
        if (t < n) {
            // The last taps: the loads stop at the walk's end.
            const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(n - t), _mm_setr_epi32(0, 1, 2, 3));
            const __m256d keep = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(lanes));
            const __m128 below = _mm_maskload_ps(run.below + t, lanes);
            const __m128 above = _mm_maskload_ps(run.above + t, lanes);
            _mm256_storeu_pd(w + t, _mm256_and_pd(fast_weights4(below, above, f), keep));
            t += 4;
        }
    } else if (fast_walk_short_of_step(cache, coeffs, walk)) {
        fast_short_step_weights(cache, walk, w);
        for (t = n; t < m4 && (t & 3) != 0; ++t) w[t] = 0.0;
    } else {
        // Each tap's entry and the one above it in one 8-byte load; lanes
        // past the walk's last tap load its last tap's pair again (their
        // weights are then cleared).
        const int fs = walk.fixed_step;
        for (; t < n; t += 4) {
            const int last = fast_min(3, n - 1 - t);
            const int p = walk.tap_index - t * fs;
            const float *c[4];
            for (int i = 0; i < 4; ++i) c[i] = coeffs + ((p - fast_min(i, last) * fs) >> SHIFT_BITS);
            const __m128 p01 = _mm_castpd_ps(fast_pairs(c[0], c[1])), p23 = _mm_castpd_ps(fast_pairs(c[2], c[3]));
            const __m128 below = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 above = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
            const __m256i keep = _mm256_cmpgt_epi64(_mm256_set1_epi64x(last + 1), _mm256_setr_epi64x(0, 1, 2, 3));
            _mm256_storeu_pd(w + t, _mm256_and_pd(fast_weights4(below, above, fast_fractions4(p, fs)),
                                                  _mm256_castsi256_pd(keep)));
        }
    }
    for (; t < m4; t += 4) _mm256_storeu_pd(w + t, _mm256_setzero_pd());
}

// Taps of the vectors of the unit's walk weights.
constexpr int kFastWeightLanes = 4;

inline int fast_round_up_lanes(int m) { return (m + kFastWeightLanes - 1) & ~(kFastWeightLanes - 1); }

// Four frames' walks (left or right ones) into the quad-row layout: q[4 t +
// i] the weight of frame i's tap t, for t below m (zeros past a walk's
// end); nothing is written beyond: from shared entries where the walks
// share them, else walk by walk. tmp: room for 4 x m rounded up to 4
// doubles.
inline void fast_quad_weights(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps *walk,
                              int m, double *tmp, double *q) {
    if (fast_walks_share(cache, coeffs, walk)) {
        fast_shared_quad_weights(cache, walk, m, tmp, q);
        return;
    }
    const int m4 = fast_round_up_lanes(m);
    for (int i = 0; i < 4; ++i) fast_walk_weights(cache, coeffs, walk[i], m4, tmp + i * m4);
    for (int t = 0; t < m4; t += 4) {
        const __m256d a = _mm256_loadu_pd(tmp + t), b = _mm256_loadu_pd(tmp + m4 + t);
        const __m256d c = _mm256_loadu_pd(tmp + 2 * m4 + t), d = _mm256_loadu_pd(tmp + 3 * m4 + t);
        const __m256d ab0 = _mm256_unpacklo_pd(a, b), ab1 = _mm256_unpackhi_pd(a, b);
        const __m256d cd0 = _mm256_unpacklo_pd(c, d), cd1 = _mm256_unpackhi_pd(c, d);
        const __m256d tap[4] = {_mm256_permute2f128_pd(ab0, cd0, 0x20), _mm256_permute2f128_pd(ab1, cd1, 0x20),
                                _mm256_permute2f128_pd(ab0, cd0, 0x31), _mm256_permute2f128_pd(ab1, cd1, 0x31)};
        for (int u = 0; u < 4 && t + u < m; ++u) _mm256_storeu_pd(q + 4 * (t + u), tap[u]);
    }
}

}  // namespace

#endif
