#include "parallel/piece_convert.h"

#include <algorithm>

#include "parallel/parallel_stream.h"
#include "parallel/sinc_piece.h"

long long piece_body_end(const PieceStart &piece, long long stream_frames, int history_frames) {
    // The reach of its last frame past in_next, and a frame more than a frame
    // needs staged ahead of it to be made.
    return std::min(piece.in_next, stream_frames) + history_frames + 1;
}

int convert_piece(SRC_STATE *state, double ratio, const PieceStart &piece, const float *history,
                  int history_frames, const float *body, long body_frames, float *out) {
    src_reset(state);
    if (!sinc_piece_start(state, history, history_frames, piece.frac, ratio))
        return PARALLEL_E_PIECE;
    const long C = src_get_channels(state);
    long used = 0;
    long made = 0;
    while (made < piece.out_count) {
        SRC_DATA block{};
        block.data_in = body + used * C;
        block.in_frames = body_frames - used;
        block.data_out = out + made * C;
        block.out_frames = piece.out_count - made;
        block.ratio = ratio;
        const int code = src_process(state, &block);
        if (code != SRC_E_OK)
            return code;
        if (block.in_frames_used == 0 && block.out_frames_made == 0)
            return PARALLEL_E_PIECE;  // the body ran out before the piece's frames
        used += block.in_frames_used;
        made += block.out_frames_made;
    }
    return SRC_E_OK;
}
