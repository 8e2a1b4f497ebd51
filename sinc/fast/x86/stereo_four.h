// Four stereo frames at once (AVX2): each frame a lane per channel, the
// four frames' walks in the same loop, their weights from the quad row (a
// 16-byte broadcast per tap and pair of frames).
// The AVX-512 unit sums two taps a pass in 512-bit vectors.
#ifndef QUILVANE_SINC_FAST_X86_STEREO_FOUR_H
#define QUILVANE_SINC_FAST_X86_STEREO_FOUR_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// Both walks of four stereo frames to the end, n taps in every walk, m in
// the longest, with the weights from a quad row (left: m taps of the left
// walks, lane by lane, then right: those of the right walks), laid out so
// that the quad row's weights need no shuffle: frames 0 and 1 share one
// vector per walk, 2 and 3 another, lanes frame 0 and 1 of channel 0, then of
// channel 1; a tap's weights of frames 0 and 1 (2 and 3) are then one
// 16-byte broadcast of the quad row. Each lane's sums are its frame's and
// channel's, in their order; a lane past its walk's last tap keeps its sum
// (a blend). The last frame's sums go to left_acc and right_acc.
// a and b: the walks' first samples (left, right); left_taps and
// right_taps: their tap counts, a lane per frame.
inline void fast_stereo_quad_sums(FastFrames f, const float *const *a, const float *const *b,
                                  __m128i left_taps, __m128i right_taps, int n, int m, const double *left,
                                  const double *right, float *out, double *left_acc, double *right_acc) {
    const float *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
    const float *b0 = b[0], *b1 = b[1], *b2 = b[2], *b3 = b[3];
    __m256d l01 = _mm256_setzero_pd(), l23 = l01, r01 = l01, r23 = l01;
    int t = 0;
    // Two taps a pass: a frame's four samples of taps t and t + 1 come in
    // one 16-byte load (left walks rise, right walks fall).
#if defined(QUILVANE_FAST_AVX512)
    // The four frames in one 512-bit vector per walk: the lanes of the two
    // 256-bit ones side by side, the weights of two taps in one load.
    {
        __m512d lw = _mm512_setzero_pd(), rw = lw;
        const __m512i tap0 = _mm512_setr_epi64(0, 1, 0, 1, 2, 3, 2, 3);
        const __m512i tap1 = _mm512_setr_epi64(4, 5, 4, 5, 6, 7, 6, 7);
        for (; t + 2 <= n; t += 2) {
            const __m128 x0 = _mm_loadu_ps(a0 + 2 * t), x1 = _mm_loadu_ps(a1 + 2 * t);
            const __m128 x2 = _mm_loadu_ps(a2 + 2 * t), x3 = _mm_loadu_ps(a3 + 2 * t);
            const __m128 y0 = _mm_loadu_ps(b0 - 2 * t - 2), y1 = _mm_loadu_ps(b1 - 2 * t - 2);
            const __m128 y2 = _mm_loadu_ps(b2 - 2 * t - 2), y3 = _mm_loadu_ps(b3 - 2 * t - 2);
            const __m512d wl = _mm512_loadu_pd(left + 4 * t), wr = _mm512_loadu_pd(right + 4 * t);
            const __m512d sl0 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpacklo_ps(x2, x3), _mm_unpacklo_ps(x0, x1)));
            const __m512d sr0 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpackhi_ps(y2, y3), _mm_unpackhi_ps(y0, y1)));
            lw = _mm512_add_pd(lw, _mm512_mul_pd(_mm512_permutexvar_pd(tap0, wl), sl0));
            rw = _mm512_add_pd(rw, _mm512_mul_pd(_mm512_permutexvar_pd(tap0, wr), sr0));
            const __m512d sl1 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpackhi_ps(x2, x3), _mm_unpackhi_ps(x0, x1)));
            const __m512d sr1 = _mm512_cvtps_pd(_mm256_set_m128(_mm_unpacklo_ps(y2, y3), _mm_unpacklo_ps(y0, y1)));
            lw = _mm512_add_pd(lw, _mm512_mul_pd(_mm512_permutexvar_pd(tap1, wl), sl1));
            rw = _mm512_add_pd(rw, _mm512_mul_pd(_mm512_permutexvar_pd(tap1, wr), sr1));
        }
        l01 = _mm512_castpd512_pd256(lw);
        l23 = _mm512_extractf64x4_pd(lw, 1);
        r01 = _mm512_castpd512_pd256(rw);
        r23 = _mm512_extractf64x4_pd(rw, 1);
    }
