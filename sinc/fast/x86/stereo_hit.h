// Four stereo frames whose quad row is filled, their walks set up together
// (sinc/fast/x86/quad_hit.h): summed from 8-byte loads wherever the frames
// lie, or with AVX-512 from windows where they lie close.
#ifndef QUILVANE_SINC_FAST_X86_STEREO_HIT_H
#define QUILVANE_SINC_FAST_X86_STEREO_HIT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// Four stereo frames whose quad row is at hand (lane_len doubles a lane),
// their walks set up in fast_quad_hit (first samples and tap counts, a lane
// per frame), summed as fast_quad_stereo sums them: 8-byte loads wherever
// the frames lie. The route it took, or -1 (nothing written) when the quad
// row is too short or a read would leave what the walks read.
inline int fast_stereo_hit(FastFrames f, const double *quad, int lane_len, __m128i left_start,
                           __m128i right_start, __m128i left_taps, __m128i right_taps, float *out,
                           double *left_acc, double *right_acc) {
    const int n = _mm_cvtsi128_si32(fast_all_min(_mm_min_epi32(left_taps, right_taps)));
    const int m = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(left_taps, right_taps)));
    const int low = _mm_cvtsi128_si32(fast_all_min(left_start));
    const int lmax = _mm_cvtsi128_si32(fast_all_max(left_start));
    const int high = _mm_cvtsi128_si32(fast_all_max(right_start));
    const int rmin = _mm_cvtsi128_si32(fast_all_min(right_start));
    if (2 * m > lane_len || !fast_stereo_reads_within(low, lmax, rmin, high, m))
        return -1;
    // Frames within 7 input frames of each other (15 when Wide) in each
    // walk: from windows (AVX-512), when they lie within what the walks read.
    const int route = fast_stereo_quad_windows(f, quad, left_start, right_start, left_taps, right_taps, n, m, low,
                                               high, out, left_acc, right_acc);
    if (route >= 0)
        return route;
    alignas(16) int ls[4], rs[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(ls), left_start);
    _mm_store_si128(reinterpret_cast<__m128i *>(rs), right_start);
    const float *const buffer = f[0].buffer;
    const float *const a[4] = {buffer + ls[0], buffer + ls[1], buffer + ls[2], buffer + ls[3]};
    const float *const b[4] = {buffer + rs[0], buffer + rs[1], buffer + rs[2], buffer + rs[3]};
    fast_stereo_quad_sums(f, a, b, left_taps, right_taps, n, m, quad, quad + 4 * m, out, left_acc, right_acc);
    return SINC_ROUTE_STEREO_HIT_PAIRS;
}

}  // namespace

#endif
