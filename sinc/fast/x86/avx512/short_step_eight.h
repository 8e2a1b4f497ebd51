// Eight mono frames that pick their entries lane by lane
// (x86/picked_entries.h) in the eight lanes of AVX-512, summed as eight
// frames of filled quad rows are (fast_octo_lane_sums). (Four frames gain
// nothing this way: the entries cost as much as the weights of four walks
// from the phase rows.)
#ifndef QUILVANE_SINC_FAST_X86_AVX512_SHORT_STEP_EIGHT_H
#define QUILVANE_SINC_FAST_X86_AVX512_SHORT_STEP_EIGHT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512) || \
    !defined(QUILVANE_SINC_FAST_X86_PICKED_ENTRIES_H) || !defined(QUILVANE_SINC_FAST_X86_AVX512_MONO_EIGHT_H) || \
    !defined(QUILVANE_SINC_FAST_X86_AVX512_SHARED_STEREO_H)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// A tap's weights of the eight lanes at positions pos: the lane's entry
// (picked by how far its position's whole part lies above the low walk's,
// at `low`) plus its fraction times the entry's difference. Lanes past
// their walk's end pick at random and are not summed.
[[gnu::always_inline]] inline __m512d fast_picked_weights8(const double *p, __m512i pos, int low) {
    const __m512i pick = _mm512_sub_epi64(_mm512_srai_epi64(pos, SHIFT_BITS), _mm512_set1_epi64(low >> SHIFT_BITS));
    const __m512d tab = _mm512_load_pd(p);
    const __m512d below = _mm512_permutexvar_pd(pick, tab);
    const __m512d diff = _mm512_permutexvar_pd(_mm512_add_epi64(pick, _mm512_set1_epi64(kFastPickedEntries)), tab);
    const __m512d fraction = _mm512_mul_pd(
        _mm512_cvtepi64_pd(_mm512_and_si512(pos, _mm512_set1_epi64(SINC_FIXED_FRACTION))), _mm512_set1_pd(SINC_FIXED_UNIT));
    return _mm512_add_pd(below, _mm512_mul_pd(fraction, diff));
}

// One side's eight walks in 64-bit lanes: outermost positions and strides
// (`step`, every lane's, where OneStride).
template <bool OneStride>
struct FastLanes8 {
    __m512i at, fs;
    int step;
    [[gnu::always_inline]] __m512i at_tap(int t) const {
        if constexpr (OneStride)
            return _mm512_sub_epi64(at, _mm512_set1_epi64(static_cast<long long>(t) * step));
        else
            return _mm512_sub_epi64(at, _mm512_mullo_epi64(fs, _mm512_set1_epi64(t)));
    }
};

template <bool OneStride>
inline FastLanes8<OneStride> fast_lanes8(const FastWalkTaps *const *w) {
    return {_mm512_setr_epi64(w[0]->tap_index, w[1]->tap_index, w[2]->tap_index, w[3]->tap_index, w[4]->tap_index,
                              w[5]->tap_index, w[6]->tap_index, w[7]->tap_index),
            _mm512_setr_epi64(w[0]->fixed_step, w[1]->fixed_step, w[2]->fixed_step, w[3]->fixed_step,
                              w[4]->fixed_step, w[5]->fixed_step, w[6]->fixed_step, w[7]->fixed_step),
            w[0]->fixed_step};
}

// The weights of the eight-lane sums from the picked entries.
template <bool OneStride>
struct FastPickedWeights8 {
    const double *lp, *rp;
    FastLanes8<OneStride> l, r;
    FastLowWalk ll, rl;
    [[gnu::always_inline]] __m512d at_left(int t) const { return fast_picked_weights8(lp + 8 * t, l.at_tap(t), ll.at(t)); }
    [[gnu::always_inline]] __m512d at_right(int t) const { return fast_picked_weights8(rp + 8 * t, r.at_tap(t), rl.at(t)); }
};

// Eight mono frames' sums from their picked entries (a constant ratio's
// frames share a stride, and their lanes step by it without a product).
template <bool OneStride>
inline int fast_picked_octo(FastFrames f, const SINC_WEIGHTS *cache, const FastComputedWalks *c, int m,
                            const FastWalkTaps *const *left, const FastWalkTaps *const *right, float *out,
                            double *left_acc, double *right_acc) {
    FastPickedWeights8<OneStride> w{sinc_weights_scratch(cache, 0), sinc_weights_scratch(cache, 1),
                                    fast_lanes8<OneStride>(left), fast_lanes8<OneStride>(right), {}, {}};
    if (!fast_pick_sides(f, cache, left, right, 8, m, w.ll, w.rl))
        return -1;
    return fast_octo_lane_sums(f, c[0].w, c[1].w, 2 * m, [&w](int, int) { return w; }, out, left_acc, right_acc);
}

// Eight mono frames (c: the walks of each four) that may pick their
// entries. The route, or -1 (nothing written) where a side's lanes lie
// too far apart or the lane sums decline.
inline int fast_short_step_octo(FastFrames f, const SINC_WEIGHTS *cache, const FastComputedWalks *c,
                                float *out, double *left_acc, double *right_acc) {
    if (!fast_may_pick(f, c, 2))
        return -1;
    const int m = c[0].m > c[1].m ? c[0].m : c[1].m;
    const FastWalkTaps *const left[8] = {&c[0].left[0], &c[0].left[1], &c[0].left[2], &c[0].left[3],
                                         &c[1].left[0], &c[1].left[1], &c[1].left[2], &c[1].left[3]};
    const FastWalkTaps *const right[8] = {&c[0].right[0], &c[0].right[1], &c[0].right[2], &c[0].right[3],
                                          &c[1].right[0], &c[1].right[1], &c[1].right[2], &c[1].right[3]};
    if (c[0].one_stride && c[1].one_stride && f[4].fixed_step == f[0].fixed_step)
        return fast_picked_octo<true>(f, cache, c, m, left, right, out, left_acc, right_acc);
    return fast_picked_octo<false>(f, cache, c, m, left, right, out, left_acc, right_acc);
}

}  // namespace

#endif
