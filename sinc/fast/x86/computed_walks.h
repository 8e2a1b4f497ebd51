// The walks of four frames whose weights are computed rather than taken
// from the cache (x86/computed_quad.h and the routes that share its
// walks): in lanes for the lane sums, and one by one for the weights.
#ifndef QUILVANE_SINC_FAST_X86_COMPUTED_WALKS_H
#define QUILVANE_SINC_FAST_X86_COMPUTED_WALKS_H

#if !defined(QUILVANE_SINC_FAST_X86_PHASE_RUNS_H) || !defined(QUILVANE_SINC_FAST_X86_QUAD_HIT_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The walks of four frames whose weights are computed: in lanes for the
// lane sums (w), and one by one for the weights.
struct FastComputedWalks {
    FastQuadWalks w;
    FastWalkTaps left[4], right[4];
    int m;              // taps of the longest walk
    bool dropped;       // a left walk drops taps at the start of the buffer
    bool one_stride;    // the four frames share a stride
};

// Sets the walks of f[0 .. 3] up, each as the plain kernel takes it (st set
// for each frame's stride in turn).
template <int N>
inline void fast_computed_walks(FastFrames f, FastStride &st, FastComputedWalks &c) {
    alignas(16) int ls[4], rs[4], lt[4], rt[4];
    c.dropped = false;
    c.one_stride = true;
    c.m = 0;
    for (int i = 0; i < 4; ++i) {
        st.set(f[i]);
        const FastWalk l = fast_left_walk(f[i], N, st);
        const FastWalk r = fast_right_walk(f[i], N, st);
        c.left[i] = {l.tap_index, l.taps, f[i].fixed_step};
        c.right[i] = {r.tap_index, r.taps, f[i].fixed_step};
        ls[i] = static_cast<int>(l.sample - f[i].buffer);
        rs[i] = static_cast<int>(r.sample - f[i].buffer);
        lt[i] = l.taps;
        rt[i] = r.taps;
        c.dropped |= l.dropped != 0;
        c.one_stride &= f[i].fixed_step == f[0].fixed_step;
        c.m = l.taps > c.m ? l.taps : c.m;
        c.m = r.taps > c.m ? r.taps : c.m;
    }
    c.w.qslot = -1;
    c.w.left_start = _mm_load_si128(reinterpret_cast<const __m128i *>(ls));
    c.w.right_start = _mm_load_si128(reinterpret_cast<const __m128i *>(rs));
    c.w.left_taps = _mm_load_si128(reinterpret_cast<const __m128i *>(lt));
    c.w.right_taps = _mm_load_si128(reinterpret_cast<const __m128i *>(rt));
}

// The shared entries and differences of both sides of four frames (c), in
// double, into the scratch: left at e[0], e[1], right at e[2], e[3].
inline void fast_shared_sides(const SINC_WEIGHTS *cache, const FastComputedWalks &c, double **e) {
    const int m4 = (c.m + 3) & ~3;
    double *const tmp = sinc_weights_scratch(cache, 2);
    for (int k = 0; k < 4; ++k) e[k] = tmp + k * m4;
    fast_shared_entries(cache, c.left[0], c.m, e[0], e[1]);
    fast_shared_entries(cache, c.right[0], c.m, e[2], e[3]);
}

}  // namespace

#endif
