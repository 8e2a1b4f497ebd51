// Eight mono frames at once (AVX-512), one per lane of a 512-bit vector,
// from their two filled quad rows: their windows of 16 or 32 floats, and
// the sums of x86/lane_sums.h.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_MONO_EIGHT_H
#define QUILVANE_SINC_FAST_X86_AVX512_MONO_EIGHT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// The weights of a tap of eight mono frames from their two quad rows (left
// walks at qa and qb, right walks at ra and rb), a tap's four of each side
// by side.
struct FastOctoQuadWeights {
    const double *qa, *qb, *ra, *rb;
    __m512d at_left(int t) const { return FastZmm::loadu_halves(qa + 4 * t, qb + 4 * t); }
    __m512d at_right(int t) const { return FastZmm::loadu_halves(ra + 4 * t, rb + 4 * t); }
};

// The weights of fast_octo_lane_sums from two quad rows.
inline auto fast_octo_quads(const double *qa, const double *qb) {
    return [qa, qb](int ma, int mb) { return FastOctoQuadWeights{qa, qb, qa + 4 * ma, qb + 4 * mb}; };
}

// Eight mono frames, their walks in lanes (a: the first four, b: the
// others), their weights from weights(ma, mb) (the two quad rows, whose
// left walks take ma and mb taps a lane, lane_len doubles a lane; or
// computed), one frame per lane of a 512-bit vector: lanes 0 to 3 the first
// four, 4 to 7 the others, each lane's sums its frame's, in its order (a
// lane past its walk's last tap keeps its sum). Half the instructions per
// tap of two quads. The sums of the last frame go to left_acc and
// right_acc. The route it took, or -1 (nothing written) when a walk's lanes
// lie more than 31 samples apart, a quad row is too short or the loads
// would leave what the walks read.
template <class MakeWeights>
inline int fast_octo_lane_sums(FastFrames f, const FastQuadWalks &a, const FastQuadWalks &b, int lane_len,
                               const MakeWeights &weights, float *out, double *left_acc, double *right_acc) {
    const int ma = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(a.left_taps, a.right_taps)));
    const int mb = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(b.left_taps, b.right_taps)));
    const int n = _mm_cvtsi128_si32(fast_all_min(
        _mm_min_epi32(_mm_min_epi32(a.left_taps, a.right_taps), _mm_min_epi32(b.left_taps, b.right_taps))));
    const int m = ma > mb ? ma : mb;
    const int low = _mm_cvtsi128_si32(fast_all_min(_mm_min_epi32(a.left_start, b.left_start)));
    const int high = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(a.right_start, b.right_start)));
    const __m256i lo = _mm256_sub_epi32(fast_join(a.left_start, b.left_start), _mm256_set1_epi32(low));
    const __m256i ro = _mm256_sub_epi32(_mm256_set1_epi32(high), fast_join(a.right_start, b.right_start));
    if (!fast_lanes_within(lo, ro, kFastOctoWideReach))
        return -1;
    const bool wide = !fast_lanes_within(lo, ro, kFastOctoNarrowReach);
    const int window = wide ? 32 : 16;
    // Each quad row holds its own m taps of the left walks, then of the
    // right; the lanes read m taps of both, the reads past a walk's end
    // within the quad's slot.
    if (2 * m > lane_len || ma + m > lane_len || mb + m > lane_len || !fast_octo_windows_within(high - low, m, window))
        return -1;
    const FastLaneTaps<FastZmm> taps{FastZmm::widen_ints(fast_join(a.left_taps, b.left_taps)),
                                     FastZmm::widen_ints(fast_join(a.right_taps, b.right_taps))};
    const float *const left = f[0].buffer + low;
    const float *const right = f[0].buffer + high - (window - 1);
    const __m512i li = _mm512_castsi256_si512(lo);
    const __m512i ri = _mm512_castsi256_si512(_mm256_sub_epi32(_mm256_set1_epi32(window - 1), ro));
    const auto w = weights(ma, mb);
    if (wide)
        fast_lane_walk_sums<FastZmm>(FastWindowFloats<FastZmm, true>{left, right, li, ri}, w, n, m, taps, f, out,
                                     left_acc, right_acc);
    else
        fast_lane_walk_sums<FastZmm>(FastWindowFloats<FastZmm, false>{left, right, li, ri}, w, n, m, taps, f, out,
                                     left_acc, right_acc);
    return wide ? SINC_ROUTE_MONO_EIGHT_WIDE : SINC_ROUTE_MONO_EIGHT_NARROW;
}

// Eight mono frames whose two quad rows are filled (fast_quad_walks),
// summed with them (fast_octo_lane_sums). False (nothing written) where
// either is; the quads then go one by one.
inline bool fast_mono_octo(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                           double *right_acc, FastStride &st) {
    FastQuadWalks a, b;
    if (!fast_quad_walks<1>(f, cache, st, a) || !fast_quad_walks<1>(f + 4, cache, st, b))
        return false;
    const int route = fast_octo_lane_sums(f, a, b, sinc_weights_quad_lane(cache),
                                          fast_octo_quads(sinc_weights_quad(cache, a.qslot), sinc_weights_quad(cache, b.qslot)),
                                          out, left_acc, right_acc);
    if (route < 0)
        return false;
    SINC_COUNT_ROUTE(route, 8);
    return true;
}

}  // namespace

#endif
