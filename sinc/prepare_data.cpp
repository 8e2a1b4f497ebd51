// Input staging: the caller's blocks are copied into one linear area with a
// sliding window, so that the kernel reads every sample it needs side by side.
#include "sinc/prepare_data.h"

#include <cstring>

namespace {

// Moves the live part of the area (the left reach and everything ahead of
// buf_pos) to the start. When buf_pos is still within the reach, which
// happens after the ratio has dropped, there is nothing before it to drop.
void compact(SINC_STATE *priv, int reach_len) {
    int start = priv->buf_pos - reach_len;
    if (start < 0)
        start = 0;
    if (start == 0)
        return;
    std::memmove(priv->buffer, priv->buffer + start,
                 static_cast<std::size_t>(priv->buf_end - start) * sizeof(float));
    priv->buf_pos -= start;
    priv->buf_end -= start;
}

int room_after(const SINC_STATE *priv, int reach_len) {
    const int room = priv->buf_len - priv->buf_pos - reach_len;
    return room < 0 ? 0 : room;
}

}  // namespace

int prepare_data(SINC_STATE *priv, int channels, const SRC_DATA *data, int reach_len) {
    // Once the end is staged, nothing more enters until a reset.
    if (priv->buf_stop >= 0 || data->data_in == nullptr)
        return SRC_E_OK;

    int write_pos;
    int room;
    if (priv->buf_pos == 0) {
        // First staging: the reach before the first sample is the silence
        // the reset left in the area.
        priv->buf_pos = reach_len;
        priv->buf_end = reach_len;
        write_pos = reach_len;
        room = priv->buf_len - 2 * reach_len;
    } else if (priv->buf_end + reach_len + channels < priv->buf_len) {
        write_pos = priv->buf_end;
        room = room_after(priv, reach_len);
    } else {
        compact(priv, reach_len);
        write_pos = priv->buf_end;
        room = room_after(priv, reach_len);
    }

    const long left = priv->in_total - priv->in_done;
    long count = room < left ? room : left;
    count -= count % channels;   // whole frames only
    if (count < 0 || write_pos + count > priv->buf_len)
        return SRC_E_STAGING_LEN;

    std::memcpy(priv->buffer + write_pos, data->data_in + priv->in_done,
                static_cast<std::size_t>(count) * sizeof(float));
    priv->buf_end = write_pos + static_cast<int>(count);
    priv->in_done += count;

    // The zero tail waits until the block is used up and the position has
    // come close to the last staged sample.
    if (priv->in_done != priv->in_total)
        return SRC_E_OK;
    if (priv->buf_end - priv->buf_pos >= 2 * reach_len)
        return SRC_E_OK;
    if (data->end_of_input == 0)
        return SRC_E_OK;

    // The tail must not be cut short while more than a reach lies ahead: the
    // routine would run out of samples ahead a whole block before the real
    // end and drop the last frames of the stream (at the smallest ratios up
    // to half of a large final block). So when even a move leaves too little
    // room, the tail waits: the routine consumes what lies ahead and asks
    // again within a reach of the end, when a move frees at least R + 1
    // samples, which is all the kernel and the end-of-stream test need.
    if (priv->buf_len - priv->buf_end < reach_len + 5) {
        compact(priv, reach_len);
        if (priv->buf_len - priv->buf_end < reach_len + 5 && priv->buf_end - priv->buf_pos > reach_len)
            return SRC_E_OK;
    }
    priv->buf_stop = priv->buf_end;
    int tail = reach_len + 5;
    if (priv->buf_len - priv->buf_end < tail)
        tail = priv->buf_len - priv->buf_end;
    std::memset(priv->buffer + priv->buf_end, 0, static_cast<std::size_t>(tail) * sizeof(float));
    priv->buf_end += tail;
    return SRC_E_OK;
}
