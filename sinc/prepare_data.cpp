// Input staging: the caller's blocks are copied into one linear area with a
// sliding window, so that the kernel reads every sample it needs side by side.
#include "sinc/prepare_data.h"

#include <cstring>

namespace {

// Moves the live part of the area (the left reach and everything ahead of
// buf_pos) to the start. When buf_pos is still within the reach, which
// happens after the ratio has dropped, there is nothing before it to drop.
void compact(SINC_STAGING &area, int reach_len) {
    int start = area.buf_pos - reach_len;
    if (start < 0)
        start = 0;
    if (start == 0)
        return;
    std::memmove(area.buffer, area.buffer + start, static_cast<std::size_t>(area.buf_end - start) * sizeof(float));
    area.buf_pos -= start;
    area.buf_end -= start;
}

int room_after(const SINC_STAGING &area, int reach_len) {
    const int room = area.buf_len - area.buf_pos - reach_len;
    return room < 0 ? 0 : room;
}

}  // namespace

int prepare_data(SINC_STAGING &area, SINC_CALL &call, int channels, const SRC_DATA &block, int reach_len) {
    // Once the end is staged, nothing more enters until a reset.
    if (area.buf_stop >= 0)
        return SRC_E_OK;
    // Nothing is read through a null pointer. A block without input may
    // still carry one, and with end_of_input it ends the stream all the
    // same: many hosts signal the end that way, and staging no tail would
    // lose the frames the filter holds back while reporting success.
    // (src_process refuses a null pointer with frames, so none is left here.)
    if (block.data_in == nullptr && call.in_done != call.in_total)
        return SRC_E_OK;

    int write_pos;
    int room;
    if (area.buf_pos == 0) {
        // First staging: the reach before the first sample is the silence
        // the reset left in the area.
        area.buf_pos = reach_len;
        area.buf_end = reach_len;
        write_pos = reach_len;
        room = area.buf_len - 2 * reach_len;
    } else if (area.buf_end + reach_len + channels < area.buf_len) {
        write_pos = area.buf_end;
        room = room_after(area, reach_len);
    } else {
        compact(area, reach_len);
        write_pos = area.buf_end;
        room = room_after(area, reach_len);
    }

    const long left = call.in_total - call.in_done;
    long count = room < left ? room : left;
    count -= count % channels;   // whole frames only
    if (count < 0 || write_pos + count > area.buf_len)
        return SRC_E_STAGING_LEN;

    if (count > 0)
        std::memcpy(area.buffer + write_pos, block.data_in + call.in_done,
                    static_cast<std::size_t>(count) * sizeof(float));
    area.buf_end = write_pos + static_cast<int>(count);
    call.in_done += count;

    // The zero tail waits until the block is used up and the position has
    // come close to the last staged sample.
    if (call.in_done != call.in_total)
        return SRC_E_OK;
    if (area.buf_end - area.buf_pos >= 2 * reach_len)
        return SRC_E_OK;
    if (block.end_of_input == 0)
        return SRC_E_OK;

    // The tail must not be cut short while more than a reach lies ahead: the
    // routine would run out of samples ahead a whole block before the real
    // end and drop the last frames of the stream (at the smallest ratios up
    // to half of a large final block). So when even a move leaves too little
    // room, the tail waits: the routine consumes what lies ahead and asks
    // again within a reach of the end, when a move frees at least R + 1
    // samples, which is all the kernel and the end-of-stream test need.
    if (area.buf_len - area.buf_end < reach_len + 5) {
        compact(area, reach_len);
        if (area.buf_len - area.buf_end < reach_len + 5 && area.buf_end - area.buf_pos > reach_len)
            return SRC_E_OK;
    }
    area.buf_stop = area.buf_end;
    int tail = reach_len + 5;
    if (area.buf_len - area.buf_end < tail)
        tail = area.buf_len - area.buf_end;
    std::memset(area.buffer + area.buf_end, 0, static_cast<std::size_t>(tail) * sizeof(float));
    area.buf_end += tail;
    return SRC_E_OK;
}
