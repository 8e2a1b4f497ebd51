// Frames of a constant-ratio run a whole period of tap offsets apart, summed
// in vector lanes (FastYmm, and FastZmm with AVX-512): the route of
// long batches of 1, 2, 4 and 8 channels whose offsets repeat (with 4 and 8
// channels a frame's channels fill a vector, so any long batch goes).
//
// At a constant ratio out / in = P / Q in lowest terms, frame j + P has frame
// j's tap offset and lies Q input frames further on. So frames j, j + L,
// j + 2L, ... (L a multiple of P) share one weight row, which a tap
// broadcasts to every lane, and their samples of a tap lie a fixed D input
// frames apart: a window in double with the lanes side by side (entry k:
// frame k of lane 0, k + D of lane 1, ...) gives a tap's samples of every
// lane in aligned loads, with no conversion or permutation in the loop.
// Each lane is one frame's (and channel's) own sum in the plain kernel's
// order; all lanes of a vector frame have the same walks (the same offset),
// so no lane waits for another. This file has the lanes and a group's sums;
// x86/period_batch.h finds a batch's period and lays it out in groups.
#ifndef QUILVANE_SINC_FAST_X86_PERIOD_LANES_H
#define QUILVANE_SINC_FAST_X86_PERIOD_LANES_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_SINC_FAST_X86_VECTORS_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The lanes of C channels in M vectors of Vt per tap and walk: a window
// entry holds one input frame of every lane (kEntry doubles), a vector
// frame kFrames frames.
template <class Vt, int C, int M>
struct FastPeriodShape {
    static constexpr int kEntry = M * Vt::kDoubles;
    static constexpr int kFrames = kEntry / C;
    static_assert(kFrames * C == kEntry, "whole frames in the lanes");
};

// The sums of one walk of a vector frame: M vectors.
template <class Vt, int M>
struct FastPeriodSums;

// (The constructors are written out: implicit ones are not compiled for the
// unit's instruction set.)
template <class Vt>
struct FastPeriodSums<Vt, 1> {
    typename Vt::V a;
    FastPeriodSums() : a(Vt::zero()) {}
    void add(typename Vt::V w, const double *y) { a = Vt::add(a, Vt::mul(w, Vt::load(y))); }
    // Two vector frames' sums of the same entries, each with its weight.
    static void add_two(FastPeriodSums &s, typename Vt::V ws, FastPeriodSums &t, typename Vt::V wt,
                        const double *y) {
        const typename Vt::V x = Vt::load(y);
        s.a = Vt::add(s.a, Vt::mul(ws, x));
        t.a = Vt::add(t.a, Vt::mul(wt, x));
    }
};

template <class Vt>
struct FastPeriodSums<Vt, 2> {
    typename Vt::V a, b;
    FastPeriodSums() : a(Vt::zero()), b(Vt::zero()) {}
    void add(typename Vt::V w, const double *y) {
        a = Vt::add(a, Vt::mul(w, Vt::load(y)));
        b = Vt::add(b, Vt::mul(w, Vt::load(y + Vt::kDoubles)));
    }
    static void add_two(FastPeriodSums &s, typename Vt::V ws, FastPeriodSums &t, typename Vt::V wt,
                        const double *y) {
        const typename Vt::V x = Vt::load(y), z = Vt::load(y + Vt::kDoubles);
        s.a = Vt::add(s.a, Vt::mul(ws, x));
        s.b = Vt::add(s.b, Vt::mul(ws, z));
        t.a = Vt::add(t.a, Vt::mul(wt, x));
        t.b = Vt::add(t.b, Vt::mul(wt, z));
    }
};

// Frame index of a walk's first sample.
template <int C>
inline int fast_walk_frame(const SINC_FRAME &f, const FastWalk &w) {
    return static_cast<int>(w.sample - f.buffer) / C;
}

