// The steps of a batch and the entries each one tries, in the order of the
// route table (sinc/kernel_route_table.h). An entry is a FastEntry
// specialisation, written by the routes header of the instruction set that
// has it; a unit without it keeps the primary template, which declines, so
// the step compiles to the calls of the unit's own entries alone.
#ifndef QUILVANE_SINC_FAST_ROUTE_STEPS_H
#define QUILVANE_SINC_FAST_ROUTE_STEPS_H

#if !defined(QUILVANE_SINC_FAST_ISA_H)
#error "include sinc/fast/isa.h first"
#endif

#include "sinc/kernel_route_table.h"

namespace {

enum class FastStep { PLAIN, RUN, EIGHT, FOUR, FOUR_QUAD_ROW, FOUR_ROWS, TWO, ONE };

// The entries: FAST_ENTRY_ and the entry's name, in the table's order.
#define QUILVANE_ENTRY_ID(entry, ...) FAST_ENTRY_##entry,
enum FastEntryId {
    QUILVANE_SINC_ROUTE_TABLE(QUILVANE_ENTRY_ID, QUILVANE_ROUTE_SKIP, QUILVANE_ROUTE_SKIP) FAST_ENTRIES
};
#undef QUILVANE_ENTRY_ID

#define QUILVANE_ENTRY_STEP(entry, step, ...) FastStep::step,
constexpr FastStep kFastEntryStep[FAST_ENTRIES] = {
    QUILVANE_SINC_ROUTE_TABLE(QUILVANE_ENTRY_STEP, QUILVANE_ROUTE_SKIP, QUILVANE_ROUTE_SKIP)};
#undef QUILVANE_ENTRY_STEP

// An entry this unit does not have. One it has defines
//   static constexpr bool present = true;
//   template <int N> static R take(the step's arguments);
// returning what the step returns (frames made, or whether it made them),
// 0 or false where it declines, having written nothing.
template <FastEntryId E>
struct FastEntry {
    static constexpr bool present = false;
};

// The step S for N channels: its entries in the table's order, until one
// takes the frames; R{} (0, false) when none does.
template <FastStep S, int N, class R, int E = 0, class... A>
inline R fast_step(A &&...a) {
    if constexpr (E == FAST_ENTRIES) {
        return R{};
    } else {
        if constexpr (kFastEntryStep[E] == S && FastEntry<static_cast<FastEntryId>(E)>::present) {
            if (const R r = FastEntry<static_cast<FastEntryId>(E)>::template take<N>(a...))
                return r;
        }
        return fast_step<S, N, R, E + 1>(a...);
    }
}

}  // namespace

#endif
