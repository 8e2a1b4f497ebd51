// The driver loop shared by every sinc process routine: staging, the end of
// the stream, the ratio ramp, the per-frame filter values and the advance of
// the input position. The kernel (sinc_kernel.h, or a fast one through the
// record's kernel) computes each frame.
//
// N is the channel count the routine is built for, 0 for a count known only
// at run time. The routines for 1, 2, 4 and 6 channels and the general one
// are instantiations of sinc_process<N>; a fixed count only unrolls loops
// and keeps the sums in the call, so every N gives the same bits for its
// count as N = 0, except for the single-channel end-of-stream test below.
//
// sinc_process<N> is the set-up and the loop; each step of the loop is a
// function of its own below, and all of them work on the call's position
// (SincCursor), which lives in the call, apart from the record. The steps
// are always inlined: the loop keeps the position in registers only while
// no step is a call of its own (where its address would escape).
#ifndef QUILVANE_SINC_SINC_DRIVER_H
#define QUILVANE_SINC_SINC_DRIVER_H

#include <cfloat>
#include <cmath>

#include "frame/arith.h"
#include "frame/internal.h"
#include "sinc/prepare_data.h"
#include "sinc/sinc_frame.h"
#include "sinc/sinc_state.h"

// Differences of ratio up to this are no ramp at all (ratio_ramps).
inline constexpr double SINC_RAMP_THRESHOLD = 1e-10;

// x % len for len > 0, without the division where 0 <= x < 2 len, which is
// every position and count of the ring buffer in the loop below.
inline long sinc_wrap(long x, long len) {
    if (x >= 0 && x < len)
        return x;
    if (x >= len && x - len < len)
        return x - len;
    return x % len;
}

// Where a call stands: the staging area's indices (copies, reloaded after
// every staging), the fraction of an input frame past buf_pos, the whole
// frames of the last step and the output samples written.
struct SincCursor {
    int buf_pos;
    int buf_end;
    int buf_len;
    double frac_pos;
    long whole;
    long out_done;
};

// Samples staged from the position up to the end of what is staged.
inline int sinc_in_hand(const SincCursor &at) {
    return static_cast<int>(sinc_wrap(static_cast<long>(at.buf_end) - at.buf_pos + at.buf_len, at.buf_len));
}

// What depends on the ratio of the frame alone, worked out again only when
// the ratio moves; `frame` takes its stride and gain.
struct SincRatioTerms {
    double live;         // the ratio of the frame in the making
    double scaled_step;  // table entries per input frame
    double inc;          // input frames per output frame

    void set(int step, SINC_FRAME &frame) {
        scaled_step = sinc_scaled_step(live, step);
        sinc_frame_set_ratio(frame, scaled_step, step);
        inc = 1.0 / live;
    }
};

// The frames queued for the kernel. Frames are computed in batches, which
// lets a fast kernel keep several independent sums in flight: up to
// SINC_KERNEL_BATCH frames made one by one, up to SINC_RUN_BATCH of a
// constant-ratio run. The frames of a batch read the buffer as it stands,
// so a batch never spans a staging. (The frames themselves are the record's
// entries, which the call's SINC_BATCH hands the kernel.)
struct SincQueue {
    int queued;
    long queued_at;  // output sample of the first queued frame
    int ready;       // entries that hold the call's stride and gain
};

// The entries an earlier call readied (sinc_ready_entries) that hold this
// call's stride and gain: all of them while the ratio stays, else none.
[[gnu::always_inline]]
inline int sinc_entries_ready(const SINC_STATE *priv, const SINC_FRAME &frame) {
    const SINC_ENTRY &e = priv->entries[0];
    const bool same = e.fixed_step == frame.fixed_step &&
                      __builtin_memcmp(&e.out_scale, &frame.out_scale, sizeof frame.out_scale) == 0;
    return same ? priv->entries_ready : 0;
}

// Readies the entries up to `end` for a run, which writes only the
// positions: those from the first not yet ready take the call's stride and
// gain. (Queued entries were written whole.)
[[gnu::always_inline]]
inline void sinc_ready_entries(SINC_ENTRY *entries, SincQueue &batch, int end, const SINC_FRAME &frame) {
    for (int k = batch.ready > batch.queued ? batch.ready : batch.queued; k < end; ++k) {
        entries[k].out_scale = frame.out_scale;
        entries[k].fixed_step = frame.fixed_step;
    }
    batch.ready = end;
}

