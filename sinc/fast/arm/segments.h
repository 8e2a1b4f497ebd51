// Two frames at one stride of a fraction of an entry (a ratio just below 1,
// a drift, a ramp whose frames keep their fixed-point stride), summed in
// segments. A stride of S entries less u units (u = S x 4096 - fixed_step)
// puts each tap's entry S below the last one's and its fraction u above,
// except where the fraction passes 4096 (wraps): then the entry lies
// S - 1 below and the fraction u - 4096 above. At a small u a walk wraps a
// few times only (best's 143 taps about 4 times at 12 ppm), so it splits
// into runs whose fractions rise by u / 4096 a tap, added in double: exact,
// since every fraction is a multiple of 1/4096 below 2, and so the plain
// kernel's (tap_index AND 4095) / 4096. Where the two frames' walks read
// the same entries (consecutive frames lie within a few units of each
// other) each entry is loaded once for both. Between runs a walk keeps its
// entry pointer and its fraction in double, and a run's length comes from
// one multiplication.
#ifndef QUILVANE_SINC_FAST_ARM_SEGMENTS_H
#define QUILVANE_SINC_FAST_ARM_SEGMENTS_H

#if !defined(QUILVANE_SINC_FAST_ARM_COMPUTED_H)
#error "include sinc/fast/arm/computed.h first"
#endif

namespace {

// Up to this rise two frames' walks break a run every 6 taps or less
// often (each walk wraps every 4096 / u taps), which pays for a run's
// set-up; beyond it (best at 100 ppm, fastest at 1000 ppm: a run every 2
// to 4 taps) going tap by tap (fast_arm_stepped_two) costs less, as
// counted on 32-bit Arm.
inline constexpr int FAST_ARM_SEGMENT_RISE_MAX = 320;

// The rise of a stride, 0 for a whole number of entries.
inline int fast_arm_rise(int fixed_step) {
    return ((fixed_step + SINC_FIXED_FRACTION) & ~SINC_FIXED_FRACTION) - fixed_step;
}

inline bool fast_arm_segments_pay(int fixed_step) {
    const int rise = fast_arm_rise(fixed_step);
    return rise > 0 && rise <= FAST_ARM_SEGMENT_RISE_MAX;
}

struct FastArmRise {
    int entries;      // S: entries between taps where the fraction does not wrap
    double rise_d;    // u / 4096, exact
    double per_rise;  // 4096 / u, to count a run's taps without a division (none in hardware)

    explicit FastArmRise(int fixed_step)
        : entries((fixed_step + SINC_FIXED_FRACTION) >> SHIFT_BITS),
          rise_d(static_cast<double>(fast_arm_rise(fixed_step)) * SINC_FIXED_UNIT),
          per_rise(SINC_FIXED_SCALE / static_cast<double>(fast_arm_rise(fixed_step))) {}

    // The taps from one at fraction f to the last before a wrap, in
    // 4096ths: (4095 - F) / u + 1 rounded down, as (4095.5 - F) / u + 1. That
    // quotient lies at least 1 / 2u from a whole number, far beyond the
    // product's rounding, so truncating it is exact.
    int run(double f) const {
        constexpr double kEdge = (SINC_FIXED_FRACTION + 0.5) * SINC_FIXED_UNIT;  // exact
        return static_cast<int>((kEdge - f) * per_rise) + 1;
    }
};

// Where a walk stands: the entry and fraction of its next tap. Both move
// tap by tap through a run; the fraction stays a multiple of 1/4096 below
// 2, so its sums are exact and give the plain kernel's fractions.
struct FastArmRunWalk {
    const FastArmEntry *c;
    double f;

    FastArmRunWalk(const FastArmEntry *table, int tap_index)
        : c(table + (tap_index >> SHIFT_BITS)), f(fast_arm_fraction(tap_index)) {}

