// The input of a parallel stream read ahead on a thread of its own, so
// that reading and decoding it go on beside the walk instead of in line
// with it (parallel_stream.h). It reads what the source gives in the
// source's own order, a few chunks ahead at most, and hands the chunks out
// whole and shared: the walk only counts their frames, and each piece
// copies what it needs of them on the worker that converts it.
#ifndef QUILVANE_PARALLEL_READ_AHEAD_H
#define QUILVANE_PARALLEL_READ_AHEAD_H

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel/serial_feed.h"

// Chunks read ahead at most and not yet handed out, and the frames of each.
inline constexpr int kReadAheadChunks = 4;
long read_ahead_chunk_frames(int channels);

// Frames of the input as read, never changed once handed out. The room is
// not cleared first: the reader fills it.
struct InputChunk {
    std::unique_ptr<float[]> samples;
    long frames = 0;
};

class ReadAhead {
public:
    // Starts reading `source` at once.
    ReadAhead(FrameSource source, int channels);
    // Stops the reading after the chunk at hand and joins the thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The next chunk: read_ahead_chunk_frames frames, fewer only at the end,
    // none once the input has ended. What the source threw is thrown here,
    // in its place in the input.
    std::shared_ptr<const InputChunk> next();

private:
    struct Read {
        std::shared_ptr<const InputChunk> chunk;
        bool last = false;
        std::exception_ptr thrown;
    };

    void work();

    FrameSource source_;
    const int channels_;
    const long chunk_frames_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Read> ready_;  // read, in the input's order
    bool stopping_ = false;
    bool ended_ = false;      // the last chunk has been handed out
    std::exception_ptr thrown_;

    std::thread thread_;
};

#endif
