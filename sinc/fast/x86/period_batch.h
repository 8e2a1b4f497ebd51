// The route of the period lanes (x86/period_lanes.h) over a batch: whether
// a batch's offsets repeat, with which period, how far apart its lanes lie
// and how many vectors a tap, as the window of the cache allows; then the
// batch group by group.
#ifndef QUILVANE_SINC_FAST_X86_PERIOD_BATCH_H
#define QUILVANE_SINC_FAST_X86_PERIOD_BATCH_H

#if !defined(QUILVANE_SINC_FAST_X86_PERIOD_LANES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// Fewest frames in a batch for the route to look for a period: shorter
// batches go the other routes.
constexpr int kFastPeriodMinFrames = 64;
// Mono batches shorter than this take the route only where their offsets
// repeat within an eighth of the batch (the frames a long batch leaves after
// its full groups are not held to it): else the routes of four and eight
// frames from quad rows are faster (a few hundred frames of 44100 to 48000,
// blocks of 480 input frames, whose period is 160 frames, took about 1.4
// times as long in lanes that the batch fills only in part).
constexpr int kFastPeriodMinMonoFrames = 1024;

// The period of the offsets of f[0, n): the fewest p, at most `most`, after
// which frames ref and ref + 1 have their offsets again (ref 1, else 2: a
// frame whose fraction of a position lies at a rounding boundary may have
// another offset a period on); 0 when there is none.
inline int fast_offset_period(FastFrames f, int n, int most, int &ref) {
    for (int j = 1; j <= 2; ++j) {
        const int last = fast_min(most, n - j - 2);
        for (int p = 1; p <= last; ++p)
            if (f[j + p].tap_offset == f[j].tap_offset && f[j + 1 + p].tap_offset == f[j + 1].tap_offset) {
                ref = j;
                return p;
            }
    }
    return 0;
}

// What the route knows of a batch of one stride: the period P of its
// offsets (frame ref and its neighbour repeat P frames on; 1 where a vector
// frame holds one frame), the input frames Q of P frames, and the taps of a
// frame's walks.
struct FastPeriod {
    int P, Q, ref, taps;
};

// The lane spacing L (a multiple of P) of a batch of `todo` frames in lanes
// of G frames, as the window of `window` entries allows: enough periods a
// lane for the whole batch, else as many as fit (a lane spans about its
// periods' input frames and both walks); 0 when not one period fits.
inline int fast_period_spacing(const FastPeriod &p, int todo, int G, long window) {
    const long room = (window - p.taps - 8) / p.Q - 1;
    const int wanted = (todo + G * p.P - 1) / (G * p.P);
    const int m = room < wanted ? static_cast<int>(room) : wanted;
    return m < 1 ? 0 : m * p.P;
}

// Vector frames of a batch of `todo` frames in groups of G x L frames, L
// vector frames a group (fewer in a last group of fewer than L frames).
inline long fast_period_vectors(int todo, int G, int L) {
    if (L <= 0)
        return 0;
    const long full = todo / (static_cast<long>(G) * L);
    const long rest = todo - full * G * L;
    return full * L + (rest < L ? rest : L);
}

// The frames of a batch of one stride in period lanes of M vectors, group
// by group, each group's lanes L frames apart, while a group fills at least
// `fill` twentieths of its lanes; the frames made, from the first.
template <class Vt, int C, int M>
inline int fast_period_lanes(FastFrames f, int todo, const FastPeriod &p, int L, int fill,
                             SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc, FastStride &st) {
    constexpr int G = FastPeriodShape<Vt, C, M>::kFrames;
    if (G > 1 && p.ref + L >= todo)
        return 0;
    const int D = G > 1 ? (f[p.ref + L].buf_pos - f[p.ref].buf_pos) / C : 0;
    int done = 0;
    while (done < todo) {
        const int count = fast_min(todo - done, G * L);
        if (20 * count < fill * G * fast_min(L, count))
            break;
        if (!fast_period_group<Vt, C, M>(f + done, count, L, D, cache, out + static_cast<long>(done) * C, left_acc,
                                         right_acc, st))
            break;
        done += count;
    }
    return done;
}