// Staging, when no more than a reach lies staged ahead of the position (the
// frames queued on the buffer must have been made: staging may move it).
// Normally one staging call. Only when it took input and still left no more
// than a reach ahead (the first staging of a stream at the smallest ratios,
// with several channels, has room for just a reach) is it asked again:
// otherwise the call would end with input on offer and no frame made, which
// a caller reads as the end of the stream. Returns the code of staging
// (also in last_error); on SRC_E_OK `at` has the area's indices again and
// in_hand what lies ahead of the position.
[[gnu::always_inline]]
inline int sinc_stage(SRC_STATE *state, SINC_STATE *priv, const SRC_DATA &data, int reach_len, SincCursor &at,
                      int &in_hand) {
    priv->staging.buf_pos = at.buf_pos;
    priv->call.out_done = at.out_done;
    long in_before;
    do {
        in_before = priv->call.in_done;
        const int code = prepare_data(priv->staging, priv->call, state->channels, data, reach_len);
        state->last_error = code;
        if (code != SRC_E_OK)
            return code;
        at.buf_pos = priv->staging.buf_pos;
        at.buf_end = priv->staging.buf_end;
        at.buf_len = priv->staging.buf_len;
        in_hand = sinc_in_hand(at);
    } while (in_hand <= reach_len && priv->call.in_done > in_before);
    return SRC_E_OK;
}

// End of the stream. buf_pos and buf_stop count samples while frac_pos and
// stop_margin count frames; they are added as they are. One channel stops
// strictly past the end, more channels already at it.
template <int N>
[[gnu::always_inline]]
inline bool sinc_past_end(int buf_stop, const SincCursor &at, double stop_margin) {
    if (buf_stop < 0)
        return false;
    const double pos = (static_cast<double>(at.buf_pos) + at.frac_pos) + stop_margin;
    const double stop = static_cast<double>(buf_stop);
    return N == 1 ? pos > stop : pos >= stop;
}

// Whether the frames up to the next staging may go as one constant-ratio
// run (sinc_constant_run): no ramp, the end not staged (nothing is staged
// during the run, so it stays unstaged), the area not wrapped, and
// fractions in [0, 1], which bounds the offsets.
[[gnu::always_inline]]
inline bool sinc_may_run(bool ramps, int buf_stop, const SincCursor &at, bool offsets_in_range) {
    return !ramps && buf_stop < 0 && at.buf_pos > 0 && at.buf_end <= at.buf_len && offsets_in_range &&
           at.frac_pos >= 0.0 && at.frac_pos <= 1.0;
}

// A run of frames at a constant ratio up to the next staging, with the tests
// of the loop settled in advance: a position in (0, limit) has more than a
// reach in hand (with 0 < buf_end - position < buf_len there, the wrap in
// the test leaves the difference as it is) and is its own wrap. The first
// position passed the test. The entries are readied with the call's stride
// and gain (sinc_ready_entries) for about the frames the run can make; only
// the positions are written. C is the channel count.
template <class Flush>
[[gnu::always_inline]]
inline void sinc_constant_run(int C, long out_total, int reach_len, const ConstantStep &constant,
                              double scaled_step, const SINC_FRAME &frame, SINC_ENTRY *entries, SincQueue &batch,
                              SincCursor &at, Flush &flush) {
    const int limit = at.buf_end - reach_len;
    bool staged_enough = true;
    do {
        if (batch.queued == 0)
            batch.queued_at = at.out_done;
        // About the frames the run can still make: up to the limit, and
        // within the output's room. A longer run goes in batches of about
        // equal length, so that none is left short.
        const long room = (out_total - at.out_done) / C;
        const double up_to_limit = static_cast<double>(limit - at.buf_pos) / (C * constant.inc) + 2.0;
        const long ahead = up_to_limit < static_cast<double>(room) ? static_cast<long>(up_to_limit) : room;
        const long total = batch.queued + ahead;
        const long parts = (total + SINC_RUN_BATCH - 1) / SINC_RUN_BATCH;
        const long even = (total + parts - 1) / parts;
        const bool split = parts > 1 && even > batch.queued;
        int end = split ? static_cast<int>(even) : static_cast<int>(total < SINC_RUN_BATCH ? total : SINC_RUN_BATCH);
        if (end <= batch.queued)
            end = batch.queued + 1;
        if (end > batch.ready)
            sinc_ready_entries(entries, batch, end, frame);
        int k = batch.queued;
        do {
            entries[k].buf_pos = at.buf_pos;
            entries[k].tap_offset = sinc_tap_offset_in_range(at.frac_pos, scaled_step);
            ++k;
            at.frac_pos = constant.next(at.frac_pos, at.whole);
            const long next = at.buf_pos + C * at.whole;
            if (next >= limit) {
                at.buf_pos = static_cast<int>(sinc_wrap(next, at.buf_len));
                staged_enough = false;
                break;
            }
            at.buf_pos = static_cast<int>(next);
        } while (k < end);
        at.out_done += static_cast<long>(k - batch.queued) * C;
        batch.queued = k;
        if (batch.queued == SINC_RUN_BATCH || (split && k == end))
            flush();
    } while (staged_enough && at.out_done < out_total);
}