// The window of a group: `entries` entries from input frame ka on, lane i
// from frame ka + i x D on, in double; frames past `hi` (beyond what the
// group's frames read) are zeros. Lanes past the group's last frame read
// only such zeros or samples they do not sum.
template <int C, int E>
inline void fast_period_window(double *y, const float *buffer, int ka, int entries, int D, int lanes, int hi) {
    for (int i = 0; i < lanes; ++i) {
        const int first = ka + i * D;
        const int valid = first > hi ? 0 : fast_min(entries, hi - first + 1);
        double *const dst = y + i * C;
        int k = 0;
        if (valid > 0) {
            const float *const src = buffer + static_cast<long>(first) * C;
            for (; k < valid; ++k)
                for (int c = 0; c < C; ++c)
                    dst[static_cast<long>(k) * E + c] = static_cast<double>(src[k * C + c]);
        }
        for (; k < entries; ++k)
            for (int c = 0; c < C; ++c)
                dst[static_cast<long>(k) * E + c] = 0.0;
    }
}

// Neighbouring vector frames read nearly the same entries of the window: a
// block of up to kFastPeriodBlock of them goes through their walks together,
// kFastPeriodSpan taps of each walk at a time, so that the entries (and
// rows) read stay in the first-level cache from one frame to the next; and
// two neighbours' walks go in one loop over the entries they share, each
// entry loaded once for both.
constexpr int kFastPeriodBlock = 8;
template <int E>
constexpr int kFastPeriodSpan = E > 8 ? 64 : 128;

// A vector frame of a block: its row, where its walks start in the window,
// their taps, its sums (carried from span to span), and its place. Entries
// are also numbered along each walk's direction: the left walk's taps at
// gl, gl + 1, ... (its entries), the right walk's at gr, gr + 1, ... (minus
// its entries), so that two frames' taps on one entry have one number.
template <class Vt, int M>
struct FastPeriodFrame {
    FastPeriodSums<Vt, M> l, r;
    const double *wl, *wr;  // weights of the left and the right walk
    const double *yl, *yr;  // their first entries: left ones rise, right ones fall
    int gl, gr;             // the numbers of their first taps
    int nl, nr;
    int u, lanes;
};

// The taps of one walk of a vector frame (weights w, first tap numbered g,
// n taps) numbered [lo, hi): entry c x Dir of the window y.
template <class Vt, int M, int Dir>
inline void fast_period_one(FastPeriodSums<Vt, M> &s, const double *w, int g, int n, const double *y, int lo,
                            int hi) {
    constexpr long E = M * Vt::kDoubles;
    lo = fast_max(lo, g);
    hi = fast_min(hi, g + n);
    for (int c = lo; c < hi; ++c)
        s.add(Vt::splat(w + (c - g)), y + Dir * c * E);
}

// The shared taps of one walk of two vector frames a and b, numbered
// [lo, hi) and clipped to what both have, in *lo and *hi; empty when they
// share none there.
inline bool fast_period_shared(int ga, int na, int gb, int nb, int lo, int hi, int *both_lo, int *both_hi) {
    *both_lo = fast_max(lo, fast_max(ga, gb));
    *both_hi = fast_min(hi, fast_min(ga + na, gb + nb));
    return *both_lo < *both_hi;
}

