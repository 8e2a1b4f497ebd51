// Eight mono frames close together at a stride that is not a whole number
// of entries (a ratio just below 1, a drift or a servo there, or frames of
// a ramp, each with its own stride), AVX-512: the walks of one side do not
// read the same entries, since every tap's fraction differs and wraps at
// its own tap, but a tap's eight positions lie within a few entries of the
// lowest one. So for every tap of a walk that stays at or below them all
// the four entries from its own up and their four
// differences (in single precision, as the plain kernel forms them) are put
// in double once for the eight frames, and in the sum loop each lane picks
// its entry's pair by its position's whole part and takes its fraction
// from the position's low bits: the plain kernel's weight, lane by lane.
// No row or quad row of the cache is filled: at these ratios none would be
// read again.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_SHORT_STEP_EIGHT_H
#define QUILVANE_SINC_FAST_X86_AVX512_SHORT_STEP_EIGHT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512) || \
    !defined(QUILVANE_SINC_FAST_X86_COMPUTED_WALKS_H) || !defined(QUILVANE_SINC_FAST_X86_AVX512_MONO_EIGHT_H)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// Entries a tap's lanes may lie above the lowest one's: its pick of four.
constexpr int kFastPickedEntries = 4;

// One side's walks of eight frames in 64-bit lanes: their outermost
// positions and strides, and a walk that lies at or below every lane at
// every tap: from the lowest outermost position down in the largest stride
// (its entry is taken as no lower than entry 0).
struct FastSidePositions {
    __m512i at, fs;
    int lowest, widest;
    int low_at(int t) const {
        const int p = lowest - t * widest;
        return p > 0 ? p : 0;
    }
    __m512i lanes_at(int t) const { return _mm512_sub_epi64(at, _mm512_mullo_epi64(fs, _mm512_set1_epi64(t))); }
};

// One side's walks of eight frames (four from each FastComputedWalks), m
// taps in the longest, where every lane's entry lies less than three above
// the low walk's at every tap up to m, so that it is one of the four picked.
inline bool fast_side_positions(const FastWalkTaps *a, const FastWalkTaps *b, int m, FastSidePositions &s) {
    const FastWalkTaps *w[8] = {&a[0], &a[1], &a[2], &a[3], &b[0], &b[1], &b[2], &b[3]};
    int low = w[0]->tap_index, high = low, narrowest = w[0]->fixed_step, widest = narrowest;
    for (int i = 1; i < 8; ++i) {
        low = fast_min(low, w[i]->tap_index);
        high = w[i]->tap_index > high ? w[i]->tap_index : high;
        narrowest = fast_min(narrowest, w[i]->fixed_step);
        widest = w[i]->fixed_step > widest ? w[i]->fixed_step : widest;
    }
    const long spread = static_cast<long>(high - low) + static_cast<long>(m) * (widest - narrowest);
    if (spread >= (kFastPickedEntries - 1) * static_cast<long>(SINC_FIXED_ONE))
        return false;
    s.at = _mm512_setr_epi64(w[0]->tap_index, w[1]->tap_index, w[2]->tap_index, w[3]->tap_index, w[4]->tap_index,
                             w[5]->tap_index, w[6]->tap_index, w[7]->tap_index);
    s.fs = _mm512_setr_epi64(w[0]->fixed_step, w[1]->fixed_step, w[2]->fixed_step, w[3]->fixed_step,
                             w[4]->fixed_step, w[5]->fixed_step, w[6]->fixed_step, w[7]->fixed_step);
    s.lowest = low;
    s.widest = widest;
    return true;
}

