#include "parallel/read_ahead.h"

#include <algorithm>
#include <cstring>

long read_ahead_chunk_frames(int channels) {
    // About 512 KB a chunk: long enough that a read costs little beside its
    // samples, and never less than a block of the serial loop.
    return std::max<long>(kReadBlockFrames, (1L << 17) / std::max(channels, 1));
}

ReadAhead::ReadAhead(FrameSource source, int channels)
    : source_(std::move(source)), channels_(channels), chunk_frames_(read_ahead_chunk_frames(channels)) {
    spare_.resize(static_cast<std::size_t>(kReadAheadChunks));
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
        Chunk chunk;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return stopping_ || !spare_.empty(); });
            if (stopping_)
                return;
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
        chunk.samples.resize(samples);
        chunk.frames = 0;
        chunk.thrown = nullptr;
#if defined(__cpp_exceptions)
        try {
            chunk.frames = source_(chunk.samples.data(), chunk_frames_);
        } catch (...) {
            chunk.thrown = std::current_exception();
        }
#else
        chunk.frames = source_(chunk.samples.data(), chunk_frames_);
#endif
        chunk.last = chunk.thrown != nullptr || chunk.frames < chunk_frames_;
        const bool last = chunk.last;
        {
            std::lock_guard<std::mutex> hold(lock_);
            ready_.push_back(std::move(chunk));
        }
        changed_.notify_all();
        if (last)
            return;
    }
}

long ReadAhead::read(float *into, long frames) {
    const std::size_t C = static_cast<std::size_t>(channels_);
    long given = 0;
    while (given < frames) {
        if (!have_current_) {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return !ready_.empty(); });
            current_ = std::move(ready_.front());
            ready_.pop_front();
            have_current_ = true;
            taken_ = 0;
        }
        const long n = std::min(frames - given, current_.frames - taken_);
        if (n > 0) {
            std::memcpy(into + static_cast<std::size_t>(given) * C,
                        current_.samples.data() + static_cast<std::size_t>(taken_) * C,
                        static_cast<std::size_t>(n) * C * sizeof(float));
            given += n;
            taken_ += n;
        }
        if (taken_ < current_.frames)
            continue;
        if (current_.last) {
#if defined(__cpp_exceptions)
            if (current_.thrown)
                std::rethrow_exception(current_.thrown);
#endif
            break;  // the end: the same chunk answers every read from now on
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            spare_.push_back(std::move(current_));
        }
        have_current_ = false;
        changed_.notify_all();
    }
    return given;
}
