// The input of a parallel stream read ahead on a thread of its own, so
// that reading and decoding it go on beside the walk instead of in line
// with it (parallel_stream.h). It reads what the source gives in the
// source's own order, a few chunks ahead at most, and hands it out as the
// source would: the frames asked for, fewer only at the end.
#ifndef QUILVANE_PARALLEL_READ_AHEAD_H
#define QUILVANE_PARALLEL_READ_AHEAD_H

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel/serial_feed.h"

// Chunks read ahead at most, besides the one being handed out, and the
// frames of each.
inline constexpr int kReadAheadChunks = 4;
long read_ahead_chunk_frames(int channels);

class ReadAhead {
public:
    // Starts reading `source` at once.
    ReadAhead(FrameSource source, int channels);
    // Stops the reading after the chunk at hand and joins the thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Up to `frames` frames into the buffer; fewer only at the end. What the
    // source threw is thrown here, once the frames read before it are out.
    long read(float *into, long frames);

private:
    struct Chunk {
        std::vector<float> samples;
        long frames = 0;
        bool last = false;
        std::exception_ptr thrown;
    };

    void work();

    FrameSource source_;
    const int channels_;
    const long chunk_frames_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Chunk> ready_;   // read, in the input's order
    std::vector<Chunk> spare_;  // their buffers, to read into again
    bool stopping_ = false;

    // The reader's side: the chunk being handed out, and how far.
    Chunk current_;
    long taken_ = 0;
    bool have_current_ = false;

    std::thread thread_;
};

#endif