#else
    for (; t + 2 <= n; t += 2) {
        const __m128 x0 = _mm_loadu_ps(a0 + 2 * t), x1 = _mm_loadu_ps(a1 + 2 * t);
        const __m128 x2 = _mm_loadu_ps(a2 + 2 * t), x3 = _mm_loadu_ps(a3 + 2 * t);
        const __m128 y0 = _mm_loadu_ps(b0 - 2 * t - 2), y1 = _mm_loadu_ps(b1 - 2 * t - 2);
        const __m128 y2 = _mm_loadu_ps(b2 - 2 * t - 2), y3 = _mm_loadu_ps(b3 - 2 * t - 2);
        l01 = _mm256_add_pd(l01, _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t)),
                                               _mm256_cvtps_pd(_mm_unpacklo_ps(x0, x1))));
        l23 = _mm256_add_pd(l23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 2)),
                                          _mm256_cvtps_pd(_mm_unpacklo_ps(x2, x3))));
        r01 = _mm256_add_pd(r01, _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t)),
                                               _mm256_cvtps_pd(_mm_unpackhi_ps(y0, y1))));
        r23 = _mm256_add_pd(r23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 2)),
                                          _mm256_cvtps_pd(_mm_unpackhi_ps(y2, y3))));
        l01 = _mm256_add_pd(l01,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 4)),
                                          _mm256_cvtps_pd(_mm_unpackhi_ps(x0, x1))));
        l23 = _mm256_add_pd(l23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 6)),
                                          _mm256_cvtps_pd(_mm_unpackhi_ps(x2, x3))));
        r01 = _mm256_add_pd(r01,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 4)),
                                          _mm256_cvtps_pd(_mm_unpacklo_ps(y0, y1))));
        r23 = _mm256_add_pd(r23,
                            _mm256_mul_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 6)),
                                          _mm256_cvtps_pd(_mm_unpacklo_ps(y2, y3))));
    }
#endif
    for (; t < n; ++t) {
        const __m256d wl01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t));
        const __m256d wl23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 2));
        const __m256d wr01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t));
        const __m256d wr23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 2));
        l01 = _mm256_add_pd(l01, _mm256_mul_pd(wl01, fast_two_frames(a0 + 2 * t, a1 + 2 * t)));
        l23 = _mm256_add_pd(l23, _mm256_mul_pd(wl23, fast_two_frames(a2 + 2 * t, a3 + 2 * t)));
        r01 = _mm256_add_pd(r01, _mm256_mul_pd(wr01, fast_two_frames(b0 - 2 * t, b1 - 2 * t)));
        r23 = _mm256_add_pd(r23, _mm256_mul_pd(wr23, fast_two_frames(b2 - 2 * t, b3 - 2 * t)));
    }
    if (t < m) {
        const __m256i lt01 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(left_taps, _MM_SHUFFLE(1, 0, 1, 0)));
        const __m256i lt23 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(left_taps, _MM_SHUFFLE(3, 2, 3, 2)));
        const __m256i rt01 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(right_taps, _MM_SHUFFLE(1, 0, 1, 0)));
        const __m256i rt23 = _mm256_cvtepi32_epi64(_mm_shuffle_epi32(right_taps, _MM_SHUFFLE(3, 2, 3, 2)));
        for (; t < m; ++t) {
            const __m256i tt = _mm256_set1_epi64x(t);
            const __m256d wl01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t));
            const __m256d wl23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(left + 4 * t + 2));
            const __m256d wr01 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t));
            const __m256d wr23 = _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(right + 4 * t + 2));
            const __m256d p = _mm256_mul_pd(wl01, fast_two_frames(a0 + 2 * t, a1 + 2 * t));
            const __m256d q = _mm256_mul_pd(wl23, fast_two_frames(a2 + 2 * t, a3 + 2 * t));
            const __m256d u = _mm256_mul_pd(wr01, fast_two_frames(b0 - 2 * t, b1 - 2 * t));
            const __m256d v = _mm256_mul_pd(wr23, fast_two_frames(b2 - 2 * t, b3 - 2 * t));
            l01 = _mm256_blendv_pd(l01, _mm256_add_pd(l01, p), _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt01, tt)));
            l23 = _mm256_blendv_pd(l23, _mm256_add_pd(l23, q), _mm256_castsi256_pd(_mm256_cmpgt_epi64(lt23, tt)));
            r01 = _mm256_blendv_pd(r01, _mm256_add_pd(r01, u), _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt01, tt)));
            r23 = _mm256_blendv_pd(r23, _mm256_add_pd(r23, v), _mm256_castsi256_pd(_mm256_cmpgt_epi64(rt23, tt)));
        }
    }
    const __m256d s01 = _mm256_setr_pd(f[0].out_scale, f[1].out_scale, f[0].out_scale, f[1].out_scale);
    const __m256d s23 = _mm256_setr_pd(f[2].out_scale, f[3].out_scale, f[2].out_scale, f[3].out_scale);
    const __m128 y01 = _mm256_cvtpd_ps(_mm256_mul_pd(s01, _mm256_add_pd(l01, r01)));
    const __m128 y23 = _mm256_cvtpd_ps(_mm256_mul_pd(s23, _mm256_add_pd(l23, r23)));
    // Back to the frames in order.
    _mm_storeu_ps(out, _mm_shuffle_ps(y01, y01, _MM_SHUFFLE(3, 1, 2, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y23, y23, _MM_SHUFFLE(3, 1, 2, 0)));
    const __m128d l3 = _mm256_extractf128_pd(l23, 1), r3 = _mm256_extractf128_pd(r23, 1);
    _mm_storeu_pd(left_acc, _mm_unpackhi_pd(_mm256_castpd256_pd128(l23), l3));
    _mm_storeu_pd(right_acc, _mm_unpackhi_pd(_mm256_castpd256_pd128(r23), r3));
}