// Span after span of two neighbouring vector frames' walks, from the first
// number of either: taps [t0, t0 + span) of each walk counted from there.
// Where both frames have a tap on an entry, one loop loads the entry once
// for both, both walks in the same loop; before and after, each frame's own
// taps, so that each chain sums its taps in its order.
template <class Vt, int M>
inline void fast_period_pair(FastPeriodFrame<Vt, M> &a, FastPeriodFrame<Vt, M> &b, const double *y, int t0,
                             int span) {
    constexpr long E = M * Vt::kDoubles;
    const int l0 = fast_min(a.gl, b.gl) + t0, r0 = fast_min(a.gr, b.gr) + t0;
    int llo, lhi, rlo, rhi;
    const bool left_shared = fast_period_shared(a.gl, a.nl, b.gl, b.nl, l0, l0 + span, &llo, &lhi);
    const bool right_shared = fast_period_shared(a.gr, a.nr, b.gr, b.nr, r0, r0 + span, &rlo, &rhi);
    if (!left_shared)
        llo = lhi = l0 + span;
    if (!right_shared)
        rlo = rhi = r0 + span;
    // Each frame's own taps before the shared ones (all of them, where
    // there are none).
    fast_period_one<Vt, M, 1>(a.l, a.wl, a.gl, a.nl, y, l0, llo);
    fast_period_one<Vt, M, 1>(b.l, b.wl, b.gl, b.nl, y, l0, llo);
    fast_period_one<Vt, M, -1>(a.r, a.wr, a.gr, a.nr, y, r0, rlo);
    fast_period_one<Vt, M, -1>(b.r, b.wr, b.gr, b.nr, y, r0, rlo);
    FastPeriodSums<Vt, M> al = a.l, bl = b.l, ar = a.r, br = b.r;
    const double *const xal = a.wl - a.gl, *const xbl = b.wl - b.gl;
    const double *const xar = a.wr - a.gr, *const xbr = b.wr - b.gr;
    const int nl = lhi - llo, nr = rhi - rlo, both = fast_min(nl, nr);
    const double *yl = y + llo * E, *yr = y - rlo * E;
    int j = 0;
#pragma GCC unroll 2
    for (; j < both; ++j) {
        FastPeriodSums<Vt, M>::add_two(al, Vt::splat(xal + llo + j), bl, Vt::splat(xbl + llo + j), yl + j * E);
        FastPeriodSums<Vt, M>::add_two(ar, Vt::splat(xar + rlo + j), br, Vt::splat(xbr + rlo + j), yr - j * E);
    }
    for (int k = j; k < nl; ++k)
        FastPeriodSums<Vt, M>::add_two(al, Vt::splat(xal + llo + k), bl, Vt::splat(xbl + llo + k), yl + k * E);
    for (int k = j; k < nr; ++k)
        FastPeriodSums<Vt, M>::add_two(ar, Vt::splat(xar + rlo + k), br, Vt::splat(xbr + rlo + k), yr - k * E);
    a.l = al;
    b.l = bl;
    a.r = ar;
    b.r = br;
    // And their own taps after.
    if (left_shared) {
        fast_period_one<Vt, M, 1>(a.l, a.wl, a.gl, a.nl, y, lhi, l0 + span);
        fast_period_one<Vt, M, 1>(b.l, b.wl, b.gl, b.nl, y, lhi, l0 + span);
    }
    if (right_shared) {
        fast_period_one<Vt, M, -1>(a.r, a.wr, a.gr, a.nr, y, rhi, r0 + span);
        fast_period_one<Vt, M, -1>(b.r, b.wr, b.gr, b.nr, y, rhi, r0 + span);
    }
}

// Taps [t0, t0 + span) of both walks of a vector frame, carrying on from its
// sums.
template <class Vt, int M>
inline void fast_period_walks(FastPeriodFrame<Vt, M> &v, int t0, int span) {
    constexpr long E = M * Vt::kDoubles;
    const int nl = fast_min(span, v.nl - t0), nr = fast_min(span, v.nr - t0);
    const double *const wl = v.wl + t0, *const wr = v.wr + t0;
    const double *const yl = v.yl + t0 * E, *const yr = v.yr - t0 * E;
    FastPeriodSums<Vt, M> l = v.l, r = v.r;
    const int both = fast_min(nl, nr);
    int t = 0;
#pragma GCC unroll 2
    for (; t < both; ++t) {
        l.add(Vt::splat(wl + t), yl + t * E);
        r.add(Vt::splat(wr + t), yr - t * E);
    }
    for (int u = t; u < nl; ++u)
        l.add(Vt::splat(wl + u), yl + u * E);
    for (int u = t; u < nr; ++u)
        r.add(Vt::splat(wr + u), yr - u * E);
    v.l = l;
    v.r = r;
}

