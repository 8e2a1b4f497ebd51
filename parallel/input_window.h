// The input of a stream that pieces may still need: a window of frames from
// some frame of the stream on, grown chunk by chunk as the input is read
// (read_ahead.h) and dropped from the front once no piece can need it. A
// whole input in memory is a window that never moves.
#ifndef QUILVANE_PARALLEL_INPUT_WINDOW_H
#define QUILVANE_PARALLEL_INPUT_WINDOW_H

#include <deque>
#include <memory>
#include <vector>

#include "parallel/read_ahead.h"

// Chunks of the input that hold a piece's frames, kept alive for as long
// as the piece holds them: a worker copies from them while the window
// moves on.
struct InputSpan {
    struct Part {
        long long first = 0;  // stream frame of the chunk's first frame
        std::shared_ptr<const InputChunk> chunk;
    };
    std::vector<Part> parts;
};

// Frames [from, to) of the stream into `dst`, with zeros for frames before
// the stream's start and from `length` on; the frames in between must be
// in the span.
void copy_span(const InputSpan &span, int channels, long long from, long long to, long long length, float *dst);

class InputWindow {
public:
    explicit InputWindow(int channels) : channels_(channels) {}
    // The whole input, read already and never copied.
    InputWindow(const float *in, long frames, int channels);

    bool whole() const { return whole_ != nullptr; }
    // The next chunk of the input read.
    void append(std::shared_ptr<const InputChunk> chunk);
    // Frames before `frame` are no longer needed.
    void drop_before(long long frame);
    // Frames [from, to) as copy_span copies them.
    void copy(long long from, long long to, long long length, float *dst) const;
    // Frames [from, to) where they can be read in place for as long as the
    // window lives (a whole input, and all of them inside the stream), else null.
    const float *view(long long from, long long to, long long length) const;
    // The chunks that hold the stream's frames among [from, to).
    InputSpan span(long long from, long long to, long long length) const;

private:
    int channels_;
    const float *whole_ = nullptr;
    std::deque<InputSpan::Part> chunks_;
    long long end_ = 0;  // stream frame after the last chunk
};

#endif
