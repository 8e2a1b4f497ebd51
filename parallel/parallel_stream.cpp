#include "parallel/parallel_stream.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <memory>

#include "parallel/input_window.h"
#include "parallel/piece_pool.h"
#include "parallel/piece_writer.h"
#include "parallel/read_ahead.h"
#include "parallel/sinc_piece.h"

namespace {

struct ConverterDeleter {
    void operator()(SRC_STATE *state) const { src_delete(state); }
};
using Converter = std::unique_ptr<SRC_STATE, ConverterDeleter>;

struct Stream {
    int converter;
    int channels;
    double ratio;
};

// The serial stream itself: one converter, the serial loop, each call's
// output to the sink.
int convert_serially(SRC_STATE *state, SerialFeed &feed, long room, int channels, const FrameStage &stage,
                     const StagedSink &sink, ParallelTotals &totals) {
    std::unique_ptr<float[]> out(new float[static_cast<std::size_t>(room) * static_cast<std::size_t>(channels)]);
    std::unique_ptr<StagedFrames> staged;
    while (!feed.drained()) {
        long made = 0;
        const int code = feed.call(state, out.get(), room, made);
        if (code != SRC_E_OK)
            return code;
        if (made > 0) {
            if (stage)
                stage(out.get(), made, totals.frames_out, staged);
            sink(out.get(), made, staged.get());
            totals.frames_out += made;
        }
    }
    return SRC_E_OK;
}

// The walk, the pieces and their order. `input` holds what pieces may
// still need of what `feed` has read; `dry_room` is the room of each dry
// call (the serial loop's own where the cut of its input depends on it).
// The calling thread walks, the pool converts, the writer writes; input
// from a source is read on a thread of its own.
int convert_in_pieces(const Stream &s, SRC_STATE *dry, SerialFeed &feed, long dry_room, InputWindow &input,
                      const FrameStage &stage, const StagedSink &sink, const ParallelOptions &options,
                      ParallelTotals &totals) {
    const long C = s.channels;
    const long piece_frames = options.piece_frames > 0 ? options.piece_frames : parallel_piece_frames(s.channels, s.ratio);
    const int history = sinc_piece_history_frames(dry, s.ratio);

    // Never written: the dry converter makes no frames.
    std::unique_ptr<float[]> dry_out(new float[static_cast<std::size_t>(dry_room) * static_cast<std::size_t>(C)]);

    // Every piece, owned here; declared before the pool and the writer, so
    // that their threads are joined before the pieces go. Written pieces
    // come back through the writer for their buffers (a fresh buffer costs a
    // page fault per page, on this thread).
    std::vector<std::unique_ptr<Piece>> owned;
    // A few pieces per worker in flight; while the stage waits, as many as
    // its memory allows (each holds its input and its output).
    const std::size_t most_in_flight = static_cast<std::size_t>(options.threads) * 3;
    const double piece_bytes = static_cast<double>(C) * sizeof(float) *
                               (static_cast<double>(piece_frames) * (1.0 + 1.0 / s.ratio) + 2.0 * history);
    const auto most_waiting = std::max(
        most_in_flight, static_cast<std::size_t>(static_cast<double>(options.stage_wait_bytes) / piece_bytes));
    PiecePool pool(options.threads, s.converter, s.channels, s.ratio, history, stage, options.stage_ready);
    PieceWriter writer(pool, sink, most_in_flight, most_waiting, options.stage_ready);
    auto fresh_piece = [&]() -> Piece * {
        Piece *p = writer.take_spare();
        if (p == nullptr) {
            owned.push_back(std::make_unique<Piece>());
            return owned.back().get();
        }
        p->start = PieceStart{};
        p->done = false;
        p->code = 0;
        p->thrown = nullptr;
        return p;
    };

    std::deque<Piece *> waiting;  // closed, in output order, their input not all read yet
    Piece *open = fresh_piece();  // the piece the walk is in; starts at the stream's start
    long long out_total = 0;
    bool past_end = false;        // the walk's position has passed the last input frame

    // Pieces whose input has all been read get their input and go to the pool.
    auto submit_ready = [&] {
        const long long length = feed.input_ended() ? feed.frames_read() : LLONG_MAX;
        while (!waiting.empty()) {
            Piece &p = *waiting.front();
            const PieceStart &at = p.start;
            const long long body_end = piece_body_end(at, length, history);
            if (!feed.input_ended() && feed.frames_read() < body_end)
                break;
            // A recycled piece keeps its buffers.
            p.body_frames = static_cast<long>(body_end - at.in_pos);
            if (input.whole()) {
                float *history_room = p.history.reserve(static_cast<std::size_t>(history * C));
                input.copy(at.in_pos - history, at.in_pos, length, history_room);
                p.history_data = history_room;
                p.body_data = input.view(at.in_pos, body_end, length);
                if (p.body_data == nullptr) {
                    float *body_room = p.body.reserve(static_cast<std::size_t>(p.body_frames * C));
                    input.copy(at.in_pos, body_end, length, body_room);
                    p.body_data = body_room;
                }
            } else {
                // The worker copies what it needs out of the chunks.
                p.input = input.span(at.in_pos - history, body_end, length);
                p.input_length = length;
                p.history_data = p.body_data = nullptr;
            }
            if (options.out != nullptr && at.out_start + at.out_count <= options.out_frames)
                p.out_data = options.out + at.out_start * C;
            else
                p.out_data = p.out.reserve(static_cast<std::size_t>(at.out_count * C));
            pool.submit(&p);
            writer.add(&p);
            waiting.pop_front();
        }
        const long long keep_from = waiting.empty() ? open->start.in_pos : waiting.front()->start.in_pos;
        input.drop_before(keep_from - history);
    };
    auto close_open = [&](long long in_next) {
        Piece *next = fresh_piece();
        next->start.out_start = out_total;
        next->start.in_pos = in_next;
        next->start.frac = dry->carry_pos;
        open->start.in_next = in_next;
        waiting.push_back(open);
        open = next;
    };

    while (!feed.drained()) {
        // Only pieces handed to the pool count: they finish without the walk,
        // while those waiting for their input need it to go on.
        if (!writer.wait_for_room())
            break;
        long made = 0;
        const int code = feed.call(dry, dry_out.get(), dry_room, made);
        if (code != SRC_E_OK)
            return code;
        if (made > 0) {
            // No frame lies past the last input frame: the end test stops first.
            if (past_end)
                return PARALLEL_E_PIECE;
            open->start.out_count += made;
            out_total += made;
            if (open->start.out_count >= piece_frames) {
                long long at = sinc_piece_position(dry, feed.frames_taken());
                if (at < open->start.in_pos)
                    return PARALLEL_E_PIECE;
                // The step after the last frame may pass the end.
                if (at > feed.frames_taken()) {
                    at = feed.frames_taken();
                    past_end = true;
                }
                close_open(at);
            }
        }
        if (feed.drained() && open->start.out_count > 0)
            close_open(feed.frames_read());
        submit_ready();
    }
    if (!waiting.empty() && feed.drained())
        return PARALLEL_E_PIECE;  // the input has ended, so nothing can wait for it
    const int code = writer.finish();
    totals.frames_out = writer.frames_written();
    return code;
}

int convert(const Stream &s, SerialFeed &feed, long serial_room, long dry_room, InputWindow &input,
            const FrameStage &stage, const StagedSink &sink, const ParallelOptions &options,
            ParallelTotals &totals) {
    // The library would refuse the ratio at the first call; refused here, it
    // sizes no buffer.
    if (!src_is_valid_ratio(s.ratio))
        return SRC_E_RATIO_RANGE;
    int error = SRC_E_OK;
    Converter state(src_new(s.converter, s.channels, &error));
    if (!state)
        return error;
    if (options.threads <= 1 || !sinc_piece_is_sinc(state.get()))
        return convert_serially(state.get(), feed, serial_room, s.channels, stage, sink, totals);
    sinc_piece_make_dry(state.get());
    return convert_in_pieces(s, state.get(), feed, dry_room, input, stage, sink, options, totals);
}

}  // namespace

