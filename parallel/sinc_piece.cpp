#include "parallel/sinc_piece.h"

#include <cmath>
#include <cstring>

#include "sinc/sinc_state.h"

namespace {

void no_frames(const SINC_BATCH *, int, int, double *, double *, float *, SINC_WEIGHTS *) {}

SINC_STATE *record_of(const SRC_STATE *state) { return static_cast<SINC_STATE *>(state->priv); }

}  // namespace

bool sinc_piece_is_sinc(const SRC_STATE *state) {
    // Only sinc converters have a kernel path.
    return sinc_kernel_path_of(state) >= 0;
}

void sinc_piece_make_dry(SRC_STATE *state) { record_of(state)->kernel = no_frames; }

long long sinc_piece_position(const SRC_STATE *state, long long frames_taken) {
    const SINC_STAGING &area = record_of(state)->staging;
    if (area.buf_pos == 0)
        return -1;
    // The last real sample staged is the stream's last taken one.
    const int real_end = area.buf_stop >= 0 ? area.buf_stop : area.buf_end;
    return frames_taken - (real_end - area.buf_pos) / state->channels;
}

int sinc_piece_history_frames(const SRC_STATE *state, double ratio) {
    // The reach of a call at this ratio (the driver's reach_frames) and the
    // frame at the position: exactly what the first staging of a stream
    // leaves behind its first frame. No more: at the smallest ratios the
    // staging area holds that and just over a reach ahead.
    const SINC_STATE *priv = record_of(state);
    const double divisor = ratio < 1.0 ? ratio : 1.0;
    return static_cast<int>(std::lrint(((priv->half_len + 2.0) / priv->step) / divisor)) + 1;
}

bool sinc_piece_start(SRC_STATE *state, const float *history, int history_frames, double frac, double ratio) {
    if (!sinc_piece_is_sinc(state) || history_frames < 1)
        return false;
    SINC_STAGING &area = record_of(state)->staging;
    const long samples = static_cast<long>(history_frames) * state->channels;
    // Room for the history and at least as much again to stage after it.
    if (samples * 2 + state->channels >= area.buf_len)
        return false;
    std::memcpy(area.buffer, history, static_cast<std::size_t>(samples) * sizeof(float));
    area.buf_pos = static_cast<int>(samples);
    area.buf_end = static_cast<int>(samples);
    area.buf_stop = -1;
    state->cur_ratio = ratio;
    state->carry_pos = frac;
    return true;
}