    // After a run that ended at this walk's wrap: the entry one up, the
    // fraction one down.
    void wrap() {
        if (f >= 1.0) {
            f -= 1.0;
            ++c;
        }
    }
};

// len taps of one walk, in a run (no wrap before its last tap).
template <int N, int Step>
inline void fast_arm_run_one(const FastArmRise &s, FastArmRunWalk &w, const double *x, int len,
                             FastArmAcc<N> &acc) {
    const FastArmEntry *c = w.c;
    double f = w.f;
    // Counted by the sample pointer, which moves anyway: one compare a tap.
    for (const double *const end = x + len * Step; x != end; x += Step) {
        acc.add(fast_arm_weight(c, f), x);
        c -= s.entries;
        f += s.rise_d;
    }
    w.c = c;
    w.f = f;
}

// The same run of two walks that read the same entries: each entry loaded
// once for both.
template <int N, int Step>
inline void fast_arm_run_shared(const FastArmRise &s, FastArmRunWalk &wa, FastArmRunWalk &wb, const double *xa,
                                const double *xb, int len, FastArmAcc<N> &acc_a, FastArmAcc<N> &acc_b) {
    const FastArmEntry *c = wa.c;
    double fa = wa.f, fb = wb.f;
    for (const double *const end = xa + len * Step; xa != end; xa += Step) {
        const FastArmSharedTap tap(c, fa, fb);
        acc_a.add(tap.w0, xa);
        acc_b.add(tap.w1, xb);
        c -= s.entries;
        xb += Step;
        fa += s.rise_d;
        fb += s.rise_d;
    }
    wa.c = wb.c = c;
    wa.f = fa;
    wb.f = fb;
}

// The same run of two walks that read different entries, in one loop.
template <int N, int Step>
inline void fast_arm_run_apart(const FastArmRise &s, FastArmRunWalk &wa, FastArmRunWalk &wb, const double *xa,
                               const double *xb, int len, FastArmAcc<N> &acc_a, FastArmAcc<N> &acc_b) {
    const FastArmEntry *ca = wa.c, *cb = wb.c;
    double fa = wa.f, fb = wb.f;
    for (const double *const end = xa + len * Step; xa != end; xa += Step) {
        acc_a.add(fast_arm_weight(ca, fa), xa);
        acc_b.add(fast_arm_weight(cb, fb), xb);
        ca -= s.entries;
        cb -= s.entries;
        xb += Step;
        fa += s.rise_d;
        fb += s.rise_d;
    }
    wa.c = ca;
    wb.c = cb;
    wa.f = fa;
    wb.f = fb;
}

// The taps of one walk from w on, run by run.
template <int N, int Step>
inline void fast_arm_runs_one(const FastArmRise &s, FastArmRunWalk w, const double *x, int taps,
                              FastArmAcc<N> &acc) {
    while (taps > 0) {
        const int len = fast_min(s.run(w.f), taps);
        fast_arm_run_one<N, Step>(s, w, x, len, acc);
        w.wrap();
        x += len * Step;
        taps -= len;
    }
}

// The like walks (both left, or both right) of two frames, each sum in the
// plain kernel's order: the taps both have run by run, a run ending where
// either walk wraps, then the last taps of the longer one.
template <int N, int Step>
inline void fast_arm_runs_two(const FastArmEntry *table, const FastArmRise &s, int tap_a, const double *xa, int na,
                              int tap_b, const double *xb, int nb, double *sum_a, double *sum_b) {
    FastArmAcc<N> acc_a, acc_b;
    FastArmRunWalk wa(table, tap_a), wb(table, tap_b);
    const int n = fast_min(na, nb);
    for (int t = 0; t < n;) {
        // Both fractions rise alike: the larger wraps first.
        const int len = fast_min(s.run(wa.f > wb.f ? wa.f : wb.f), n - t);
        if (wa.c == wb.c)
            fast_arm_run_shared<N, Step>(s, wa, wb, xa, xb, len, acc_a, acc_b);
        else
            fast_arm_run_apart<N, Step>(s, wa, wb, xa, xb, len, acc_a, acc_b);
        wa.wrap();
        wb.wrap();
        xa += len * Step;
        xb += len * Step;
        t += len;
    }
    fast_arm_runs_one<N, Step>(s, wa, xa, na - n, acc_a);
    fast_arm_runs_one<N, Step>(s, wb, xb, nb - n, acc_b);
    acc_a.put(sum_a);
    acc_b.put(sum_b);
}

// Two frames of one fractional stride (fast_arm_segments_pay), their left
// walks together, then their right walks.
template <int N>
inline void fast_arm_segmented_two(const FastArmEntry *table, int fixed_step, const FastWalk &l0, const FastWalk &r0,
                                   const FastWalk &l1, const FastWalk &r1, const FastArmWalks &a,
                                   const FastArmWalks &b, FastArmSums<N> &sa, FastArmSums<N> &sb) {
    const FastArmRise s(fixed_step);
    fast_arm_runs_two<N, N>(table, s, l0.tap_index, a.xl, a.nl, l1.tap_index, b.xl, b.nl, sa.l, sb.l);
    fast_arm_runs_two<N, -N>(table, s, r0.tap_index, a.xr, a.nr, r1.tap_index, b.xr, b.nr, sa.r, sb.r);
}

// Two frames, f[0] and f[1], of two fractional strides (a ramp below 1
// where the stride moves between them), each walk run by run at its own
// stride. (The frames are made here, not copied into the caller's memory.)
template <int N>
inline void fast_arm_segmented_apart(const FastArmEntry *table, FastFrames f, const FastWalk &l0,
                                     const FastWalk &r0, const FastWalk &l1, const FastWalk &r1,
                                     const FastArmWalks &a, const FastArmWalks &b, FastArmSums<N> &sa,
                                     FastArmSums<N> &sb) {
    const SINC_FRAME f0 = f[0], f1 = f[1];
    const FastArmRise s0(f0.fixed_step), s1(f1.fixed_step);
    FastArmAcc<N> al, ar, bl, br;
    fast_arm_runs_one<N, N>(s0, FastArmRunWalk(table, l0.tap_index), a.xl, a.nl, al);
    fast_arm_runs_one<N, -N>(s0, FastArmRunWalk(table, r0.tap_index), a.xr, a.nr, ar);
    fast_arm_runs_one<N, N>(s1, FastArmRunWalk(table, l1.tap_index), b.xl, b.nl, bl);
    fast_arm_runs_one<N, -N>(s1, FastArmRunWalk(table, r1.tap_index), b.xr, b.nr, br);
    al.put(sa.l);
    ar.put(sa.r);
    bl.put(sb.l);
    br.put(sb.r);
}

// A walk tap by tap at a stride whose fraction wraps often (beyond
// FAST_ARM_SEGMENT_RISE_MAX): the fraction kept in double and the wrap
// taken as a compare, rather than the entry and fraction worked out from
// the table position at every tap.
struct FastArmStepper {
    const FastArmEntry *c;
    double f;

