// The conversion loop: the input read block by block, pushed through one
// converter, the output written as it comes.
#ifndef QUILVANE_RESAMPLE_STREAM_H
#define QUILVANE_RESAMPLE_STREAM_H

#include <cstdint>
#include <functional>

#include "parallel/frame_stage.h"

namespace resample {

// Reads up to `frames` frames into the buffer; fewer only at the end.
using FrameSource = std::function<long(float *, long)>;
// Takes `frames` frames from the buffer.
using FrameSink = std::function<void(const float *, long)>;
// Frames with what the stage made of them, in order (parallel/frame_stage.h).
using StagedFrameSink = StagedSink;

struct StreamResult {
    std::int64_t frames_in = 0;
    std::int64_t frames_out = 0;
};

// Converts everything the source gives at a fixed ratio, in push mode, on
// `threads` threads: the input read block by block (kInputBlockFrames at a
// time) and drained at the end, the output the same for every thread count
// (parallel/parallel_stream.h). `stage` runs on the output where it is made,
// `sink` takes it in order; while `stage_ready` (may be empty) says the
// stage would wait, the conversion goes on ahead of it. Progress is told the
// input frames read so far. Throws Failure on a converter error, and what
// the stage or the sink throws.
StreamResult convert_stream(int converter, int channels, double ratio, int threads, const FrameSource &source,
                            const FrameStage &stage, const std::function<bool()> &stage_ready,
                            const StagedFrameSink &sink, const std::function<void(std::int64_t)> &progress);

// Whether convert_stream converts on several threads at once, in pieces:
// else on the calling thread.
bool converts_in_pieces(int converter, int channels, int threads);

// Passes everything the source gives through the stage to the sink
// unchanged, block by block; progress is told the frames copied so far.
// Returns the frames copied.
std::int64_t copy_frames(int channels, const FrameSource &source, const FrameStage &stage,
                         const StagedFrameSink &sink, const std::function<void(std::int64_t)> &progress);

// Input frames read per block; the memory used does not grow with the file.
constexpr long kInputBlockFrames = 4096;

}  // namespace resample

#endif