// unit_fraction of a position past the frame, 0 <= x < 2^30 (a fraction
// plus an increment of at most 256): rounded by adding and taking away
// 2^52, which gives rint's value under the default rounding without the
// library call that rint is on some targets (32-bit Arm).
inline double sinc_position_fraction(double x) {
#if FLT_EVAL_METHOD == 0
    constexpr double kTwo52 = 4503599627370496.0;
    double f = x - ((x + kTwo52) - kTwo52);
    if (f < 0.0)
        f += 1.0;
    return f;
#else
    return unit_fraction(x);
#endif
}

// One frame on its own (a ramp, the end of the stream near, or a position a
// run may not take): its ratio where the block ramps, its frame queued, and
// the position advanced.
template <class Flush>
[[gnu::always_inline]]
inline void sinc_single_frame(int channels, bool ramps, double cur_ratio, double target, long out_total, int step,
                              const ConstantStep &constant, SincRatioTerms &ratio, SINC_FRAME &frame,
                              SINC_ENTRY *entries, SincQueue &batch, SincCursor &at, Flush &flush) {
    if (ramps) {
        ratio.live = ramp_ratio(cur_ratio, target, at.out_done, out_total);
        ratio.set(step, frame);
    }

    if (batch.queued == 0)
        batch.queued_at = at.out_done;
    entries[batch.queued++] = {frame.out_scale, at.buf_pos, sinc_tap_offset(at.frac_pos, ratio.scaled_step),
                               frame.fixed_step};
    if (batch.queued >= SINC_KERNEL_BATCH)
        flush();

    if (ramps) {
        const double position = at.frac_pos + ratio.inc;
        at.frac_pos = sinc_position_fraction(position);
        at.whole = rint_to_long(position - at.frac_pos);
    } else {
        at.frac_pos = constant.next(at.frac_pos, at.whole);
    }
    at.out_done += channels;
    at.buf_pos = static_cast<int>(sinc_wrap(at.buf_pos + channels * at.whole, at.buf_len));
}

