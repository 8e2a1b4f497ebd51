// One whole stream converted at a constant ratio on several threads, with
// the bits of the serial stream: the same output frames, the last ones
// included, as one converter fed the same input by the same serial loop
// (serial_feed.h) and drained at the end.
//
// How. A sinc frame depends only on the input within the filter's reach of
// its position and on that position, and the positions follow a cheap
// recurrence. So the calling thread walks the stream with a dry converter
// (sinc_piece.h: the serial driver itself, fed by the serial loop, minus
// the filter), and cuts the output into pieces at its call boundaries,
// noting where each piece starts: the input frame, the fraction past it and
// the output frame. Each piece is then converted on a worker by a converter
// set down at its start with the input behind it staged (its history), fed
// the input up to just past the next piece's start, and asked for exactly
// its frames; a stage (frame_stage.h) may then work on them on the same
// worker, and the pieces are written out in order. The number of frames,
// and so the end of the stream, is the dry walk's, which is the serial
// stream's to the bit. Input read from a source is read ahead on a thread
// of its own (read_ahead.h); the walk only counts its frames, and the
// workers copy what their pieces need out of the chunks read.
//
// Memory stays bounded: a few pieces per worker are in flight, each holding
// its own input and output, and the input read is kept only as far back as
// a piece not yet under way can need.
//
// Hold and linear converters run serially on the calling thread: each of
// their frames costs about what walking its position costs.
#ifndef QUILVANE_PARALLEL_PARALLEL_STREAM_H
#define QUILVANE_PARALLEL_PARALLEL_STREAM_H

#include <cstddef>
#include <functional>

#include "parallel/frame_stage.h"
#include "parallel/serial_feed.h"

// Takes `frames` output frames; called on the calling thread, in order.
using FrameSink = std::function<void(const float *, long)>;

// A piece could not be set up, or did not make its frames: a fault of this
// facility, never of the input.
inline constexpr int PARALLEL_E_PIECE = -2;

struct ParallelOptions {
    int threads = 1;        // workers; 1 or fewer converts on the calling thread
    long piece_frames = 0;  // output frames per piece, about; 0 chooses by channels and ratio
    // Where the workers may write the output in place, up to out_frames
    // frames: frame k at out + k x channels. The sink is then given
    // pointers into it, frames it need not copy; output past out_frames,
    // and all output when converting on the calling thread, comes in
    // buffers of the facility's own. Null: always those.
    float *out = nullptr;
    long long out_frames = 0;
    // Whether the stage can run without waiting (for something found beside
    // the conversion, say); empty: always. While it cannot, the workers go
    // on converting and leave the stage for later, and up to stage_wait_bytes
    // of pieces (their input and output) may be in flight instead of a few
    // per worker. It must turn true by itself: workers with nothing to
    // convert ask it again every millisecond.
    std::function<bool()> stage_ready;
    std::size_t stage_wait_bytes = std::size_t{16} << 20;
};

struct ParallelTotals {
    long long frames_in = 0;
    long long frames_out = 0;
};

// The input read from `source` as the block-by-block serial loop reads it
// (SerialFeed::read_blocks). Returns SRC_E_OK, a library code (from
// creating the converter or from a call), FEED_E_STUCK or PARALLEL_E_PIECE.
int parallel_convert_read(int converter, int channels, double ratio, FrameSource source, const FrameSink &sink,
                          const ParallelOptions &options, std::function<void(long long)> progress,
                          ParallelTotals *totals);

// The same with a stage between the conversion and the sink.
int parallel_convert_read(int converter, int channels, double ratio, FrameSource source, const FrameStage &stage,
                          const StagedSink &sink, const ParallelOptions &options,
                          std::function<void(long long)> progress, ParallelTotals *totals);

// A whole input in memory, as the serial loop that offers all of it at every
// call converts it (SerialFeed::whole_input).
int parallel_convert_whole(int converter, int channels, double ratio, const float *in, long frames,
                           const FrameSink &sink, const ParallelOptions &options, ParallelTotals *totals);

// Whether parallel_convert_read converts this stream in pieces on its
// threads: a sinc converter that takes the channels, on more than one
// thread. Else it converts on the calling thread.
bool parallel_cuts_into_pieces(int converter, int channels, int threads);

// Output frames per piece when the options leave it open.
long parallel_piece_frames(int channels, double ratio);

#endif
