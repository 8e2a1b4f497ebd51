// Four mono frames at once (AVX2), one frame per lane, their samples from
// windows of 8 floats and their weights from the quad row or their rows.
#ifndef QUILVANE_SINC_FAST_X86_MONO_FOUR_H
#define QUILVANE_SINC_FAST_X86_MONO_FOUR_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// Both walks of four mono frames, one frame per lane, to the end: the four
// frames' samples of a tap lie within 8 floats of each other when the frames
// are close, so one load and one permutation fetch them all. Each lane's sums
// are its frame's, in its frame's order: once a lane's walk has run out of
// taps, its sum is kept as it stands (a blend, no arithmetic), so the walks
// of different lengths finish in the same loop, and the four frames are
// scaled and rounded to float in one vector. The last frame's sums go to
// left_acc and right_acc. False when the frames are too far apart or a read
// would leave what the walks themselves read (nothing written).
inline bool fast_quad_mono_windows(FastFrames f, SINC_WEIGHTS *cache, const FastWalk *l,
                                   const FastWalk *r, const double *const *row, float *out, double *left_acc,
                                   double *right_acc) {
    // Left walks rise from their starts: the window starts at the lowest.
    const float *low = l[0].sample;
    for (int i = 1; i < 4; ++i)
        if (l[i].sample < low) low = l[i].sample;
    // Right walks fall from their starts: the window ends at the highest.
    const float *high = r[0].sample;
    for (int i = 1; i < 4; ++i)
        if (r[i].sample > high) high = r[i].sample;
    int nl = l[0].taps, ml = l[0].taps, nr = r[0].taps, mr = r[0].taps;
    for (int i = 1; i < 4; ++i) {
        nl = fast_min(nl, l[i].taps);
        ml = l[i].taps > ml ? l[i].taps : ml;
        nr = fast_min(nr, r[i].taps);
        mr = r[i].taps > mr ? r[i].taps : mr;
    }
    const int m = ml > mr ? ml : mr;
    long lo[4], ro[4];
    for (int i = 0; i < 4; ++i) {
        lo[i] = l[i].sample - low;
        ro[i] = high - r[i].sample;
        if (!fast_mono_lane_in_window(lo[i], ro[i]))
            return false;
        // The lanes read up to m weights of each walk from the row.
        if (!sinc_weights_taps_fit(cache, l[i].dropped + l[i].taps, m))
            return false;
    }
    if (!fast_mono_windows_within(high - low, m))
        return false;
    const __m256i left_lanes = _mm256_setr_epi32(static_cast<int>(lo[0]), static_cast<int>(lo[1]),
                                                 static_cast<int>(lo[2]), static_cast<int>(lo[3]), 0, 0, 0, 0);
    const __m256i right_lanes =
        _mm256_setr_epi32(static_cast<int>(7 - ro[0]), static_cast<int>(7 - ro[1]), static_cast<int>(7 - ro[2]),
                          static_cast<int>(7 - ro[3]), 0, 0, 0, 0);
    const double *quad = fast_quad_row(f, cache, l, r, row, m);
    if (quad == nullptr && row == nullptr)
        return false;
    // The rows, where there is no quad row.
    const double *const *wrow = quad ? nullptr : row;
    const double *wl0 = wrow ? wrow[0] + l[0].dropped : nullptr, *wl1 = wrow ? wrow[1] + l[1].dropped : nullptr;
    const double *wl2 = wrow ? wrow[2] + l[2].dropped : nullptr, *wl3 = wrow ? wrow[3] + l[3].dropped : nullptr;
    const double *wr0 = wrow ? wl0 + l[0].taps : nullptr, *wr1 = wrow ? wl1 + l[1].taps : nullptr;
    const double *wr2 = wrow ? wl2 + l[2].taps : nullptr, *wr3 = wrow ? wl3 + l[3].taps : nullptr;
    __m256d left = _mm256_setzero_pd(), right = _mm256_setzero_pd();
    const int n = fast_min(nl, nr);
    int t = 0;
    if (quad) {
        const double *qr = quad + 4 * m;
        for (; t < n; ++t) {
            const __m256 lw = _mm256_loadu_ps(low + t);
            const __m256 rw = _mm256_loadu_ps(high - 7 - t);
            const __m128 ls = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(lw, left_lanes));
            const __m128 rs = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(rw, right_lanes));
            const __m256d lwt = _mm256_loadu_pd(quad + 4 * t);
            const __m256d rwt = _mm256_loadu_pd(qr + 4 * t);
            left = _mm256_add_pd(left, _mm256_mul_pd(lwt, _mm256_cvtps_pd(ls)));
            right = _mm256_add_pd(right, _mm256_mul_pd(rwt, _mm256_cvtps_pd(rs)));
        }
    }
    for (; t < n; ++t) {
        // Left: lane i takes the sample at sl_i + t; right: at sr_i - t.
        const __m256 lw = _mm256_loadu_ps(low + t);
        const __m256 rw = _mm256_loadu_ps(high - 7 - t);
        const __m128 ls = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(lw, left_lanes));
        const __m128 rs = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(rw, right_lanes));
        const __m256d lwt = _mm256_setr_pd(wl0[t], wl1[t], wl2[t], wl3[t]);
        const __m256d rwt = _mm256_setr_pd(wr0[t], wr1[t], wr2[t], wr3[t]);
        left = _mm256_add_pd(left, _mm256_mul_pd(lwt, _mm256_cvtps_pd(ls)));
        right = _mm256_add_pd(right, _mm256_mul_pd(rwt, _mm256_cvtps_pd(rs)));
    }
    // The taps that only some walks still have: a lane past its last tap
    // keeps its sum.
    const __m256i left_taps = _mm256_setr_epi64x(l[0].taps, l[1].taps, l[2].taps, l[3].taps);
    const __m256i right_taps = _mm256_setr_epi64x(r[0].taps, r[1].taps, r[2].taps, r[3].taps);
    for (; t < m; ++t) {
        const __m256i tt = _mm256_set1_epi64x(t);
        const __m256d lmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(left_taps, tt));
        const __m256d rmask = _mm256_castsi256_pd(_mm256_cmpgt_epi64(right_taps, tt));
        const __m256 lw = _mm256_loadu_ps(low + t);
        const __m256 rw = _mm256_loadu_ps(high - 7 - t);
        const __m128 ls = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(lw, left_lanes));
        const __m128 rs = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(rw, right_lanes));
        const __m256d lwt =
            quad ? _mm256_loadu_pd(quad + 4 * t) : _mm256_setr_pd(wl0[t], wl1[t], wl2[t], wl3[t]);
        const __m256d rwt =
            quad ? _mm256_loadu_pd(quad + 4 * (m + t)) : _mm256_setr_pd(wr0[t], wr1[t], wr2[t], wr3[t]);
        left = _mm256_blendv_pd(left, _mm256_add_pd(left, _mm256_mul_pd(lwt, _mm256_cvtps_pd(ls))), lmask);
        right = _mm256_blendv_pd(right, _mm256_add_pd(right, _mm256_mul_pd(rwt, _mm256_cvtps_pd(rs))), rmask);
    }
    const __m256d scale = _mm256_setr_pd(f[0].out_scale, f[1].out_scale, f[2].out_scale, f[3].out_scale);
    _mm_storeu_ps(out, _mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_add_pd(left, right))));
    _mm_store_sd(left_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(left, 0xFF), 0));
    _mm_store_sd(right_acc, _mm256_extractf128_pd(_mm256_permute4x64_pd(right, 0xFF), 0));
    SINC_COUNT_ROUTE(quad ? SINC_ROUTE_FOUR_MONO_QUAD_ROW : SINC_ROUTE_FOUR_MONO_ROWS, 4);
    return true;
}

}  // namespace

#endif
