// The driver loop shared by every sinc process routine: staging, the end of
// the stream, the ratio ramp, the per-frame filter values and the advance of
// the input position. The kernel (sinc_kernel.h) computes each frame.
//
// N is the channel count the routine is built for, 0 for a count known only
// at run time. The routines for 1, 2, 4 and 6 channels and the general one
// are instantiations of sinc_process<N>; a fixed count only unrolls loops
// and keeps the sums in the call, so every N gives the same bits for its
// count as N = 0, except for the single-channel end-of-stream test below.
#ifndef QUILVANE_SINC_SINC_DRIVER_H
#define QUILVANE_SINC_SINC_DRIVER_H

#include <cmath>

#include "frame/arith.h"
#include "frame/internal.h"
#include "sinc/prepare_data.h"
#include "sinc/sinc_kernel.h"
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

template <int N>
int sinc_process(SRC_STATE *state, SRC_DATA *data) {
    auto *priv = static_cast<SINC_STATE *>(state->priv);
    if (priv == nullptr)
        return SRC_E_NO_PRIVATE;

    const int channels = state->channels;
    const int C = N > 0 ? N : channels;  // known at compile time where it can be
    priv->out_done = 0;
    priv->in_total = frames_that_fit(data->in_frames, channels) * channels;
    priv->in_done = 0;
    priv->out_total = frames_that_fit(data->out_frames, channels) * channels;

    const double cur_ratio = state->cur_ratio;
    double live_ratio = cur_ratio;
    if (!is_valid_ratio(live_ratio))
        return SRC_E_STATE_CORRUPT;
    const double target = data->ratio;

    // The reach is that of the smaller of the two ratios the block ramps
    // between, where the filter is widest.
    const double low_ratio = cur_ratio < target ? cur_ratio : target;
    const double divisor = low_ratio < 1.0 ? low_ratio : 1.0;
    const int reach_frames =
        static_cast<int>(std::lrint(((priv->half_len + 2.0) / priv->step) / divisor));

    // The whole frames of the carried position go into buf_pos at once.
    double frac_pos = unit_fraction(state->carry_pos);
    long whole = std::lrint(state->carry_pos - frac_pos);
    priv->buf_pos = static_cast<int>((priv->buf_pos + channels * whole) % priv->buf_len);

    if (priv->out_total >= 1) {
        // From the ratio at the start of the block; it does not follow the ramp.
        const double stop_margin = 1.0 / cur_ratio + 1e-20;
        const int reach_len = channels * (reach_frames + 1);
        const bool ramps = ratio_ramps(cur_ratio, target, SINC_RAMP_THRESHOLD);
        const int step = priv->step;

        SINC_FRAME frame = sinc_frame_for(priv->buffer, priv->coeffs, priv->half_len);

        // The fixed-count routines sum in the call; the general one in the record.
        double left_local[N > 0 ? N : 1];
        double right_local[N > 0 ? N : 1];
        double *const left_acc = N > 0 ? left_local : priv->left_acc;
        double *const right_acc = N > 0 ? right_local : priv->right_acc;

        float *const out = data->data_out;

        // Frames are computed in small batches, which lets a fast kernel
        // keep several independent sums in flight; the frames of a batch
        // read the buffer as it stands, so a batch never spans a staging.
        SINC_FRAME queue[SINC_KERNEL_BATCH];
        int queued = 0;
        long queued_at = 0;
        auto flush = [&] {
            if (queued > 0)
                priv->kernel(queue, queued, channels, left_acc, right_acc, out + queued_at, priv->weights);
            queued = 0;
        };
        const long out_total = priv->out_total;
        long out_done = 0;

        // What depends on the ratio alone is worked out again only when the
        // ratio moves.
        double scaled_step = 0.0;
        double inc = 0.0;
        auto set_ratio = [&] {
            scaled_step = sinc_scaled_step(live_ratio, step);
            sinc_frame_set_ratio(frame, scaled_step, step);
            inc = 1.0 / live_ratio;
        };
        set_ratio();
        const ConstantStep constant(inc);
        const bool offsets_in_range = sinc_tap_offsets_in_range(scaled_step);
        // At a constant ratio the frames differ only in position: the queue
        // holds the rest from here on, and the runs below write just that.
        for (SINC_FRAME &q : queue)
            q = frame;

        int buf_pos = priv->buf_pos;
        int buf_end = priv->buf_end;
        int buf_len = priv->buf_len;

        do {
            int in_hand = static_cast<int>(sinc_wrap(static_cast<long>(buf_end) - buf_pos + buf_len, buf_len));
            if (in_hand <= reach_len) {
                // Staging may move the buffer: finish the frames queued on it.
                flush();
                priv->buf_pos = buf_pos;
                priv->out_done = out_done;
                // Normally one staging call. Only when it took input and
                // still left no more than a reach ahead (the first staging
                // of a stream at the smallest ratios, with several channels,
                // has room for just a reach) is it asked again: otherwise
                // the call would end with input on offer and no frame made,
                // which a caller reads as the end of the stream.
                long in_before;
                do {
                    in_before = priv->in_done;
                    const int code = prepare_data(priv, channels, data, reach_len);
                    state->last_error = code;
                    if (code != SRC_E_OK)
                        return code;
                    buf_pos = priv->buf_pos;
                    buf_end = priv->buf_end;
                    buf_len = priv->buf_len;
                    in_hand = static_cast<int>(
                        sinc_wrap(static_cast<long>(buf_end) - buf_pos + buf_len, buf_len));
                } while (in_hand <= reach_len && priv->in_done > in_before);
                if (in_hand <= reach_len)
                    break;
            }

            // End of the stream. buf_pos and buf_stop count samples while
            // frac_pos and stop_margin count frames; they are added as they
            // are. One channel stops strictly past the end, more channels
            // already at it.
            if (priv->buf_stop >= 0) {
                const double at = (static_cast<double>(buf_pos) + frac_pos) + stop_margin;
                const double stop = static_cast<double>(priv->buf_stop);
                if (N == 1 ? at > stop : at >= stop)
                    break;
            }

            if (!ramps && priv->buf_stop < 0 && buf_pos > 0 && buf_end <= buf_len && offsets_in_range &&
                frac_pos >= 0.0 && frac_pos <= 1.0) {
                // A run of frames up to the next staging, with the tests above
                // settled in advance: nothing is staged during the run, so the
                // end stays unstaged; and a position in (0, limit) has more
                // than a reach in hand (with 0 < buf_end - position < buf_len
                // there, the wrap in the test leaves the difference as it is)
                // and is its own wrap. The first position passed the test.
                // The fractions stay in [0, 1], which bounds the offsets.
                const int limit = buf_end - reach_len;
                bool staged_enough = true;
                do {
                    // Up to the end of the batch or of the output.
                    if (queued == 0)
                        queued_at = out_done;
                    const long room = (out_total - out_done) / C;
                    const int end =
                        room < SINC_KERNEL_BATCH - queued ? queued + static_cast<int>(room) : SINC_KERNEL_BATCH;
                    int k = queued;
                    do {
                        queue[k].buf_pos = buf_pos;
                        queue[k].tap_offset = sinc_tap_offset_in_range(frac_pos, scaled_step);
                        ++k;
                        frac_pos = constant.next(frac_pos, whole);
                        const long next = buf_pos + C * whole;
                        if (next >= limit) {
                            buf_pos = static_cast<int>(sinc_wrap(next, buf_len));
                            staged_enough = false;
                            break;
                        }
                        buf_pos = static_cast<int>(next);
                    } while (k < end);
                    out_done += static_cast<long>(k - queued) * C;
                    queued = k;
                    if (queued == SINC_KERNEL_BATCH)
                        flush();
                } while (staged_enough && out_done < out_total);
                continue;
            }

            if (ramps) {
                live_ratio = ramp_ratio(cur_ratio, target, out_done, out_total);
                set_ratio();
            }

            frame.buf_pos = buf_pos;
            frame.tap_offset = sinc_tap_offset(frac_pos, scaled_step);
            if (queued == 0)
                queued_at = out_done;
            queue[queued++] = frame;
            if (queued == SINC_KERNEL_BATCH)
                flush();

            if (ramps) {
                const double position = frac_pos + inc;
                frac_pos = unit_fraction(position);
                whole = rint_to_long(position - frac_pos);
            } else {
                frac_pos = constant.next(frac_pos, whole);
            }
            out_done += channels;
            buf_pos = static_cast<int>(sinc_wrap(buf_pos + channels * whole, buf_len));
        } while (out_done < out_total);
        flush();

        priv->buf_pos = buf_pos;
        priv->out_done = out_done;
    }

    state->cur_ratio = live_ratio;
    state->carry_pos = frac_pos;
    data->out_frames_made = priv->out_done / channels;
    data->in_frames_used = priv->in_done / channels;
    return SRC_E_OK;
}

#endif
