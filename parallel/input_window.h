// The input of a stream that pieces may still need: a window of frames from
// some frame of the stream on, grown as the input is read and dropped from
// the front once no piece can need it. A whole input in memory is a window
// that never moves.
#ifndef QUILVANE_PARALLEL_INPUT_WINDOW_H
#define QUILVANE_PARALLEL_INPUT_WINDOW_H

#include <vector>

class InputWindow {
public:
    explicit InputWindow(int channels) : channels_(channels) {}
    // The whole input, read already and never copied.
    InputWindow(const float *in, long frames, int channels);

    void append(const float *frames, long count);
    // Nothing appended is kept from now on: a stream converted serially
    // needs no input behind its converter.
    void stop_keeping();
    // Frames before `frame` are no longer needed.
    void drop_before(long long frame);
    // Frames [from, to) of the stream into `dst`, with zeros for frames
    // before the stream's start and from `length` (the stream's length,
    // when known) on. The frames in between must still be in the window.
    void copy(long long from, long long to, long long length, float *dst) const;
    // Frames [from, to) where they can be read in place for as long as the
    // window lives (a whole input, and all of them inside the stream), else null.
    const float *view(long long from, long long to, long long length) const;

private:
    const float *frame_at(long long frame) const;

    int channels_;
    const float *whole_ = nullptr;
    std::vector<float> kept_;
    long long first_ = 0;   // stream frame of kept_[skip_ x channels]
    long long skip_ = 0;    // frames at the front of kept_ already dropped
    bool keeping_ = true;
};

#endif
