// Weights computed for the lanes of four frames (AVX-512): as
// x86/computed_weights.h computes them, eight taps a vector, and the four
// frames' vectors turned into the quad-row layout eight taps at a time.
// The AVX-512 unit takes this in place of the AVX2 one.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_COMPUTED_WEIGHTS_H
#define QUILVANE_SINC_FAST_X86_AVX512_COMPUTED_WEIGHTS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif
#if defined(QUILVANE_SINC_FAST_X86_COMPUTED_WEIGHTS_H) || !defined(QUILVANE_SINC_FAST_X86_PHASE_RUNS_H)
#error "a unit takes the AVX2 walk weights or these, after sinc/fast/x86/phase_runs.h"
#endif

namespace {

// Taps of the vectors of the unit's walk weights.
constexpr int kFastWeightLanes = 8;

inline int fast_round_up_lanes(int m) { return (m + kFastWeightLanes - 1) & ~(kFastWeightLanes - 1); }

// The weights of eight taps from their entries and the entries above them,
// and the fractions of their positions.
inline __m512d fast_weights8(__m256 below, __m256 above, __m512d fraction) {
    const __m256 diff = _mm256_sub_ps(above, below);
    return _mm512_add_pd(_mm512_cvtps_pd(below), _mm512_mul_pd(fraction, _mm512_cvtps_pd(diff)));
}

// The fractions of eight taps of a walk at positions p, p - fs, ...
inline __m512d fast_fractions8(int p, int fs) {
    const __m256i pos =
        _mm256_sub_epi32(_mm256_set1_epi32(p), _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                                  _mm256_set1_epi32(fs)));
    const __m256i part = _mm256_and_si256(pos, _mm256_set1_epi32(SINC_FIXED_FRACTION));
    return _mm512_mul_pd(_mm512_cvtepi32_pd(part), _mm512_set1_pd(SINC_FIXED_UNIT));
}

// The weights of a walk short of the step (x86/short_step_runs.h) into
// w[0 .. taps), run by run: kept out of fast_walk_weights, which the
// routes inline into their loops.
[[gnu::noinline]] inline void fast_short_step_weights(const SINC_WEIGHTS *cache, const FastWalkTaps &walk, double *w) {
    const int fs = walk.fixed_step;
    fast_short_step_runs(cache, walk, [&](const FastShortRun &run) {
        for (int j = 0; j < run.taps; j += 8) {
            const __m512d f = fast_fractions8(run.p - j * fs, fs);
            double *const to = w + run.first + j;
            if (run.taps - j >= 8) {
                _mm512_storeu_pd(to, fast_weights8(_mm256_loadu_ps(run.entries.below + j),
                                                   _mm256_loadu_ps(run.entries.above + j), f));
            } else {
                const __mmask8 lanes = static_cast<__mmask8>((1u << (run.taps - j)) - 1);
                const __m256 below = _mm256_maskz_loadu_ps(lanes, run.entries.below + j);
                const __m256 above = _mm256_maskz_loadu_ps(lanes, run.entries.above + j);
                _mm512_mask_storeu_pd(to, lanes, fast_weights8(below, above, f));
            }
        }
    });
}

