// The one rule by which a converter picks the code for its channel count: a
// count that has code of its own (a loop the compiler unrolls for it) gets
// that code, every other count the code for a count known only at run time,
// instantiated as 0. Each family names the counts it builds code for.
#ifndef QUILVANE_FRAME_CHANNEL_COUNTS_H
#define QUILVANE_FRAME_CHANNEL_COUNTS_H

// A list of the channel counts that have code of their own.
template <int... Counts>
struct ChannelCounts {};

// The counts that the hold and linear loops and the fast sinc kernels unroll
// for. (The sinc process routines have their own list, fixed by their
// operations tables: sinc/sinc_process.h.)
using UnrolledChannelCounts = ChannelCounts<1, 2, 4, 6, 8>;

// f.template operator()<N>() for the first N of the list equal to channels,
// else f.template operator()<0>(). Each call is a direct one, which the
// compiler can inline as it would the arms of a switch.
template <int First, int... Rest, class F>
inline decltype(auto) with_channel_count(ChannelCounts<First, Rest...>, int channels, F &&f) {
    if (channels == First)
        return f.template operator()<First>();
    if constexpr (sizeof...(Rest) > 0)
        return with_channel_count(ChannelCounts<Rest...>{}, channels, f);
    else
        return f.template operator()<0>();
}

#endif