// Whether the reads of four stereo frames stay within what their walks read:
// a frame reads [left start, right start + 1] whole; when the four share a
// sample (lmax <= rmin + 1) together they read [low, high + 1] whole, and a
// lane reading on past its walk's end, up to m taps, must stay within that.
// low, lmax: the lowest and highest left starts; rmin, high: the right ones.
template <class P>
inline bool fast_stereo_reads_within(P low, P lmax, P rmin, P high, int m) {
    return !(lmax > rmin + 1 || lmax + 2 * (m - 1) > high || rmin - 2 * (m - 1) < low);
}

// Both walks of four stereo frames to the end, with their weights from the
// quad row (filled from the rows where it may be; row null: only from a
// quad row filled already). False (nothing written) when there is none or
// a read would leave what the walks read. (Four frames whose quad row
// cannot be had go on to fast_quad's chains: lanes that read the four rows
// instead were taken by no stream.)
inline bool fast_quad_stereo(FastFrames f, SINC_WEIGHTS *cache, const FastWalk *l, const FastWalk *r,
                             const double *const *row, float *out, double *left_acc, double *right_acc) {
    const float *low = l[0].sample, *lmax = l[0].sample, *high = r[0].sample, *rmin = r[0].sample;
    int n = fast_min(l[0].taps, r[0].taps), m = l[0].taps > r[0].taps ? l[0].taps : r[0].taps;
    for (int i = 1; i < 4; ++i) {
        if (l[i].sample < low) low = l[i].sample;
        if (l[i].sample > lmax) lmax = l[i].sample;
        if (r[i].sample > high) high = r[i].sample;
        if (r[i].sample < rmin) rmin = r[i].sample;
        n = fast_min(n, fast_min(l[i].taps, r[i].taps));
        m = l[i].taps > m ? l[i].taps : m;
        m = r[i].taps > m ? r[i].taps : m;
    }
    if (!fast_stereo_reads_within(low, lmax, rmin, high, m))
        return false;
    const float *const a[4] = {l[0].sample, l[1].sample, l[2].sample, l[3].sample};
    const float *const b[4] = {r[0].sample, r[1].sample, r[2].sample, r[3].sample};
    const __m128i left_taps = _mm_setr_epi32(l[0].taps, l[1].taps, l[2].taps, l[3].taps);
    const __m128i right_taps = _mm_setr_epi32(r[0].taps, r[1].taps, r[2].taps, r[3].taps);
    if (const double *quad = fast_quad_row(f, cache, l, r, row, m)) {
        fast_stereo_quad_sums(f, a, b, left_taps, right_taps, n, m, quad, quad + 4 * m, out, left_acc, right_acc);
        SINC_COUNT_ROUTE(SINC_ROUTE_FOUR_STEREO_QUAD_ROW, 4);
        return true;
    }
    return false;
}

}  // namespace

#endif
