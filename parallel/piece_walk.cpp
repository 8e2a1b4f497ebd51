/*
 * Finds where each piece of an input begins and ends without filtering a sample. A real sinc
 * converter, made dry, is driven through SerialFeed over zeros, so its positions are those the
 * serial loop would reach. Output room is trimmed so that a call can stop on a cut, where the
 * converter's position and fraction close the open piece and start the next.
 */
#include "parallel/piece_walk.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "parallel/parallel_stream.h"
#include "parallel/serial_feed.h"
#include "parallel/sinc_piece.h"

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
struct ConverterDeleter {
    void operator()(SRC_STATE *state) const { src_delete(state); }
};

// Output frames per dry call between cuts.
constexpr long kMostPerCall = 65536;

}  // namespace

int walk_whole_input(int converter, int channels, double ratio, long frames, const std::vector<long long> &cuts,
                     std::vector<PieceStart> &pieces, int &history_frames) {
    pieces.clear();
    if (!src_is_valid_ratio(ratio))
        return SRC_E_RATIO_RANGE;
    int error = SRC_E_OK;
    std::unique_ptr<SRC_STATE, ConverterDeleter> dry(src_new(converter, channels, &error));
    if (!dry)
        return error;
    // Must come before sinc_piece_make_dry, which treats the converter's private data as a sinc
    // record.
    if (!sinc_piece_is_sinc(dry.get()))
        return PARALLEL_E_PIECE;
    sinc_piece_make_dry(dry.get());
    history_frames = sinc_piece_history_frames(dry.get(), ratio);

    // Stands for the input: zeros the system maps only as they are read.
    const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::unique_ptr<float, FreeDeleter> zeros(static_cast<float *>(std::calloc(samples > 0 ? samples : 1, sizeof(float))));
    // Never written: the dry converter makes no frames.
    std::unique_ptr<float[]> dry_out(new float[static_cast<std::size_t>(kMostPerCall) * static_cast<std::size_t>(channels)]);
    if (!zeros)
        return SRC_E_NOMEM;
    SerialFeed feed = SerialFeed::whole_input(zeros.get(), frames, channels, ratio);

    PieceStart open;
    long long out_total = 0;
    bool past_end = false;
    std::size_t next_cut = 0;
    while (!feed.drained()) {
        // Drops cuts at or below the output already made, so zero and repeated cuts make no empty
        // piece.
        while (next_cut < cuts.size() && cuts[next_cut] <= out_total)
            ++next_cut;
        long room = kMostPerCall;
        // Keeps a call from running over the cut: with 65536 frames made and a cut at 100000, the
        // room is 34464.
        if (next_cut < cuts.size())
            room = static_cast<long>(std::min<long long>(room, cuts[next_cut] - out_total));
        long made = 0;
        const int code = feed.call(dry.get(), dry_out.get(), room, made);
        if (code != SRC_E_OK)
            return code;
        // A call may take input and make nothing; only drained() ends the loop.
        if (made == 0)
            continue;
        if (past_end)
            return PARALLEL_E_PIECE;
        open.out_count += made;
        out_total += made;
        if (next_cut < cuts.size() && out_total == cuts[next_cut]) {
            long long at = sinc_piece_position(dry.get(), feed.frames_taken());
            if (at < open.in_pos)
                return PARALLEL_E_PIECE;
            // The position can lie beyond the input taken. The start is then held at the last
            // frame taken, which would be wrong for further output, so past_end turns any later
            // frame into an error.
            if (at > feed.frames_taken()) {
                at = feed.frames_taken();
                past_end = true;
            }
            open.in_next = at;
            pieces.push_back(open);
            open = PieceStart{};
            open.out_start = out_total;
            open.in_pos = at;
            // The fraction belongs to the position just read, so both are taken before the next
            // call moves the converter.
            open.frac = dry->carry_pos;
        }
    }
    // Nothing is open here if the last cut fell exactly on the stream's end.
    if (open.out_count > 0) {
        open.in_next = frames;
        pieces.push_back(open);
    }
    return SRC_E_OK;
}
