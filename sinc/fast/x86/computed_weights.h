// Weights computed for the lanes of four frames, none of them taken from
// the cache: each walk's weights a vector of the unit's width at a time
// (four taps with AVX2, eight with AVX-512), then four frames' vectors
// turned into the quad-row layout (a tap's four weights side by side) that
// the lane sums read.
//
// A weight is the plain kernel's: entry k plus the fraction times the
// difference to entry k + 1, the difference in single precision, the rest
// in double, lane by lane. At a stride of `step` entries the entries come
// from the phase rows (x86/phase_runs.h), and so do the runs of a stride a
// little short of it (x86/short_step_runs.h); at any other stride each
// tap's pair of entries is loaded on its own.
#ifndef QUILVANE_SINC_FAST_X86_COMPUTED_WEIGHTS_H
#define QUILVANE_SINC_FAST_X86_COMPUTED_WEIGHTS_H

#if !defined(QUILVANE_SINC_FAST_X86_PHASE_RUNS_H) || !defined(QUILVANE_SINC_FAST_X86_VECTORS_H)
#error "include sinc/fast/x86/vectors.h and sinc/fast/x86/phase_runs.h first (through sinc/fast/x86/routes.h)"
#endif

namespace {

// Taps of the vectors of the unit's walk weights.
constexpr int kFastWeightLanes = FastUnitVectors::kDoubles;

inline int fast_round_up_lanes(int m) { return (m + kFastWeightLanes - 1) & ~(kFastWeightLanes - 1); }

// The weights of a vector of a walk's taps from their entries and the
// entries above them, and the fractions of the taps' positions.
template <class Vt>
inline typename Vt::V fast_lane_weights(typename Vt::F below, typename Vt::F above, typename Vt::V fraction) {
    const typename Vt::F diff = Vt::sub_floats(above, below);
    return Vt::add(Vt::widen(below), Vt::mul(fraction, Vt::widen(diff)));
}

// The weights of a walk short of the step (x86/short_step_runs.h) into
// w[0 .. taps), run by run: kept out of fast_walk_weights, which the
// routes inline into their loops.
template <class Vt = FastUnitVectors>
[[gnu::noinline]] inline void fast_short_step_weights(const SINC_WEIGHTS *cache, const FastWalkTaps &walk, double *w) {
    constexpr int W = Vt::kDoubles;
    const int fs = walk.fixed_step;
    fast_short_step_runs(cache, walk, [&](const FastShortRun &run) {
        for (int j = 0; j < run.taps; j += W) {
            const typename Vt::V f = Vt::fractions(run.p - j * fs, fs);
            double *const to = w + run.first + j;
            if (run.taps - j >= W) {
                Vt::storeu(to, fast_lane_weights<Vt>(Vt::load_floats(run.entries.below + j),
                                                     Vt::load_floats(run.entries.above + j), f));
            } else {
                const typename Vt::Mask lanes = Vt::first_lanes(run.taps - j);
                const typename Vt::F below = Vt::masked_load_floats(lanes, run.entries.below + j);
                const typename Vt::F above = Vt::masked_load_floats(lanes, run.entries.above + j);
                Vt::store_first(to, lanes, fast_lane_weights<Vt>(below, above, f));
            }
        }
    });
}

// A walk's weights, a vector of taps at a time, into w[0 .. mw) (mw a
// multiple of the vector's taps, at least the walk's); zero past its last
// tap.
template <class Vt = FastUnitVectors>
[[gnu::always_inline]] inline void fast_walk_weights(const SINC_WEIGHTS *cache, const float *coeffs,
                                                     const FastWalkTaps &walk, int mw, double *w) {
    constexpr int W = Vt::kDoubles;
    const int n = walk.taps;
    int t = 0;
    if (fast_walk_in_phases(cache, coeffs, walk)) {
        const FastPhaseRun run = fast_phase_run(cache, walk);
        const typename Vt::V f = Vt::set1(static_cast<double>(walk.tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT);
        for (; t + W <= n; t += W)
            Vt::storeu(w + t, fast_lane_weights<Vt>(Vt::load_floats(run.below + t), Vt::load_floats(run.above + t), f));
        if (t < n) {
            // The last taps: the loads stop at the walk's end.
            const typename Vt::Mask lanes = Vt::first_lanes(n - t);
            const typename Vt::F below = Vt::masked_load_floats(lanes, run.below + t);
            const typename Vt::F above = Vt::masked_load_floats(lanes, run.above + t);
            Vt::storeu(w + t, Vt::keep(lanes, fast_lane_weights<Vt>(below, above, f)));
            t += W;
        }
    } else if (fast_walk_short_of_step(cache, coeffs, walk)) {
        fast_short_step_weights<Vt>(cache, walk, w);
        for (t = n; t < mw && (t & (W - 1)) != 0; ++t) w[t] = 0.0;
    } else {
        // Each tap's entry and the one above it in one 8-byte load; lanes
        // past the walk's last tap load its last tap's pair again (their
        // weights are then cleared).
        const int fs = walk.fixed_step;
        for (; t < n; t += W) {
            const int last = fast_min(W - 1, n - 1 - t);
            const int p = walk.tap_index - t * fs;
            const float *c[W];
            for (int i = 0; i < W; ++i) c[i] = coeffs + ((p - fast_min(i, last) * fs) >> SHIFT_BITS);
            typename Vt::F below, above;
            Vt::split_pairs(c, below, above);
            const typename Vt::V f = Vt::fractions(p, fs);
            Vt::storeu(w + t, Vt::keep_through(fast_lane_weights<Vt>(below, above, f), last));
        }
    }
    for (; t < mw; t += W) Vt::storeu(w + t, Vt::zero());
}

// Whether none of four walks takes its entries from the phase rows, so
// that each would load its taps' pairs one by one.
inline bool fast_walks_paired(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps *walk) {
    for (int i = 0; i < 4; ++i)
        if (fast_walk_in_phases(cache, coeffs, walk[i]) || fast_walk_short_of_step(cache, coeffs, walk[i]))
            return false;
    return true;
}

// Four walks whose taps' pairs are loaded one by one, straight into the
// quad-row layout: a vector holds whole taps of the four (lane j: walk j
// mod 4, tap t + j / 4), each lane's pair of entries gathered at its own
// position, so no walk's weights are laid out and then moved. Lanes past a
// walk's end gather nothing and weigh zero.
template <class Vt = FastUnitVectors>
inline void fast_gathered_quad_weights(const float *coeffs, const FastWalkTaps *walk, int m, double *q) {
    constexpr int W = Vt::kDoubles, K = W / 4;  // K: whole taps of four frames a vector
    alignas(32) int pos[W], left[W], stride[W], taps[W];
    for (int j = 0; j < W; ++j) {
        const FastWalkTaps &w = walk[j % 4];
        pos[j] = w.tap_index - (j / 4) * w.fixed_step;
        left[j] = w.taps - j / 4;
        stride[j] = K * w.fixed_step;
        taps[j] = K;
    }
    typename Vt::I p = Vt::ints(pos), n = Vt::ints(left);
    const typename Vt::I s = Vt::ints(stride), k = Vt::ints(taps);
    for (int t = 0; t < m; t += K) {
        typename Vt::F below, above;
        Vt::gather_pairs(Vt::positive_lanes(n), coeffs, Vt::entries_of(p), below, above);
        const typename Vt::V w = fast_lane_weights<Vt>(below, above, Vt::fractions_of(p));
        if (t + K <= m)
            Vt::storeu(q + 4 * t, w);
        else
            Vt::store_quad_taps(q + 4 * t, w, m - t);
        p = Vt::sub_ints(p, s);
        n = Vt::sub_ints(n, k);
    }
}

// Four frames' walks (left or right ones) into the quad-row layout: q[4 t +
// i] the weight of frame i's tap t, for t below m (zeros past a walk's
// end); nothing is written beyond: from shared entries where the walks
// share them, else walk by walk. tmp: room for 4 x m rounded up to the
// unit's vector of taps.
template <class Vt = FastUnitVectors>
inline void fast_quad_weights(const SINC_WEIGHTS *cache, const float *coeffs, const FastWalkTaps *walk, int m,
                              double *tmp, double *q) {
    if (fast_walks_share(cache, coeffs, walk)) {
        fast_shared_quad_weights(cache, walk, m, tmp, q);
        return;
    }
    if (fast_walks_paired(cache, coeffs, walk)) {
        fast_gathered_quad_weights<Vt>(coeffs, walk, m, q);
        return;
    }
    constexpr int W = Vt::kDoubles, K = W / 4;  // K: whole taps of four frames a vector
    const int mw = fast_round_up_lanes(m);
    for (int i = 0; i < 4; ++i) fast_walk_weights<Vt>(cache, coeffs, walk[i], mw, tmp + i * mw);
    for (int t = 0; t < mw; t += W) {
        typename Vt::V taps[4];
        Vt::quad_layout(Vt::loadu(tmp + t), Vt::loadu(tmp + mw + t), Vt::loadu(tmp + 2 * mw + t),
                        Vt::loadu(tmp + 3 * mw + t), taps);
        if (t + W <= m) {
            for (int u = 0; u < 4; ++u) Vt::storeu(q + 4 * (t + K * u), taps[u]);
        } else {
            // The last taps, none past m.
            for (int u = 0; u < 4 && t + K * u < m; ++u) Vt::store_quad_taps(q + 4 * (t + K * u), taps[u], m - t - K * u);
        }
    }
}

}  // namespace

#endif
