// The sums of mono frames a lane each, written once for both widths: four
// frames in FastYmm (the quad routes), eight in FastZmm (the AVX-512 eight
// routes). A route gives the lanes' samples (a fetch: at_left(t),
// at_right(t)) and their weights (the same calls), and the loop sums both
// walks of every lane in the plain kernel's order.
#ifndef QUILVANE_SINC_FAST_X86_LANE_SUMS_H
#define QUILVANE_SINC_FAST_X86_LANE_SUMS_H

#if !defined(QUILVANE_SINC_FAST_X86_VECTORS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The samples of a tap, a lane per frame, from windows of floats: lane i at
// left + t + li_i and right - t + ri_i (windows of 8 floats in FastYmm; of
// 16, or of 32 when Wide, in FastZmm).
template <class Vt, bool Wide = false>
struct FastWindowFloats {
    const float *left, *right;
    typename Vt::L li, ri;
    typename Vt::V at_left(int t) const { return Vt::template window_samples<Wide>(left + t, li); }
    typename Vt::V at_right(int t) const { return Vt::template window_samples<Wide>(right - t, ri); }
};

// The weights of a tap of lanes whose walks share their entries: the entry
// plus each lane's fraction times the difference (left walks: lb, ld, lf;
// right: rb, rd, rf), as the plain kernel computes them.
template <class Vt>
struct FastSharedWeights {
    const double *lb, *ld, *rb, *rd;
    typename Vt::V lf, rf;
    typename Vt::V at_left(int t) const { return Vt::add(Vt::set1(lb[t]), Vt::mul(lf, Vt::set1(ld[t]))); }
    typename Vt::V at_right(int t) const { return Vt::add(Vt::set1(rb[t]), Vt::mul(rf, Vt::set1(rd[t]))); }
};

// Tap t of both walks of every lane.
template <class Vt, class Fetch, class Weights>
[[gnu::always_inline]] inline void fast_lane_tap(typename Vt::V &left, typename Vt::V &right, const Weights &w,
                                                 const Fetch &fetch, int t) {
    left = Vt::add(left, Vt::mul(w.at_left(t), fetch.at_left(t)));
    right = Vt::add(right, Vt::mul(w.at_right(t), fetch.at_right(t)));
}

// Both walks of the frames f[0 .. kDoubles), a lane each, weights from w, n
// taps in every walk and m in the longest, the walks' taps in lt and rt; a
// lane past its walk's last tap keeps its sum. Writes the outputs and the
// last frame's sums.
template <class Vt, class Fetch, class Weights>
inline void fast_lane_walk_sums(const Fetch &fetch, const Weights &w, int n, int m, typename Vt::L lt,
                                typename Vt::L rt, const SINC_FRAME *f, float *out, double *left_acc,
                                double *right_acc) {
    typename Vt::V left = Vt::zero(), right = Vt::zero();
    int t = 0;
    // Unrolled as the width wants (GCC's pragma takes no template argument).
    if constexpr (Vt::kSumUnroll == 4) {
#pragma GCC unroll 4
        for (; t < n; ++t) fast_lane_tap<Vt>(left, right, w, fetch, t);
    } else {
#pragma GCC unroll 2
        for (; t < n; ++t) fast_lane_tap<Vt>(left, right, w, fetch, t);
    }
    for (; t < m; ++t) {
        left = Vt::add_where(left, lt, t, Vt::mul(w.at_left(t), fetch.at_left(t)));
        right = Vt::add_where(right, rt, t, Vt::mul(w.at_right(t), fetch.at_right(t)));
    }
    const typename Vt::V scale = Vt::lanes_of([f](int i) { return f[i].out_scale; });
    Vt::storeu_floats(out, Vt::mul(scale, Vt::add(left, right)));
    Vt::store_last(left_acc, left);
    Vt::store_last(right_acc, right);
}

}  // namespace

#endif
