// Creation, life and queries of converter objects. The frame reaches a
// converter only through the operations table that its constructor installed.
#include "frame/arith.h"
#include "frame/internal.h"

// The two refusals set code themselves and leave state null. Otherwise the family's constructor
// must write code on success as well as on failure, since it has no initial value here.
extern "C" SRC_STATE *src_new(int converter_type, int channels, int *error) {
    SRC_STATE *state = nullptr;
    int code;
    // Unsigned, so that every negative id is refused too; the id is tested
    // before the channel count.
    if (static_cast<unsigned>(converter_type) > static_cast<unsigned>(SRC_CONV_LINEAR))
        code = SRC_E_BAD_CONVERTER;
    else if (channels < 1)
        code = SRC_E_CHANNELS;
    else if (converter_type == SRC_CONV_ZOH)
        state = hold_new(channels, &code);
    else if (converter_type == SRC_CONV_LINEAR)
        state = linear_new(channels, &code);
    else
        state = sinc_new(converter_type, channels, &code);
    if (error != nullptr)
        *error = code;
    return state;
}

// Accepts null, and returns null so that a caller can clear its pointer in the same statement.
extern "C" SRC_STATE *src_delete(SRC_STATE *state) {
    if (state != nullptr)
        state->ops->release(state);
    return nullptr;
}

// Leaves mode, feed and feed_data alone, so a pull converter stays one after a reset. Pending
// input is dropped unread.
extern "C" int src_reset(SRC_STATE *state) {
    if (state == nullptr)
        return SRC_E_NULL_STATE;
    state->ops->reset(state);
    state->pending_frames = 0;
    state->pending_in = nullptr;
    // Zero lies below SRC_RATIO_MIN and so marks the ratio as unset.
    state->cur_ratio = 0.0;
    state->carry_pos = 0.0;
    state->last_error = SRC_E_OK;
    return SRC_E_OK;
}

extern "C" SRC_STATE *src_clone(SRC_STATE *state, int *error) {
    if (state == nullptr) {
        if (error != nullptr)
            *error = SRC_E_NULL_STATE;
        return nullptr;
    }
    if (error != nullptr)
        *error = SRC_E_OK;
    // The family's clone gives no code of its own, so any null from it is reported as out of
    // memory.
    SRC_STATE *copy = state->ops->clone(state);
    if (copy == nullptr && error != nullptr)
        *error = SRC_E_NOMEM;
    return copy;
}

// Replaces the ratio in force at once, so ratio_ramps sees no change for a next block at the same
// ratio: after 1.0, setting 2.0 avoids a ramp from 1.0 to 2.0. A refused ratio changes nothing and
// is not kept for src_error.
extern "C" int src_set_ratio(SRC_STATE *state, double new_ratio) {
    if (state == nullptr)
        return SRC_E_NULL_STATE;
    if (!is_valid_ratio(new_ratio))
        return SRC_E_RATIO_RANGE;
    state->cur_ratio = new_ratio;
    return SRC_E_OK;
}

extern "C" int src_get_channels(SRC_STATE *state) {
    return state == nullptr ? -2 : state->channels;
}

// A null state reads as SRC_E_OK, so that result does not prove that an object exists.
extern "C" int src_error(SRC_STATE *state) {
    return state == nullptr ? SRC_E_OK : state->last_error;
}

// The families answer in a fixed order; the first non-null answer wins.
extern "C" const char *src_get_name(int converter_type) {
    const char *text = sinc_name(converter_type);
    if (text == nullptr)
        text = hold_name(converter_type);
    if (text == nullptr)
        text = linear_name(converter_type);
    return text;
}

extern "C" const char *src_get_description(int converter_type) {
    const char *text = sinc_description(converter_type);
    if (text == nullptr)
        text = hold_description(converter_type);
    if (text == nullptr)
        text = linear_description(converter_type);
    return text;
}
