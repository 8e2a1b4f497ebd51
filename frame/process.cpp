// Block conversion: every block reaches a converter through src_process,
// which validates and normalises it and picks a process slot.
#include <cmath>
#include <cstdint>

#include "frame/arith.h"
#include "frame/internal.h"

namespace {

// Byte extent of frames x channels floats, in the width of an address. A
// product that does not fit saturates: such an area cannot exist, and a
// wrapped extent could hide an overlap.
std::uintptr_t area_extent(long frames, int channels) {
    const auto f = static_cast<std::uintptr_t>(frames);
    const auto per_frame = static_cast<std::uintptr_t>(channels) * sizeof(float);
    if (f != 0 && per_frame > UINTPTR_MAX / f)
        return UINTPTR_MAX;
    return f * per_frame;
}

std::uintptr_t area_end(std::uintptr_t start, std::uintptr_t extent) {
    return extent > UINTPTR_MAX - start ? UINTPTR_MAX : start + extent;
}

// Only the lower area's extent matters: an area of zero extent is the point
// at which it starts, so equal starts overlap unless the output is empty.
bool areas_overlap(const SRC_DATA &data, int channels) {
    const auto in = reinterpret_cast<std::uintptr_t>(data.data_in);
    const auto out = reinterpret_cast<std::uintptr_t>(data.data_out);
    if (in < out)
        return area_end(in, area_extent(data.in_frames, channels)) > out;
    return area_end(out, area_extent(data.out_frames, channels)) > in;
}

}  // namespace

extern "C" int src_process(SRC_STATE *state, SRC_DATA *data) {
    if (state == nullptr)
        return SRC_E_NULL_STATE;
    if (state->mode != PROCESS_MODE)
        return SRC_E_MODE;
    if (data == nullptr)
        return SRC_E_NULL_DATA;
    if (data->data_in == nullptr && data->in_frames > 0)
        return SRC_E_NULL_DATA_PTR;
    if (data->data_out == nullptr && data->out_frames > 0)
        return SRC_E_NULL_DATA_PTR;
    if (!is_valid_ratio(data->ratio))
        return SRC_E_RATIO_RANGE;

    if (data->in_frames < 0)
        data->in_frames = 0;
    if (data->out_frames < 0)
        data->out_frames = 0;

    if (areas_overlap(*data, state->channels))
        return SRC_E_OVERLAP;

    data->in_frames_used = 0;
    data->out_frames_made = 0;

    // A new or reset object has no ratio in force: it starts at the block's.
    if (state->cur_ratio < SRC_RATIO_MIN)
        state->cur_ratio = data->ratio;

    // A ratio within 1e-15 of the one in force runs constant. The bound is
    // meant strictly, and within it is the same thing: two ratios of 1/256
    // or more differ by a multiple of 2^-60, and 1e-15 is none.
    if (!ratio_ramps(state->cur_ratio, data->ratio, 1e-15))
        return state->ops->process_constant(state, data);
    return state->ops->process_varying(state, data);
}

extern "C" int src_simple(SRC_DATA *data, int converter_type, int channels) {
    int error = SRC_E_OK;
    SRC_STATE *state = src_new(converter_type, channels, &error);
    if (state == nullptr)
        return error;
    if (data == nullptr) {
        state->ops->release(state);
        return SRC_E_NULL_DATA;
    }
    data->end_of_input = 1;
    error = src_process(state, data);
    state->ops->release(state);
    return error;
}