    FastArmStepper(const FastArmEntry *table, int tap_index)
        : c(table + (tap_index >> SHIFT_BITS)),
          f(static_cast<double>(tap_index & SINC_FIXED_FRACTION) * SINC_FIXED_UNIT) {}

    double next(const FastArmRise &s) {
        const double w = fast_arm_weight(c, f);
        c -= s.entries;
        f += s.rise_d;
        if (f >= 1.0) {
            f -= 1.0;
            ++c;
        }
        return w;
    }
};

// Two frames, f[0] and f[1], at fractional strides (each its own in a
// ramp), tap by tap with steppers: the four walks in one loop, then the
// last tap or two of the longer ones.
template <int N>
inline void fast_arm_stepped_two(const FastArmEntry *table, FastFrames f, const FastWalk &l0,
                                 const FastWalk &r0, const FastWalk &l1, const FastWalk &r1,
                                 const FastArmWalks &a, const FastArmWalks &b, FastArmSums<N> &sa,
                                 FastArmSums<N> &sb) {
    const SINC_FRAME f0 = f[0], f1 = f[1];
    const FastArmRise s0(f0.fixed_step), s1(f1.fixed_step);
    FastArmStepper wal(table, l0.tap_index), war(table, r0.tap_index);
    FastArmStepper wbl(table, l1.tap_index), wbr(table, r1.tap_index);
    FastArmAcc<N> al, ar, bl, br;
    const int n = fast_min(fast_min(a.nl, a.nr), fast_min(b.nl, b.nr));
    const double *xal = a.xl, *xar = a.xr, *xbl = b.xl, *xbr = b.xr;
    for (const double *const end = xal + n * N; xal != end; xal += N) {
        al.add(wal.next(s0), xal);
        ar.add(war.next(s0), xar);
        bl.add(wbl.next(s1), xbl);
        br.add(wbr.next(s1), xbr);
        xar -= N;
        xbl += N;
        xbr -= N;
    }
    for (int t = n; t < a.nl; ++t, xal += N)
        al.add(wal.next(s0), xal);
    for (int t = n; t < a.nr; ++t, xar -= N)
        ar.add(war.next(s0), xar);
    for (int t = n; t < b.nl; ++t, xbl += N)
        bl.add(wbl.next(s1), xbl);
    for (int t = n; t < b.nr; ++t, xbr -= N)
        br.add(wbr.next(s1), xbr);
    al.put(sa.l);
    ar.put(sa.r);
    bl.put(sb.l);
    br.put(sb.r);
}

}  // namespace

#endif