// The lanes of a vector frame as output samples: scaled, rounded to float
// and written to the frames' places (lane i: frame u + i x L of the group).
template <class Vt, int C, int M>
inline void fast_period_store(const FastPeriodFrame<Vt, M> &v, double out_scale, long L, float *out) {
    constexpr int W = Vt::kDoubles;
    alignas(64) float y[M * W];
    const typename Vt::V scale = Vt::splat(&out_scale);
    Vt::store_floats(y, Vt::mul(scale, Vt::add(v.l.a, v.r.a)));
    if constexpr (M == 2)
        Vt::store_floats(y + W, Vt::mul(scale, Vt::add(v.l.b, v.r.b)));
    float *const o = out + v.u * C;
    for (int i = 0; i < v.lanes; ++i)
        for (int c = 0; c < C; ++c)
            o[i * L * C + c] = y[i * C + c];
}

// A group of frames f[0, count): lane i holds frames i x L + u, for the
// vector frames u = 0 .. min(L, count) - 1; D input frames between lanes.
// Every frame is made: in the lanes where its vector frame's lanes share
// lane 0's offset and stride, lie i x D frames from it, drop no tap and read
// within the window, one by one (fast_kernel) otherwise. False (nothing
// made) when the window cannot hold the group.
template <class Vt, int C, int M>
inline bool fast_period_group(FastFrames f, int count, int L, int D, SINC_WEIGHTS *cache, float *out,
                              double *left_acc, double *right_acc, FastStride &st) {
    using Shape = FastPeriodShape<Vt, C, M>;
    constexpr int E = Shape::kEntry, G = Shape::kFrames;
    const int vframes = fast_min(L, count);
    FastStride ws;  // the walks' own, which fast_kernel does not move
    auto left_start = [&](int j) {
        ws.set(f[j]);
        return fast_walk_frame<C>(f[j], fast_left_walk(f[j], C, ws));
    };
    auto right_start = [&](int j) {
        ws.set(f[j]);
        return fast_walk_frame<C>(f[j], fast_right_walk(f[j], C, ws));
    };
    // The window spans lane 0's reads: from its lowest left start to its
    // highest right start; the lanes' sources go up to the highest right
    // start of the group. A left walk starts at most `whole` frames before
    // its frame, a right one at most whole + 1 after it, and at a constant
    // ratio frames lie in order, so the lowest start is among the first
    // frames, the highest among the last. (Frames that are not so lie
    // outside the window, and go one by one.)
    ws.set(f[0]);
    const int whole = ws.whole;
    int ka = left_start(0);
    for (int u = 1; u < vframes && f[u].buf_pos / C - whole < ka; ++u)
        ka = fast_min(ka, left_start(u));
    int kb = right_start(vframes - 1);
    for (int u = vframes - 2; u >= 0 && f[u].buf_pos / C + whole + 1 > kb; --u)
        kb = fast_max(kb, right_start(u));
    int hi = right_start(count - 1);
    for (int j = count - 2; j >= 0 && f[j].buf_pos / C + whole + 1 > hi; --j)
        hi = fast_max(hi, right_start(j));
    const int entries = kb - ka + 1;
    if (entries < 1 || !sinc_weights_lanes_fit(cache, entries, E))
        return false;
    double *const y = sinc_weights_lanes(cache);
    fast_period_window<C, E>(y, f[0].buffer, ka, entries, D, G, hi);

    FastPeriodFrame<Vt, M> block[kFastPeriodBlock];
    int slots[kFastPeriodBlock];
    for (int u0 = 0; u0 < vframes; u0 += kFastPeriodBlock) {
        // The block's vector frames whose lanes can go together, with their
        // rows; the others one frame at a time.
        int in_block = 0, most = 0;
        for (int u = u0; u < fast_min(vframes, u0 + kFastPeriodBlock); ++u) {
            const SINC_FRAME &f0 = f[u];
            const int lanes = (count - u + L - 1) / L;
            ws.set(f0);
            const FastWalk l = fast_left_walk(f0, C, ws);
            const FastWalk r = fast_right_walk(f0, C, ws);
            // Lane 0's reads within the window, the last lane's sources
            // within the group's.
            const int gl = fast_walk_frame<C>(f0, l) - ka, gr = fast_walk_frame<C>(f0, r) - ka;
            bool together = f0.fixed_step == f[0].fixed_step && l.dropped == 0 && gl >= 0 &&
                            gl + l.taps <= entries && gr < entries && gr - r.taps + 1 >= 0 &&
                            ka + gr + (lanes - 1) * D <= hi;
            for (int i = 1; i < lanes && together; ++i) {
                const SINC_FRAME &fi = f[u + i * L];
                together = fi.tap_offset == f0.tap_offset && fi.buf_pos == f0.buf_pos + i * D * C &&
                           fi.fixed_step == f0.fixed_step;
            }
            const double *const row = together ? fast_row(cache, f0, l, r, &slots[in_block]) : nullptr;
            if (row == nullptr) {
                for (int i = 0; i < lanes; ++i)
                    fast_kernel<C>(f + (u + i * L), C, left_acc, right_acc, out + static_cast<long>(u + i * L) * C,
                                   cache, st);
                continue;
            }
            FastPeriodFrame<Vt, M> &v = block[in_block++];
            v.l = FastPeriodSums<Vt, M>();
            v.r = FastPeriodSums<Vt, M>();
            v.wl = row;
            v.wr = row + l.taps;
            v.gl = gl;
            v.gr = -gr;
            v.yl = y + static_cast<long>(v.gl) * E;
            v.yr = y - static_cast<long>(v.gr) * E;
            v.nl = l.taps;
            v.nr = r.taps;
            v.u = u;
            v.lanes = lanes;
            most = fast_max(most, fast_max(l.taps, r.taps));
        }
        // A later frame of the block may have taken an earlier one's row:
        // then each frame fetches its row again and goes alone.
        bool rows_held = true;
        for (int k = 0; k < in_block; ++k)
            rows_held = rows_held && sinc_weights_row_holds(cache, slots[k], f[block[k].u].tap_offset);
        if (rows_held) {
            // Pairs of neighbours, and an odd one alone; the pairs' walks
            // start up to `apart` taps apart.
            int apart = 0;
            for (int k = 0; k + 1 < in_block; k += 2) {
                const int dl = block[k].gl - block[k + 1].gl, dr = block[k].gr - block[k + 1].gr;
                apart = fast_max(apart, fast_max(fast_max(dl, -dl), fast_max(dr, -dr)));
            }
            for (int t0 = 0; t0 < most + apart; t0 += kFastPeriodSpan<E>) {
                int k = 0;
                for (; k + 1 < in_block; k += 2)
                    fast_period_pair<Vt, M>(block[k], block[k + 1], y, t0, kFastPeriodSpan<E>);
                if (k < in_block && t0 < most)
                    fast_period_walks<Vt, M>(block[k], t0, kFastPeriodSpan<E>);
            }
        } else {
            for (int k = 0; k < in_block; ++k) {
                FastPeriodFrame<Vt, M> &v = block[k];
                ws.set(f[v.u]);
                const FastWalk l = fast_left_walk(f[v.u], C, ws);
                const FastWalk r = fast_right_walk(f[v.u], C, ws);
                int slot = 0;
                v.wl = fast_row(cache, f[v.u], l, r, &slot);
                v.wr = v.wl + l.taps;
                fast_period_walks<Vt, M>(v, 0, most);
            }
        }
        for (int k = 0; k < in_block; ++k) {
            fast_period_store<Vt, C, M>(block[k], f[block[k].u].out_scale, L, out);
            SINC_COUNT_ROUTE(M == 1 ? SINC_ROUTE_PERIOD_LANES : SINC_ROUTE_PERIOD_LANES_WIDE, block[k].lanes);
        }
    }
    return true;
}

}  // namespace

#endif
