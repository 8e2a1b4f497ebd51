// The sums of frames a lane per frame and channel, written once for both
// widths: four mono frames in FastYmm (the quad routes), eight mono frames
// or four stereo ones in FastZmm (the AVX-512 routes). A route gives the
// lanes' samples (a fetch: at_left(t), at_right(t)), their weights (the
// same calls) and their walks' taps, and the loop sums both walks of every
// lane in the plain kernel's order.
#ifndef QUILVANE_SINC_FAST_X86_LANE_SUMS_H
#define QUILVANE_SINC_FAST_X86_LANE_SUMS_H

#if !defined(QUILVANE_SINC_FAST_X86_VECTORS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The samples of a tap of frames of S channels, a lane per frame and
// channel, from windows of floats: lane i at left + S t + li_i and
// right - S t + ri_i (windows of 8 floats in FastYmm; of 16, or of 32 when
// Wide, in FastZmm).
template <class Vt, bool Wide = false, int S = 1>
struct FastWindowFloats {
    const float *left, *right;
    typename Vt::L li, ri;
    typename Vt::V at_left(int t) const { return Vt::template window_samples<Wide>(left + S * t, li); }
    typename Vt::V at_right(int t) const { return Vt::template window_samples<Wide>(right - S * t, ri); }
};

// The weights of a tap of four mono frames from their quad row (left: m
// taps lane by lane, then right at qr).
struct FastMonoQuadWeights {
    const double *quad, *qr;
    FastYmm::V at_left(int t) const { return FastYmm::loadu(quad + 4 * t); }
    FastYmm::V at_right(int t) const { return FastYmm::loadu(qr + 4 * t); }
};

// The walks' taps of every lane, which the sums read only where some walk
// is longer than another: given here; a route may give a type of its own
// with the same calls that works them out only then.
template <class Vt>
struct FastLaneTaps {
    typename Vt::L lt, rt;
    typename Vt::L left() const { return lt; }
    typename Vt::L right() const { return rt; }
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

// Both walks of the frames f[0 .. kDoubles / S) of S channels, a lane per
// frame and channel, weights from w, n taps in every walk and m in the
// longest, the walks' taps from taps; a lane past its walk's last tap keeps
// its sum. Writes the outputs and the last frame's sums.
template <class Vt, int S = 1, class Fetch, class Weights, class Taps>
inline void fast_lane_walk_sums(const Fetch &fetch, const Weights &w, int n, int m, const Taps &taps,
                                FastFrames f, float *out, double *left_acc, double *right_acc) {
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
    if (t < m) {
        const typename Vt::L lt = taps.left(), rt = taps.right();
        for (; t < m; ++t) {
            left = Vt::add_where(left, lt, t, Vt::mul(w.at_left(t), fetch.at_left(t)));
            right = Vt::add_where(right, rt, t, Vt::mul(w.at_right(t), fetch.at_right(t)));
        }
    }
    const typename Vt::V scale = Vt::lanes_of([f](int i) { return f[i / S].out_scale; });
    Vt::storeu_floats(out, Vt::mul(scale, Vt::add(left, right)));
    Vt::template store_last<S>(left_acc, left);
    Vt::template store_last<S>(right_acc, right);
}

}  // namespace

#endif
