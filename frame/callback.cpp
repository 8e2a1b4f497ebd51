// Pull mode: the caller asks for output frames and the library fetches input
// through the caller's supply function as it needs it, running src_process on
// a block of its own. Input that a call did not consume stays pending in the
// object for the next call.
#include "frame/arith.h"
#include "frame/internal.h"

extern "C" SRC_STATE *src_callback_new(src_feed_fn func, int converter_type, int channels, int *error,
                                       void *cb_data) {
    if (func == nullptr) {
        if (error != nullptr)
            *error = SRC_E_CALLBACK_ARG;
        return nullptr;
    }
    if (error != nullptr)
        *error = SRC_E_OK;
    SRC_STATE *state = src_new(converter_type, channels, error);
    if (state == nullptr)
        return nullptr;
    // The same fields that src_reset clears, the converter's own first.
    state->ops->reset(state);
    state->pending_frames = 0;
    state->pending_in = nullptr;
    state->mode = CALLBACK_MODE;
    state->feed = func;
    state->feed_data = cb_data;
    state->cur_ratio = 0.0;
    state->carry_pos = 0.0;
    state->last_error = SRC_E_OK;
    return state;
}

extern "C" long src_callback_read(SRC_STATE *state, double src_ratio, long frames, float *data) {
    if (state == nullptr || frames < 1)
        return 0;
    if (state->mode != CALLBACK_MODE) {
        state->last_error = SRC_E_MODE;
        return 0;
    }
    if (state->feed == nullptr) {
        state->last_error = SRC_E_CALLBACK_MISSING;
        return 0;
    }
    if (!is_valid_ratio(src_ratio)) {
        state->last_error = SRC_E_RATIO_RANGE;
        return 0;
    }

    SRC_DATA block{};
    block.data_in = state->pending_in;
    block.data_out = data;
    block.in_frames = state->pending_frames;
    block.out_frames = frames;
    block.end_of_input = 0;
    block.ratio = src_ratio;

    // Preset into the supply variable before every call, so that a supply
    // function that returns 0 without setting it still leaves a valid address.
    float scratch = 0.0f;
    const long channels = state->channels;
    long total = 0;

    for (;;) {
        if (block.in_frames == 0) {
            float *supplied = &scratch;
            long count = state->feed(state->feed_data, &supplied);
            // A negative count supplies nothing, and looping on it could
            // never end: it ends the input like 0.
            if (count < 0)
                count = 0;
            block.in_frames = count;
            // Frames "supplied" at the scratch location are a broken supply:
            // it holds one float, not count frames. Treated as no pointer at
            // all, they fail the pass like a null one, and nothing pending
            // points at this call's stack.
            block.data_in = count > 0 && supplied == &scratch ? nullptr : supplied;
            if (count == 0)
                block.end_of_input = 1;  // stays set for the rest of this call
        }

        state->mode = PROCESS_MODE;
        const int code = src_process(state, &block);
        state->mode = CALLBACK_MODE;

        if (code != SRC_E_OK) {
            // The input of the failed pass stays pending: nothing is lost.
            state->pending_frames = block.in_frames;
            state->pending_in = block.data_in;
            // Frames that earlier passes wrote are the caller's: report them,
            // or they would be lost with the input they came from. The next
            // call starts with the failed pass and reports its code then.
            if (total > 0)
                return total;
            state->last_error = code;
            return 0;
        }

        const long used = block.in_frames_used;
        const long made = block.out_frames_made;
        block.in_frames -= used;
        block.out_frames -= made;
        block.data_in += used * channels;
        block.data_out += made * channels;
        total += made;

        if ((block.end_of_input && made == 0) || total >= frames)
            break;
        // A pass that neither consumes nor produces would repeat itself on
        // the same input for ever: end the call with what it has.
        if (used == 0 && made == 0)
            break;
    }

    state->pending_frames = block.in_frames;
    state->pending_in = block.data_in;
    // A read that ends without failure leaves no code behind, whichever
    // converter ran: "0 frames, src_error 0" is then the end of the stream,
    // not an earlier refused read.
    state->last_error = SRC_E_OK;
    return total;
}
