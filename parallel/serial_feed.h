// How a serial stream is fed to its converter: where its src_process calls
// cut the input, and when the end is flagged. A sinc stream's last frames
// (and a hold or linear stream's positions) depend on that cut, so the
// parallel stream walks its positions through the very loop that feeds the
// serial stream.
#ifndef QUILVANE_PARALLEL_SERIAL_FEED_H
#define QUILVANE_PARALLEL_SERIAL_FEED_H

#include <functional>
#include <vector>

#include "quilvane.h"

// Reads up to `frames` frames into the buffer and returns how many; fewer
// only at the end of the input.
using FrameSource = std::function<long(float *, long)>;

// The input read this many frames at a time (the tool's cut).
inline constexpr long kReadBlockFrames = 4096;

// Output room of each call when the input is read block by block: one full
// input block's output, within bounds (a very high ratio fills it several
// times per block instead of growing it).
long read_block_out_frames(double ratio);

// Output room that holds a whole stream of `frames` input frames.
long whole_input_out_frames(long frames, double ratio);

// What went wrong beside the library's codes: a call neither took input nor
// made output while input was left, so calling again would do the same.
inline constexpr int FEED_E_STUCK = -1;

class SerialFeed {
public:
    // Every call offers all the input not yet taken, with the end flagged
    // from the first call on.
    static SerialFeed whole_input(const float *in, long frames, int channels, double ratio);

    // The input read block by block: before each call the block is topped up
    // to kReadBlockFrames, and the end is flagged once a read comes short.
    // `progress` (may be empty) is told the frames read after every read.
    static SerialFeed read_blocks(FrameSource source, int channels, double ratio,
                                  std::function<void(long long)> progress);

    // One call as the serial stream makes it, with room for `room` frames at
    // `out`. Returns the call's code, or FEED_E_STUCK.
    int call(SRC_STATE *state, float *out, long room, long &made);

    // No more frames come: a call after the end made none.
    bool drained() const { return drained_; }
    // Frames the converter has taken.
    long long frames_taken() const { return taken_; }
    // Frames read from the input so far, and whether the input has ended.
    long long frames_read() const { return read_; }
    bool input_ended() const { return ended_; }

private:
    SerialFeed() = default;

    int channels_ = 1;
    double ratio_ = 1.0;
    bool reads_ = false;
    // Whole input.
    const float *in_ = nullptr;
    long frames_ = 0;
    // Block by block: the frames of `block_` from `start_` on, `available_` of them.
    FrameSource source_;
    std::function<void(long long)> progress_;
    std::vector<float> block_;
    long start_ = 0;
    long available_ = 0;

    long long taken_ = 0;
    long long read_ = 0;
    bool ended_ = false;
    bool drained_ = false;
};

#endif