// A long batch of one stride in lanes of the fewest vectors a tap that hold
// a frame (M1), or of twice as many (which share the weight's broadcast: a
// tap of a pair of vector frames loads M + 2 times), whichever loads less
// for the batch, where groups fill at least `fill` twentieths of their
// lanes. Where M1 vectors hold just one frame, any batch whose offsets
// repeat goes (groups of frames as the window holds); else the offsets must
// repeat within a group's period. The batch's
// last frame is left to the other routes, which leave its sums behind. The
// frames made, from the first.
template <class Vt, int C>
inline int fast_period_batch(FastFrames f, int n, int fill, SINC_WEIGHTS *cache, float *out,
                             double *left_acc, double *right_acc, FastStride &st) {
    // Frames of one stride (a ramp's batches differ at once; every vector
    // frame checks its lanes' strides too).
    if (n < kFastPeriodMinFrames || f[n - 1].fixed_step != f[0].fixed_step ||
        !sinc_weights_workspace_ready(cache) || sinc_weights_lane_entries(cache, 1) == 0)
        return 0;
    constexpr int M1 = C > Vt::kDoubles ? C / Vt::kDoubles : 1;
    constexpr int M2 = 2 * M1 <= 2 ? 2 * M1 : 0;  // the sums have one or two vectors
    constexpr int G1 = FastPeriodShape<Vt, C, M1>::kFrames;
    constexpr int E1 = FastPeriodShape<Vt, C, M1>::kEntry;
    const int todo = n - 1;
    st.set(f[0]);
    const FastWalk lw = fast_left_walk(f[0], C, st);
    const FastWalk rw = fast_right_walk(f[0], C, st);
    FastPeriod one{1, 1, 0, lw.taps + lw.dropped + rw.taps};
    long cost1 = 0;
    int L1 = 0;
    if constexpr (G1 == 1) {
        // Frames of the batch a group as the window holds them: Q input
        // frames for P = todo frames. Their weights come from rows, which
        // pay only where the offsets come back within the batch; where
        // they never repeat (a drift, a ramp) the frames go the routes that
        // compute their weights.
        int ref = 0;
        if (fast_offset_period(f, n, todo / 2, ref) == 0)
            return 0;
        one.P = todo;
        one.Q = (f[todo].buf_pos - f[0].buf_pos) / C + 1;
        const long room = (sinc_weights_lane_entries(cache, E1) - one.taps - 8) * todo / one.Q;
        L1 = room < todo ? static_cast<int>(room) : todo;
        cost1 = L1 > 0 ? static_cast<long>(todo) * (M1 + 2) : 0;
    }
    // A period short enough for a group of G1 (or 2) frames a vector frame
    // to fill enough of its lanes.
    FastPeriod p = one;
    p.P = 0;
    if constexpr (M2 > 0)
        p.P = fast_offset_period(f, n, 20 * todo / (fill * fast_max(G1, 2)), p.ref);
    if (p.P > 0) {
        p.Q = (f[p.ref + p.P].buf_pos - f[p.ref].buf_pos) / C;
        if (p.Q <= 0)
            p.P = 0;
    }
    if constexpr (G1 > 1) {
        if (p.P == 0)
            return 0;
        L1 = fast_period_spacing(p, todo, G1, sinc_weights_lane_entries(cache, E1));
        cost1 = fast_period_vectors(todo, G1, L1) * (M1 + 2);
    }
    if constexpr (M2 > 0) {
        constexpr int G2 = FastPeriodShape<Vt, C, M2>::kFrames;
        constexpr int E2 = FastPeriodShape<Vt, C, M2>::kEntry;
        const int L2 = p.P > 0 ? fast_period_spacing(p, todo, G2, sinc_weights_lane_entries(cache, E2)) : 0;
        const long cost2 = fast_period_vectors(todo, G2, L2) * (M2 + 2);
        if (cost2 > 0 && (cost1 == 0 || cost2 < cost1))
            return fast_period_lanes<Vt, C, M2>(f, todo, p, L2, fill, cache, out, left_acc, right_acc, st);
    }
    if (cost1 > 0)
        return fast_period_lanes<Vt, C, M1>(f, todo, G1 == 1 ? one : p, L1, fill, cache, out, left_acc, right_acc,
                                            st);
    return 0;
}

// The route: a long batch in period lanes where groups fill 2 in 5 of their
// lanes; the frames left after the full groups, which the other routes
// make slowly where frames lie far apart, in lanes where they fill 1 in 4.
template <class Vt, int C>
inline int fast_period_run(FastFrames f, int n, SINC_WEIGHTS *cache, float *out, double *left_acc,
                           double *right_acc, FastStride &st) {
    if (C == 1 && n < kFastPeriodMinMonoFrames) {
        int ref = 0;
        if (fast_offset_period(f, n, n / 8, ref) == 0)
            return 0;
    }
    const int done = fast_period_batch<Vt, C>(f, n, 8, cache, out, left_acc, right_acc, st);
    if (done == 0 || n - done < kFastPeriodMinFrames)
        return done;
    return done + fast_period_batch<Vt, C>(f + done, n - done, 5, cache, out + static_cast<long>(done) * C,
                                           left_acc, right_acc, st);
}

}  // namespace

#endif
