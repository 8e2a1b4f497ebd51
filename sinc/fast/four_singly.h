// A demonstration route: four frames that the four-frame entries declined,
// one by one through fast_kernel (what the batch does after them anyway),
// counted as a route of their own. Same bits, by construction.
#ifndef QUILVANE_SINC_FAST_FOUR_SINGLY_H
#define QUILVANE_SINC_FAST_FOUR_SINGLY_H

#if !defined(QUILVANE_SINC_FAST_ONE_FRAME_H) || !defined(QUILVANE_SINC_FAST_ROUTE_STEPS_H)
#error "include sinc/fast/one_frame.h and the unit's routes header first"
#endif

namespace {

template <>
struct FastEntry<FAST_ENTRY_four_singly> {
    static constexpr bool present = true;
    template <int N>
    static bool take(const SINC_FRAME *f, SINC_WEIGHTS *cache, float *out, double *left_acc, double *right_acc,
                     FastStride &st, FastBatchScratch<N> &) {
        for (int j = 0; j < 4; ++j)
            fast_kernel<N>(f[j], N, left_acc, right_acc, out + j * N, cache, st);
        SINC_COUNT_ROUTE(SINC_ROUTE_FOUR_SINGLY, 4);
        return true;
    }
};

}  // namespace

#endif
