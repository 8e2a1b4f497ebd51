// The channel blocks of the fast kernel: a frame's two sums for a block of
// consecutive channels, one vector lane per channel (a scalar sum where the
// unit has no vectors of doubles), each that channel's own sum in the plain
// kernel's order. Four channels take one vector where the unit has AVX2,
// eight one where it has AVX-512: the only choices of the instruction set
// here.
#ifndef QUILVANE_SINC_FAST_ACCUMULATE_H
#define QUILVANE_SINC_FAST_ACCUMULATE_H

#if !defined(QUILVANE_SINC_FAST_HAS_LANES)
#error "include sinc/fast/isa.h and the unit's lanes (sinc/fast/lanes.h or sinc/fast/x86/lanes.h) first"
#endif

namespace {

// The sums of a block of B consecutive channels, one lane each; add() adds
// one tap's weight times the block's samples of one frame.
template <int B>
struct FastAcc;

template <>
struct FastAcc<1> {
    double a = 0.0;
    void add(double w, const float *s) { a += w * static_cast<double>(s[0]); }
    void load(const double *p) { a = p[0]; }
    void store(double *p) const { p[0] = a; }
};

#if defined(QUILVANE_SINC_FAST_SCALAR_PAIRS)
// Two scalar sums: without vector registers for doubles, the compiler keeps
// a two-double vector in memory and copies it through the stack each tap.
template <>
struct FastAcc<2> {
    double a = 0.0, b = 0.0;
    void add(double w, const float *s) {
        a += w * static_cast<double>(s[0]);
        b += w * static_cast<double>(s[1]);
    }
    void load(const double *p) {
        a = p[0];
        b = p[1];
    }
    void store(double *p) const {
        p[0] = a;
        p[1] = b;
    }
};
#else
template <>
struct FastAcc<2> {
    fast_v2d a = {0.0, 0.0};
    void add(double w, const float *s) { a += fast_splat2(w) * fast_load2(s); }
    void load(const double *p) { __builtin_memcpy(&a, p, sizeof a); }
    void store(double *p) const { __builtin_memcpy(p, &a, sizeof a); }
};
#endif

#if defined(QUILVANE_FAST_AVX2)
template <>
struct FastAcc<4> {
    fast_v4d a = {0.0, 0.0, 0.0, 0.0};
    void add(double w, const float *s) { a += fast_splat4(w) * fast_load4(s); }
    void load(const double *p) { __builtin_memcpy(&a, p, sizeof a); }
    void store(double *p) const { __builtin_memcpy(p, &a, sizeof a); }
};
#else
template <>
struct FastAcc<4> {
    FastAcc<2> a, b;
    void add(double w, const float *s) {
        a.add(w, s);
        b.add(w, s + 2);
    }
    void load(const double *p) {
        a.load(p);
        b.load(p + 2);
    }
    void store(double *p) const {
        a.store(p);
        b.store(p + 2);
    }
};
#endif

// Wider blocks: a block of 4 and one of the rest, summed tap by tap.
template <int B>
struct FastAccPair {
    FastAcc<4> a;
    FastAcc<B - 4> b;
    void add(double w, const float *s) {
        a.add(w, s);
        b.add(w, s + 4);
    }
    void load(const double *p) {
        a.load(p);
        b.load(p + 4);
    }
    void store(double *p) const {
        a.store(p);
        b.store(p + 4);
    }
};

template <>
struct FastAcc<6> : FastAccPair<6> {};
#if defined(QUILVANE_FAST_AVX512)
// Eight channels in one 512-bit vector.
template <>
struct FastAcc<8> {
    __m512d a;  // always loaded before the first add
    void add(double w, const float *s) {
        a = _mm512_add_pd(a, _mm512_mul_pd(_mm512_set1_pd(w), _mm512_cvtps_pd(_mm256_loadu_ps(s))));
    }
    void load(const double *p) { a = _mm512_loadu_pd(p); }
    void store(double *p) const { _mm512_storeu_pd(p, a); }
};
#else
template <>
struct FastAcc<8> : FastAccPair<8> {};
#endif

// Both walks of a frame for one block of B channels, over the taps whose
// weights are given, carrying on from the sums in left and right. The left
// and the right sums advance in the same loop: two independent chains.
template <int B>
inline void fast_block(const double *wl, const float *sl, int nl, const double *wr, const float *sr, int nr,
                       int C, double *left, double *right) {
    FastAcc<B> l, r;
    l.load(left);
    r.load(right);
    const int both = fast_min(nl, nr);
    int t = 0;
    for (; t < both; ++t) {
        l.add(wl[t], sl + t * C);
        r.add(wr[t], sr - t * C);
    }
    for (int u = t; u < nl; ++u) l.add(wl[u], sl + u * C);
    for (int u = t; u < nr; ++u) r.add(wr[u], sr - u * C);
    l.store(left);
    r.store(right);
}

// Both walks of a frame for every channel: in one block for the counts that
// have one, else in blocks of 8, 4, 2 and 1 channels.
template <int N>
inline void fast_chunk(const double *wl, const float *sl, int nl, const double *wr, const float *sr, int nr,
                       int C, double *left, double *right) {
    if constexpr (N == 1 || N == 2 || N == 4 || N == 6 || N == 8) {
        fast_block<N>(wl, sl, nl, wr, sr, nr, C, left, right);
    } else {
        int c = 0;
        for (; c + 8 <= C; c += 8) fast_block<8>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
        if (c + 4 <= C) {
            fast_block<4>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
            c += 4;
        }
        if (c + 2 <= C) {
            fast_block<2>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
            c += 2;
        }
        if (c < C) fast_block<1>(wl, sl + c, nl, wr, sr + c, nr, C, left + c, right + c);
    }
}

}  // namespace

#endif
