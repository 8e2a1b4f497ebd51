// The sums of the Arm routes: frames of one or two channels, two at once
// (four walks' sums in flight, eight in stereo), their samples from the
// batch's window in double, each walk's sum in the plain kernel's order.
// From rows in the cache, a tap costs one load of its weight, one of its
// sample, one product and one addition per channel.
#ifndef QUILVANE_SINC_FAST_ARM_SUMS_H
#define QUILVANE_SINC_FAST_ARM_SUMS_H

#if !defined(QUILVANE_SINC_FAST_ARM_WINDOW_H)
#error "include sinc/fast/arm/window.h first"
#endif

namespace {

// One frame's two walks in the window: the samples of each walk's outermost
// tap (channel 0; the left walk's samples rise, the right walk's fall) and
// their tap counts.
struct FastArmWalks {
    const double *xl;
    const double *xr;
    int nl;
    int nr;
};

// A frame's two sums per channel.
template <int N>
struct FastArmSums {
    double l[N];
    double r[N];
};

// The sums of one walk of a frame, a scalar per channel (the compiler keeps
// an array of them in memory), from samples in double.
template <int N>
struct FastArmAcc;

template <>
struct FastArmAcc<1> {
    double a = 0.0;
    void add(double w, const double *x) { a += w * x[0]; }
    void put(double *p) const { p[0] = a; }
};

template <>
struct FastArmAcc<2> {
    double a = 0.0, b = 0.0;
    void add(double w, const double *x) {
        a += w * x[0];
        b += w * x[1];
    }
    void put(double *p) const {
        p[0] = a;
        p[1] = b;
    }
};

// Whether the walks of frames have tap counts within two of each other,
// as those of frames of one stride that drop no taps always have: the
// routes sum the taps all their walks have together, then each walk's last
// one or two (fast_arm_tail).
inline bool fast_arm_taps_close(int fewest, int most) { return most - fewest <= 2; }

// The taps of a walk past the first n, which it summed with the other
// walks: none, one or two. weight(t) is tap t's weight; x the samples of
// tap n (channel 0; step: N for a left walk, -N for a right one).
template <int N, int Step, class Weight>
inline void fast_arm_tail(FastArmAcc<N> &acc, const Weight &weight, int n, const double *x, int extra) {
    if (extra > 0) {
        acc.add(weight(n), x);
        if (extra > 1)
            acc.add(weight(n + 1), x + Step);
    }
}

// Whether b's walks lie one input frame past a's, as those of consecutive
// frames at a ratio near 1 mostly do: then (Next) b's samples are read at a
// fixed distance from a's, which spares a pointer update a tap in the
// stereo loop of whole strides (mono loads step their own pointers for
// nothing, and the pair routine's own stereo loops grew costlier with it).
template <int N>
inline bool fast_arm_next_frame(const FastArmWalks &a, const FastArmWalks &b) {
    return b.xl == a.xl + N && b.xr == a.xr + N;
}

// Tap t's weight from a row.
struct FastArmRowWeight {
    const double *w;
    double operator()(int t) const { return w[t]; }
};

// Two frames, their four walks in one loop, then each walk's last tap or
// two (tap counts close). wal(t), war(t), wbl(t) and wbr(t) give tap t's
// weight of each walk: from a row, or computed as it goes (computed.h);
// Next where fast_arm_next_frame holds. Always inlined: called out of line
// (as the pair routine grows) it costs its arguments and reloads a frame
// pair at a time.
template <int N, class Weight, bool Next = false>
[[gnu::always_inline]] inline void fast_arm_two(const Weight &wal, const Weight &war, const FastArmWalks &a, const Weight &wbl,
                         const Weight &wbr, const FastArmWalks &b, FastArmSums<N> &sa, FastArmSums<N> &sb) {
    const double *const xal = a.xl, *const xar = a.xr, *const xbl = b.xl, *const xbr = b.xr;
    FastArmAcc<N> al, ar, bl, br;
    const int n = fast_min(fast_min(a.nl, a.nr), fast_min(b.nl, b.nr));
    if constexpr (Next) {
        // One pointer per side, b's samples a frame on.
        const double *pl = xal, *pr = xar;
        for (int t = 0; t < n; ++t, pl += N, pr -= N) {
            al.add(wal(t), pl);
            ar.add(war(t), pr);
            bl.add(wbl(t), pl + N);
            br.add(wbr(t), pr + N);
        }
    } else {
        for (int t = 0; t < n; ++t) {
            al.add(wal(t), xal + t * N);
            ar.add(war(t), xar - t * N);
            bl.add(wbl(t), xbl + t * N);
            br.add(wbr(t), xbr - t * N);
        }
    }
    fast_arm_tail<N, N>(al, wal, n, xal + n * N, a.nl - n);
    fast_arm_tail<N, -N>(ar, war, n, xar - n * N, a.nr - n);
    fast_arm_tail<N, N>(bl, wbl, n, xbl + n * N, b.nl - n);
    fast_arm_tail<N, -N>(br, wbr, n, xbr - n * N, b.nr - n);
    al.put(sa.l);
    ar.put(sa.r);
    bl.put(sb.l);
    br.put(sb.r);
}

// Two frames from their rows (the left walk's weights, then the right
// walk's).
template <int N>
inline void fast_arm_rows_two(const double *wa, const FastArmWalks &a, const double *wb, const FastArmWalks &b,
                              FastArmSums<N> &sa, FastArmSums<N> &sb) {
    fast_arm_two<N>(FastArmRowWeight{wa}, FastArmRowWeight{wa + a.nl}, a, FastArmRowWeight{wb},
                    FastArmRowWeight{wb + b.nl}, b, sa, sb);
}

}  // namespace

#endif