// For taps t below m of a side's low walk (s): at p[8 t] the entries k to
// k + 3 from its entry k and at p[8 t + 4] their differences to the next,
// in double (entries past the table's `len` read as zero: no lane's walk
// reaches them).
inline void fast_picked_entries(const float *coeffs, int len, const FastSidePositions &s, int m, double *p) {
    for (int t = 0; t < m; ++t) {
        const int k = s.low_at(t) >> SHIFT_BITS;
        const int room = len - k;
        const __mmask8 here = static_cast<__mmask8>(room >= 5 ? 0x1F : (1u << room) - 1);
        const __m256 entries = _mm256_maskz_loadu_ps(here, coeffs + k);
        const __m256 above = _mm256_maskz_loadu_ps(static_cast<__mmask8>(here >> 1), coeffs + k + 1);
        const __m256 diff = _mm256_sub_ps(above, entries);
        const __m256 both = _mm256_insertf128_ps(entries, _mm256_castps256_ps128(diff), 1);
        _mm512_store_pd(p + 8 * t, _mm512_cvtps_pd(both));
    }
}

// A tap's weights of the eight lanes at positions pos: the lane's entry
// (picked by how far its position's whole part lies above the low walk's,
// at `low`) plus its fraction times the entry's difference. Lanes past
// their walk's end pick at random and are not summed.
inline __m512d fast_picked_weights(const double *p, __m512i pos, int low) {
    const __m512i pick = _mm512_sub_epi64(_mm512_srai_epi64(pos, SHIFT_BITS), _mm512_set1_epi64(low >> SHIFT_BITS));
    const __m512d tab = _mm512_load_pd(p);
    const __m512d below = _mm512_permutexvar_pd(pick, tab);
    const __m512d diff = _mm512_permutexvar_pd(_mm512_add_epi64(pick, _mm512_set1_epi64(kFastPickedEntries)), tab);
    const __m512d fraction = _mm512_mul_pd(
        _mm512_cvtepi64_pd(_mm512_and_si512(pos, _mm512_set1_epi64(SINC_FIXED_FRACTION))), _mm512_set1_pd(SINC_FIXED_UNIT));
    return _mm512_add_pd(below, _mm512_mul_pd(fraction, diff));
}

// The weights of fast_octo_lane_sums from the picked entries.
struct FastPickedWeights8 {
    const double *lp, *rp;
    FastSidePositions l, r;
    __m512d at_left(int t) const { return fast_picked_weights(lp + 8 * t, l.lanes_at(t), l.low_at(t)); }
    __m512d at_right(int t) const { return fast_picked_weights(rp + 8 * t, r.lanes_at(t), r.low_at(t)); }
};

// Eight mono frames close together (c: the walks of each four) whose
// strides are not all one whole number of entries. The route, or -1
// (nothing written) where a walk drops taps, a side's lanes lie three
// entries apart or more, or the lane sums decline.
inline int fast_short_step_octo(const SINC_FRAME *f, const SINC_WEIGHTS *cache, const FastComputedWalks *c,
                                float *out, double *left_acc, double *right_acc) {
    const int fs = f[0].fixed_step;
    const bool whole = c[0].one_stride && c[1].one_stride && f[4].fixed_step == fs && (fs & SINC_FIXED_FRACTION) == 0;
    if (whole || c[0].dropped || c[1].dropped)
        return -1;
    const int m = c[0].m > c[1].m ? c[0].m : c[1].m;
    FastPickedWeights8 w{};
    if (!fast_side_positions(c[0].left, c[1].left, m, w.l) || !fast_side_positions(c[0].right, c[1].right, m, w.r))
        return -1;
    // Units 0 and 1 of the scratch hold 8 doubles for each of up to
    // scratch_taps taps: one side each.
    double *const lp = sinc_weights_scratch(cache, 0);
    double *const rp = sinc_weights_scratch(cache, 1);
    const int len = (f[0].tap_limit >> SHIFT_BITS) + 2;
    fast_picked_entries(f[0].coeffs, len, w.l, m, lp);
    fast_picked_entries(f[0].coeffs, len, w.r, m, rp);
    w.lp = lp;
    w.rp = rp;
    return fast_octo_lane_sums(f, c[0].w, c[1].w, 2 * m, [&w](int, int) { return w; }, out, left_acc, right_acc);
}

}  // namespace

#endif
