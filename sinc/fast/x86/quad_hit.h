// The route of nearly every batch at a constant ratio (AVX2): four frames of
// one or two channels whose quad row is filled, their walks set up together
// in vector lanes, no row looked up.
#ifndef QUILVANE_SINC_FAST_X86_QUAD_HIT_H
#define QUILVANE_SINC_FAST_X86_QUAD_HIT_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The walks of four frames of one or two channels whose quad row is filled,
// the case of nearly every batch at a constant ratio, set up together, one
// lane per frame, with the arithmetic of fast_left_walk and
// fast_right_walk. No row is looked up.
struct FastQuadWalks {
    int qslot;
    __m128i left_start, right_start;  // first samples, from the buffer's start
    __m128i left_taps, right_taps;
};

// The walks of four frames of the stride st is set for, in lanes (qslot
// left as it is); false when a walk drops taps at the start of the buffer.
template <int N>
inline bool fast_quad_walk_lanes(FastFrames f, const FastStride &st, __m128i offset, FastQuadWalks &w) {
    const int fs = st.fixed_step;
    const __m128i pos = _mm_setr_epi32(f[0].buf_pos, f[1].buf_pos, f[2].buf_pos, f[3].buf_pos);
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i step = _mm_set1_epi32(fs);
    // Left walks (a comparison is -1 where it holds): strides = whole -
    // (offset > rest), taps = strides + (offset == fixed_step) + 1.
    const __m128i left_strides =
        _mm_add_epi32(_mm_set1_epi32(st.whole), _mm_cmpgt_epi32(offset, _mm_set1_epi32(st.rest)));
    const __m128i left_start = _mm_sub_epi32(pos, _mm_slli_epi32(left_strides, N - 1));
    if (_mm_movemask_ps(_mm_castsi128_ps(left_start)) != 0)
        return false;  // taps to drop
    // Right walks: strides = whole - 1 + (rest + offset >= fixed_step),
    // first = fixed_step - offset, tap_index = first + strides x fixed_step,
    // taps = tap_index > 0 ? strides + (first > 0) : 1.
    const __m128i right_strides =
        _mm_sub_epi32(_mm_set1_epi32(st.whole - 1), _mm_cmpgt_epi32(offset, _mm_set1_epi32(fs - st.rest - 1)));
    const __m128i first = _mm_sub_epi32(step, offset);
    const __m128i right_index = _mm_add_epi32(first, _mm_mullo_epi32(right_strides, step));
    w.left_start = left_start;
    w.right_start = _mm_add_epi32(pos, _mm_slli_epi32(_mm_add_epi32(right_strides, one), N - 1));
    w.left_taps = _mm_sub_epi32(_mm_add_epi32(left_strides, one), _mm_cmpeq_epi32(offset, step));
    w.right_taps = _mm_blendv_epi8(one, _mm_sub_epi32(right_strides, _mm_cmpgt_epi32(first, zero)),
                                   _mm_cmpgt_epi32(right_index, zero));
    return true;
}

// False when the frames differ in stride from the cache's layout, the quad
// row is not there, or a walk drops taps at the start of the buffer.
template <int N>
inline bool fast_quad_walks(FastFrames f, const SINC_WEIGHTS *cache, FastStride &st, FastQuadWalks &w) {
    static_assert(N == 1 || N == 2, "one or two channels");
    const int fs = sinc_weights_stride(cache);
    if (!sinc_weights_has_quads(cache) ||
        ((f[0].fixed_step ^ fs) | (f[1].fixed_step ^ fs) | (f[2].fixed_step ^ fs) | (f[3].fixed_step ^ fs)) != 0)
        return false;
    // The key first: a miss needs nothing else.
    const __m128i offset = _mm_setr_epi32(f[0].tap_offset, f[1].tap_offset, f[2].tap_offset, f[3].tap_offset);
    const int qslot = sinc_weights_quad_slot(cache, f[0].tap_offset);
    const __m128i keyed = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sinc_weights_quad_offsets(cache, qslot)));
    if (!sinc_weights_quad_current(cache, qslot) || _mm_movemask_epi8(_mm_cmpeq_epi32(keyed, offset)) != 0xFFFF)
        return false;
    st.set(f[0]);
    w.qslot = qslot;
    return fast_quad_walk_lanes<N>(f, st, offset, w);
}