bool parallel_cuts_into_pieces(int converter, int channels, int threads) {
    if (threads <= 1 || channels <= 0)
        return false;
    int error = SRC_E_OK;
    Converter probe(src_new(converter, channels, &error));
    return probe && sinc_piece_is_sinc(probe.get());
}

long parallel_piece_frames(int channels, double ratio) {
    // About 2 MB of input and output per piece, within bounds: long enough
    // that setting a piece up costs little beside converting it, short
    // enough to share a short stream among the workers.
    const double samples_per_frame = static_cast<double>(channels) * (1.0 + 1.0 / ratio);
    const double frames = static_cast<double>(1L << 19) / samples_per_frame;
    return static_cast<long>(std::clamp(frames, 256.0, 65536.0));
}

int parallel_convert_read(int converter, int channels, double ratio, FrameSource source, const FrameSink &sink,
                          const ParallelOptions &options, std::function<void(long long)> progress,
                          ParallelTotals *totals) {
    const StagedSink plain = [&sink](const float *frames, long count, StagedFrames *) { sink(frames, count); };
    return parallel_convert_read(converter, channels, ratio, std::move(source), FrameStage(), plain, options,
                                 std::move(progress), totals);
}

int parallel_convert_read(int converter, int channels, double ratio, FrameSource source, const FrameStage &stage,
                          const StagedSink &sink, const ParallelOptions &options,
                          std::function<void(long long)> progress, ParallelTotals *totals) {
    InputWindow input(channels > 0 ? channels : 1);
    ParallelTotals counted;
    const long room = read_block_out_frames(ratio);
    int code;
    if (parallel_cuts_into_pieces(converter, channels, options.threads)) {
        // In pieces, the input is read and decoded ahead on a thread of its
        // own, in chunks that the pieces share. The walk's dry converter
        // computes nothing from the samples, so it is given only the count
        // of frames read, in the serial loop's cut: what its block holds is
        // never looked at.
        ReadAhead ahead(std::move(source), channels);
        const long chunk_frames = read_ahead_chunk_frames(channels);
        std::shared_ptr<const InputChunk> current;
        long taken = 0;
        FrameSource count = [&](float *, long frames) {
            long given = 0;
            while (given < frames) {
                if (!current || taken == current->frames) {
                    if (current && current->frames < chunk_frames)
                        break;  // the end
                    current = ahead.next();
                    taken = 0;
                    input.append(current);
                    continue;
                }
                const long n = std::min(frames - given, current->frames - taken);
                given += n;
                taken += n;
            }
            return given;
        };
        SerialFeed feed = SerialFeed::read_blocks(std::move(count), channels, ratio, std::move(progress));
        code = convert({converter, channels, ratio}, feed, room, room, input, stage, sink, options, counted);
        counted.frames_in = feed.frames_read();
    } else {
        // Converted serially: nothing kept behind the converter.
        SerialFeed feed = SerialFeed::read_blocks(std::move(source), channels, ratio, std::move(progress));
        code = convert({converter, channels, ratio}, feed, room, room, input, stage, sink, options, counted);
        counted.frames_in = feed.frames_read();
    }
    if (totals != nullptr)
        *totals = counted;
    return code;
}

int parallel_convert_whole(int converter, int channels, double ratio, const float *in, long frames,
                           const FrameSink &sink, const ParallelOptions &options, ParallelTotals *totals) {
    InputWindow input(in, frames, channels > 0 ? channels : 1);
    SerialFeed feed = SerialFeed::whole_input(in, frames, channels, ratio);
    ParallelTotals counted;
    // Every call offers all the input left, so the room of a call moves no
    // cut of the input, and the walk may end its calls where pieces end.
    const long piece_frames = options.piece_frames > 0 ? options.piece_frames : parallel_piece_frames(channels, ratio);
    const StagedSink plain = [&sink](const float *made, long count, StagedFrames *) { sink(made, count); };
    const int code = convert({converter, channels, ratio}, feed, whole_input_out_frames(frames, ratio),
                             piece_frames, input, FrameStage(), plain, options, counted);
    counted.frames_in = frames;
    if (totals != nullptr)
        *totals = counted;
    return code;
}
