// Work done on a parallel stream's output beside its conversion
// (parallel_stream.h).
#ifndef QUILVANE_PARALLEL_FRAME_STAGE_H
#define QUILVANE_PARALLEL_FRAME_STAGE_H

#include <functional>
#include <memory>

// What a stage makes of a piece's frames; each piece keeps its own and
// hands it to the stage again when the piece is reused, with its buffers.
struct StagedFrames {
    virtual ~StagedFrames() = default;
};

// Work on output frames that needs no other frames (a file's encoding,
// say): done on the worker that made the piece, right after making it, so
// that it runs beside the rest instead of in line with the writing. Given
// `count` frames, the first of them the stream's output frame `first`; makes
// `staged` on its first use. Converting on the calling thread, it is called
// there for each call's output. What it throws is thrown again from the
// sink's place, in the output's order.
using FrameStage =
    std::function<void(const float *frames, long count, long long first, std::unique_ptr<StagedFrames> &staged)>;
// Takes frames in order with what the stage made of them.
using StagedSink = std::function<void(const float *frames, long count, StagedFrames *staged)>;

#endif