template <int N>
int sinc_process(SRC_STATE *state, SRC_DATA *data) {
    auto *priv = static_cast<SINC_STATE *>(state->priv);
    if (priv == nullptr)
        return SRC_E_NO_PRIVATE;

    const int channels = state->channels;
    const int C = N > 0 ? N : channels;  // known at compile time where it can be
    priv->call.out_done = 0;
    priv->call.in_total = frames_that_fit(data->in_frames, channels) * channels;
    priv->call.in_done = 0;
    priv->call.out_total = frames_that_fit(data->out_frames, channels) * channels;

    const double cur_ratio = state->cur_ratio;
    SincRatioTerms ratio{cur_ratio, 0.0, 0.0};
    if (!is_valid_ratio(ratio.live))
        return SRC_E_STATE_CORRUPT;
    const double target = data->ratio;

    // The reach is that of the smaller of the two ratios the block ramps
    // between, where the filter is widest.
    const double low_ratio = cur_ratio < target ? cur_ratio : target;
    const double divisor = low_ratio < 1.0 ? low_ratio : 1.0;
    const int reach_frames =
        static_cast<int>(std::lrint(((priv->half_len + 2.0) / priv->step) / divisor));

    // The whole frames of the carried position go into buf_pos at once.
    SincCursor at{};
    at.frac_pos = unit_fraction(state->carry_pos);
    at.whole = std::lrint(state->carry_pos - at.frac_pos);
    priv->staging.buf_pos =
        static_cast<int>((priv->staging.buf_pos + channels * at.whole) % priv->staging.buf_len);

    if (priv->call.out_total >= 1) {
        // From the ratio at the start of the block; it does not follow the ramp.
        const double stop_margin = 1.0 / cur_ratio + 1e-20;
        const int reach_len = channels * (reach_frames + 1);
        const bool ramps = ratio_ramps(cur_ratio, target, SINC_RAMP_THRESHOLD);
        const int step = priv->step;

        SINC_FRAME frame = sinc_frame_for(priv->staging.buffer, priv->coeffs, priv->half_len);

        // The fixed-count routines sum in the call; the general one in the record.
        double left_local[N > 0 ? N : 1];
        double right_local[N > 0 ? N : 1];
        double *const left_acc = N > 0 ? left_local : priv->left_acc;
        double *const right_acc = N > 0 ? right_local : priv->right_acc;

        float *const out = data->data_out;
        SincQueue batch{0, 0, 0};
        // A fast kernel's cache has its rows from the first call on; a call
        // whose rows cannot be had goes without the cache (its kernel then
        // computes every weight, to the same bits). The plain kernel reads
        // no cache.
        SINC_WEIGHTS *const cache =
            priv->kernel_path != SINC_KERNEL_PLAIN && sinc_weights_rows_ready(priv->weights) ? priv->weights
                                                                                                : nullptr;
        ratio.set(step, frame);
        const SINC_BATCH frames{frame.buffer, frame.coeffs, frame.tap_limit, priv->entries};
        auto flush = [&] {
            if (batch.queued > 0)
                priv->kernel(&frames, batch.queued, channels, left_acc, right_acc, out + batch.queued_at, cache);
            batch.queued = 0;
        };
        const long out_total = priv->call.out_total;

        const ConstantStep constant(ratio.inc);
        const bool offsets_in_range = sinc_tap_offsets_in_range(ratio.scaled_step);
        // What an earlier call readied stays, unless the block ramps (its
        // entries are written whole, each with its own ratio).
        batch.ready = ramps ? 0 : sinc_entries_ready(priv, frame);
        priv->entries_ready = 0;

        at.buf_pos = priv->staging.buf_pos;
        at.buf_end = priv->staging.buf_end;
        at.buf_len = priv->staging.buf_len;

        do {
            int in_hand = sinc_in_hand(at);
            if (in_hand <= reach_len) {
                flush();
                const int code = sinc_stage(state, priv, *data, reach_len, at, in_hand);
                if (code != SRC_E_OK)
                    return code;
                if (in_hand <= reach_len)
                    break;
            }
            if (sinc_past_end<N>(priv->staging.buf_stop, at, stop_margin))
                break;
            if (sinc_may_run(ramps, priv->staging.buf_stop, at, offsets_in_range)) {
                sinc_constant_run(C, out_total, reach_len, constant, ratio.scaled_step, frame, priv->entries, batch,
                                  at, flush);
                continue;
            }
            sinc_single_frame(channels, ramps, cur_ratio, target, out_total, step, constant, ratio, frame,
                              priv->entries, batch, at, flush);
        } while (at.out_done < out_total);
        flush();
        priv->entries_ready = ramps ? 0 : batch.ready;

        priv->staging.buf_pos = at.buf_pos;
        priv->call.out_done = at.out_done;
    }

    state->cur_ratio = ratio.live;
    state->carry_pos = at.frac_pos;
    data->out_frames_made = priv->call.out_done / channels;
    data->in_frames_used = priv->call.in_done / channels;
    return SRC_E_OK;
}

#endif
