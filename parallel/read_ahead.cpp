/*
 * Reads a source on its own thread into a short queue of chunks, which next() hands out in input
 * order. The reader sleeps while the queue is full and next() sleeps while it is empty, both on
 * the same condition variable. A short read or an exception travels through the queue as the last
 * entry, so the caller meets it only after all the input before it.
 */
#include "parallel/read_ahead.h"

#include <algorithm>

// Two channels give 131072 / 2 = 65536 frames; 64 channels would give 2048, so the minimum of 4096
// applies.
long read_ahead_chunk_frames(int channels) {
    // About 512 KB a chunk: long enough that a read costs little beside its
    // samples, and never less than a block of the serial loop.
    return std::max<long>(kReadBlockFrames, (1L << 17) / std::max(channels, 1));
}

ReadAhead::ReadAhead(FrameSource source, int channels)
    : source_(std::move(source)), channels_(channels), chunk_frames_(read_ahead_chunk_frames(channels)) {
    thread_ = std::thread([this] { work(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReadAhead::work() {
    const std::size_t samples = static_cast<std::size_t>(chunk_frames_) * static_cast<std::size_t>(channels_);
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Only this thread adds to the queue, so the place found here is still free after the
            // unlocked read.
            changed_.wait(hold, [this] { return stopping_ || ready_.size() < kReadAheadChunks; });
            if (stopping_)
                return;
        }
        // A new chunk each time, because pieces may still share the earlier ones.
        auto chunk = std::make_shared<InputChunk>();
        chunk->samples.reset(new float[samples]);
        Read read;
#if defined(__cpp_exceptions)
        try {
            chunk->frames = source_(chunk->samples.get(), chunk_frames_);
        } catch (...) {
            read.thrown = std::current_exception();
        }
#else
        chunk->frames = source_(chunk->samples.get(), chunk_frames_);
#endif
        // An input that fills its last chunk exactly is followed by an empty chunk, which marks
        // the end.
        read.last = read.thrown != nullptr || chunk->frames < chunk_frames_;
        read.chunk = std::move(chunk);
        // Copied out because the entry is moved into the queue before the flag is tested.
        const bool last = read.last;
        {
            std::lock_guard<std::mutex> hold(lock_);
            ready_.push_back(std::move(read));
        }
        changed_.notify_all();
        if (last)
            return;
    }
}

std::shared_ptr<const InputChunk> ReadAhead::next() {
    std::unique_lock<std::mutex> hold(lock_);
#if defined(__cpp_exceptions)
    if (thrown_)
        std::rethrow_exception(thrown_);
#endif
    // The reader has exited by now, so waiting for another chunk would never end.
    if (ended_)
        return std::make_shared<const InputChunk>();
    changed_.wait(hold, [this] { return !ready_.empty(); });
    Read read = std::move(ready_.front());
    ready_.pop_front();
    hold.unlock();
    changed_.notify_all();
    ended_ = read.last;
#if defined(__cpp_exceptions)
    if (read.thrown) {
        thrown_ = read.thrown;
        std::rethrow_exception(read.thrown);
    }
#endif
    return read.chunk;
}