// Four mono frames, their walks in lanes (w), summed as the window routine
// above sums them, their weights from weights(m) (the quad row, lane_len
// doubles a lane: m taps of the left walks, then m of the right; or
// computed). The route it took, or -1 (nothing written) when the quad row
// is too short, a read would leave what the walks read, or the frames lie
// too far apart for one window.
template <class MakeWeights>
inline int fast_mono_lane_sums(FastFrames f, const FastQuadWalks &w, int lane_len, const MakeWeights &weights,
                               float *out, double *left_acc, double *right_acc, FastMonoWindow *window) {
    // The window: from the lowest left start to the highest right start.
    const __m128i low = fast_all_min(w.left_start);
    const __m128i high = fast_all_max(w.right_start);
    const __m128i lo = _mm_sub_epi32(w.left_start, low);
    const __m128i ro = _mm_sub_epi32(high, w.right_start);
    if (!fast_lanes_within(lo, ro, kFastFloatWindowReach))
        return -1;
    const int n = _mm_cvtsi128_si32(fast_all_min(_mm_min_epi32(w.left_taps, w.right_taps)));
    const int m = _mm_cvtsi128_si32(fast_all_max(_mm_max_epi32(w.left_taps, w.right_taps)));
    const int span = _mm_cvtsi128_si32(high) - _mm_cvtsi128_si32(low);
    if (2 * m > lane_len || !fast_mono_windows_within(span, m))
        return -1;
    const float *const lw0 = f[0].buffer + _mm_cvtsi128_si32(low);
    const float *const hw0 = f[0].buffer + _mm_cvtsi128_si32(high);
    const auto ws = weights(m);
    const FastLaneTaps<FastYmm> taps{FastYmm::widen_ints(w.left_taps), FastYmm::widen_ints(w.right_taps)};
    // The window in double (converted once per call, instead of every
    // sample once per tap and frame) where its lanes can be fed from it
    // cheaply: by one plain load per walk and tap when the frames' walks
    // start one sample apart (lane i of a load at p holds the sample at
    // p + i), else by one permutation when each walk's lanes lie within 4
    // samples of each other. The products and sums are the same.
    const __m128i iota = _mm_setr_epi32(0, 1, 2, 3);
    const bool stepped = fast_all_equal(_mm_sub_epi32(lo, iota)) && fast_all_equal(_mm_add_epi32(ro, iota));
    if ((stepped || fast_lanes_within(lo, ro, kFastDoubleWindowReach)) && FastMonoWindow::holds(span)) {
        const double *const d = window->cover(f[0].buffer, _mm_cvtsi128_si32(low), _mm_cvtsi128_si32(high));
        if (stepped) {
            const FastMonoStepped fetch{d + _mm_cvtsi128_si32(lo), d + span - _mm_cvtsi128_si32(ro)};
            fast_lane_walk_sums<FastYmm>(fetch, ws, n, m, taps, f, out, left_acc, right_acc);
            return SINC_ROUTE_MONO_HIT_STEPPED;
        }
        const FastMonoDoubles fetch{d, d + span - 3, fast_double_lanes(lo),
                                    fast_double_lanes(_mm_sub_epi32(_mm_set1_epi32(3), ro))};
        fast_lane_walk_sums<FastYmm>(fetch, ws, n, m, taps, f, out, left_acc, right_acc);
        return SINC_ROUTE_MONO_HIT_DOUBLES;
    }
    // Else lane i takes the left sample at low + lo_i + t, the right one at
    // high - ro_i - t, from windows of 8 floats.
    const FastWindowFloats<FastYmm> fetch{lw0, hw0 - 7, _mm256_castsi128_si256(lo),
                                          _mm256_castsi128_si256(_mm_sub_epi32(_mm_set1_epi32(7), ro))};
    fast_lane_walk_sums<FastYmm>(fetch, ws, n, m, taps, f, out, left_acc, right_acc);
    return SINC_ROUTE_MONO_HIT_FLOATS;
}

// Four frames of one or two channels, their walks in lanes (w), summed with
// the quad row `quad` (lane_len doubles a lane: m taps of the left walks,
// then m of the right): mono as fast_mono_lane_sums sums them, stereo as
// fast_quad_stereo does (fast_stereo_hit), at any ratio. The route it took,
// or -1 (nothing written) where those decline.
template <int N>
inline int fast_quad_lane_sums(FastFrames f, const FastQuadWalks &w, const double *quad, int lane_len,
                               float *out, double *left_acc, double *right_acc, FastMonoWindow *window) {
    // Stereo: 8-byte loads per frame, wherever the frames lie.
    if constexpr (N == 2)
        return fast_stereo_hit(f, quad, lane_len, w.left_start, w.right_start, w.left_taps, w.right_taps, out,
                               left_acc, right_acc);
    return fast_mono_lane_sums(
        f, w, lane_len, [quad](int m) { return FastMonoQuadWeights{quad, quad + 4 * m}; }, out, left_acc, right_acc,
        window);
}

// Four frames of one or two channels whose quad row is filled, summed with
// it (fast_quad_lane_sums). False (nothing written) where fast_quad_walks
// or the sums are; the general routes then take the frames.
template <int N>
inline bool fast_quad_hit(FastFrames f, SINC_WEIGHTS *cache, float *out, double *left_acc,
                          double *right_acc, FastStride &st, FastMonoWindow *window) {
    FastQuadWalks w;
    if (!fast_quad_walks<N>(f, cache, st, w))
        return false;
    const int route = fast_quad_lane_sums<N>(f, w, sinc_weights_quad(cache, w.qslot),
                                             sinc_weights_quad_lane(cache), out, left_acc,
                                             right_acc, window);
    if (route < 0)
        return false;
    SINC_COUNT_ROUTE(route, 4);
    return true;
}

}  // namespace

#endif