// A walk's weights, eight taps a vector, into w[0 .. m8) (m8 a multiple of
// 8 at least its taps); zero past its last tap. At a stride other than the
// table's step, the runs of a stride a little short of it come from the
// phase rows too (x86/short_step_runs.h); at any other, each tap's pair of
// entries is one 8-byte load, and the pairs are split into the entries and
// those above them.
[[gnu::always_inline]] inline void fast_walk_weights(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps &walk,
                              int m8, double *w) {
    const int n = walk.taps;
    int t = 0;
    if (fast_walk_in_phases(cache, coeffs, walk)) {
        const FastPhaseRun run = fast_phase_run(cache, walk);
        const __m512d f = _mm512_set1_pd(static_cast<double>(walk.tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT);
        for (; t + 8 <= n; t += 8)
            _mm512_storeu_pd(w + t,
                             fast_weights8(_mm256_loadu_ps(run.below + t), _mm256_loadu_ps(run.above + t), f));
        if (t < n) {
            // The last taps: the loads stop at the walk's end.
            const __mmask8 lanes = static_cast<__mmask8>((1u << (n - t)) - 1);
            const __m256 below = _mm256_maskz_loadu_ps(lanes, run.below + t);
            const __m256 above = _mm256_maskz_loadu_ps(lanes, run.above + t);
            _mm512_storeu_pd(w + t, _mm512_maskz_mov_pd(lanes, fast_weights8(below, above, f)));
            t += 8;
        }
    } else if (fast_walk_short_of_step(cache, coeffs, walk)) {
        fast_short_step_weights(cache, walk, w);
        for (t = n; t < m8 && (t & 7) != 0; ++t) w[t] = 0.0;
    } else {
        // Lanes past the walk's last tap load its last tap's pair again
        // (their weights are then cleared).
        const __m512i split = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
        const int fs = walk.fixed_step;
        for (; t < n; t += 8) {
            const int last = fast_min(7, n - 1 - t);
            const int p = walk.tap_index - t * fs;
            const float *c[8];
            for (int i = 0; i < 8; ++i) c[i] = coeffs + ((p - fast_min(i, last) * fs) >> SHIFT_BITS);
            const __m128d p01 = fast_pairs(c[0], c[1]), p23 = fast_pairs(c[2], c[3]);
            const __m128d p45 = fast_pairs(c[4], c[5]), p67 = fast_pairs(c[6], c[7]);
            const __m512d pr = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_set_m128d(p23, p01)),
                                                  _mm256_set_m128d(p67, p45), 1);
            const __m512 parts = _mm512_permutexvar_ps(split, _mm512_castpd_ps(pr));
            const __m512d f = fast_fractions8(p, fs);
            const __m512d wv = fast_weights8(_mm512_castps512_ps256(parts),
                                             _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(parts), 1)), f);
            _mm512_storeu_pd(w + t, _mm512_maskz_mov_pd(static_cast<__mmask8>((2u << last) - 1), wv));
        }
    }
    for (; t < m8; t += 8) _mm512_storeu_pd(w + t, _mm512_setzero_pd());
}

// Four frames' walks (left or right ones) into the quad-row layout: q[4 t +
// i] the weight of frame i's tap t, for t below m (zeros past a walk's
// end); nothing is written beyond: from shared entries where the walks
// share them, else walk by walk. tmp: room for 4 x m rounded up to 8
// doubles.
inline void fast_quad_weights(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps *walk,
                              int m, double *tmp, double *q) {
    if (fast_walks_share(cache, coeffs, walk)) {
        fast_shared_quad_weights(cache, walk, m, tmp, q);
        return;
    }
    const int m8 = fast_round_up_lanes(m);
    for (int i = 0; i < 4; ++i) fast_walk_weights(cache, coeffs, walk[i], m8, tmp + i * m8);
    // Frames a, b, c, d, taps 0 to 7 of each: (a0 b0 a1 b1 ...) and (c0 d0
    // c1 d1 ...), then two taps of the four frames a vector.
    const __m512i ab_lo = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
    const __m512i ab_hi = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
    const __m512i even = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i odd = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    for (int t = 0; t < m8; t += 8) {
        const __m512d a = _mm512_loadu_pd(tmp + t), b = _mm512_loadu_pd(tmp + m8 + t);
        const __m512d c = _mm512_loadu_pd(tmp + 2 * m8 + t), d = _mm512_loadu_pd(tmp + 3 * m8 + t);
        const __m512d x = _mm512_permutex2var_pd(a, ab_lo, b), y = _mm512_permutex2var_pd(a, ab_hi, b);
        const __m512d z = _mm512_permutex2var_pd(c, ab_lo, d), v = _mm512_permutex2var_pd(c, ab_hi, d);
        const __m512d taps[4] = {_mm512_permutex2var_pd(x, even, z), _mm512_permutex2var_pd(x, odd, z),
                                 _mm512_permutex2var_pd(y, even, v), _mm512_permutex2var_pd(y, odd, v)};
        if (t + 8 <= m) {
            for (int u = 0; u < 4; ++u) _mm512_storeu_pd(q + 4 * (t + 2 * u), taps[u]);
        } else {
            // The last taps: two a vector, the one past m left out.
            for (int u = 0; u < 4 && t + 2 * u < m; ++u) {
                const __mmask8 keep = t + 2 * u + 1 < m ? 0xFF : 0x0F;
                _mm512_mask_storeu_pd(q + 4 * (t + 2 * u), keep, taps[u]);
            }
        }
    }
}

}  // namespace

#endif
