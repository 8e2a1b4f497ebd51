// Workers that convert the pieces of a parallel stream (parallel_stream.h),
// each with a sinc converter of its own, reset for every piece.
#ifndef QUILVANE_PARALLEL_PIECE_POOL_H
#define QUILVANE_PARALLEL_PIECE_POOL_H

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel/frame_stage.h"
#include "parallel/input_window.h"
#include "parallel/piece_convert.h"
#include "quilvane.h"

// Room for samples that grows and is never cleared: a piece's samples are
// always written before they are read, and clearing them would cost the
// walk's thread a pass over them.
class SampleRoom {
public:
    float *reserve(std::size_t samples) {
        if (samples > size_) {
            data_.reset(new float[samples]);
            size_ = samples;
        }
        return data_.get();
    }

private:
    std::unique_ptr<float[]> data_;
    std::size_t size_ = 0;
};

// One piece in flight: where it starts, its input and its output. The body
// is read in place where the input is all in memory, else from `body`; the
// history and the body are copied out of `input` by the worker where the
// walk gave chunks of a stream read ahead instead (null data).
struct Piece {
    PieceStart start;
    SampleRoom history;
    const float *history_data = nullptr;
    SampleRoom body;
    const float *body_data = nullptr;
    long body_frames = 0;
    InputSpan input;
    long long input_length = 0;  // the stream's length, where known, else more than the input read
    // Where the frames go: `out`, or the caller's output in place.
    SampleRoom out;
    float *out_data = nullptr;
    // What the stage made of the frames, kept for the next use of the piece.
    std::unique_ptr<StagedFrames> staged;

    // Written by the worker, read by the owner once `done` (under the pool's lock).
    bool done = false;
    int code = 0;
    std::exception_ptr thrown;  // by the stage
};

class PiecePool {
public:
    // `stage` (may be empty) runs on each piece's frames once they are made;
    // while `stage_ready` (may be empty) says it would wait, pieces made are
    // left for it and others converted meanwhile.
    PiecePool(int workers, int converter, int channels, double ratio, int history_frames, FrameStage stage,
              std::function<bool()> stage_ready);
    // Lets the workers finish the piece at hand, then joins them.
    ~PiecePool();
    PiecePool(const PiecePool &) = delete;
    PiecePool &operator=(const PiecePool &) = delete;

    void submit(Piece *piece);
    // Waits until the piece is done and returns its code (SRC_E_OK when only
    // the stage failed: see the piece's `thrown`).
    int wait(Piece *piece);

private:
    void work();
    int convert(SRC_STATE *&state, Piece &piece) const;
    std::exception_ptr run_stage(Piece &piece) const;
    bool stage_can_run() const { return !stage_ready_ || stage_ready_(); }

    const int converter_;
    const int channels_;
    const double ratio_;
    const int history_frames_;
    const FrameStage stage_;
    const std::function<bool()> stage_ready_;

    std::mutex lock_;
    std::condition_variable wake_;   // a piece was queued, or the pool stops
    std::condition_variable done_;   // a piece is done
    std::deque<Piece *> queue_;
    std::deque<Piece *> unstaged_;   // made, waiting for the stage, in output order
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

#endif
