/*
 * Holds the stretch of a stream's input that may still be needed and copies frame ranges out of
 * it, with zeros for whatever lies outside the stream. The input is either one buffer of the
 * caller's, read in place, or shared chunks appended in order, each filed under its first stream
 * frame. A span taken from the chunks shares their ownership, so it can still be copied after the
 * window has dropped them.
 */
#include "parallel/input_window.h"

#include <algorithm>
#include <cstring>

// With from = -2, to = 6 and length = 4 this writes two zero frames, frames 0 to 3, then two more
// zero frames. The parts must be in stream order, as `next` only moves forward.
void copy_span(const InputSpan &span, int channels, long long from, long long to, long long length, float *dst) {
    const std::size_t frame_bytes = static_cast<std::size_t>(channels) * sizeof(float);
    const long long real_from = std::clamp(from, 0LL, length);
    const long long real_to = std::clamp(to, real_from, length);
    float *at = dst;
    if (real_from > from) {
        std::memset(at, 0, static_cast<std::size_t>(real_from - from) * frame_bytes);
        at += (real_from - from) * channels;
    }
    long long next = real_from;
    for (const InputSpan::Part &part : span.parts) {
        const long long part_end = part.first + part.chunk->frames;
        if (next >= real_to)
            break;
        if (part_end <= next)
            continue;
        // For a chunk of frames 100 to 149, with next = 120 and real_to = 140, n is 20 and the
        // copy starts 20 frames into the chunk.
        const long long n = std::min(part_end, real_to) - next;
        std::memcpy(at, part.chunk->samples.get() + static_cast<std::size_t>(next - part.first) * channels,
                    static_cast<std::size_t>(n) * frame_bytes);
        at += n * channels;
        next += n;
    }
    if (to > real_to)
        std::memset(at, 0, static_cast<std::size_t>(to - real_to) * frame_bytes);
}

InputWindow::InputWindow(const float *in, long frames, int channels) : channels_(channels), whole_(in) {
    end_ = frames;
}

void InputWindow::append(std::shared_ptr<const InputChunk> chunk) {
    if (whole_ != nullptr || chunk->frames <= 0)
        return;
    const long long first = end_;
    // The count is read before the move below empties `chunk`.
    end_ += chunk->frames;
    chunks_.push_back({first, std::move(chunk)});
}

// Only whole chunks go: one holding frames 100 to 149 stays for frame 149 and goes for 150.
void InputWindow::drop_before(long long frame) {
    while (!chunks_.empty() && chunks_.front().first + chunks_.front().chunk->frames <= frame)
        chunks_.pop_front();
}

const float *InputWindow::view(long long from, long long to, long long length) const {
    if (whole_ == nullptr || from < 0 || to > length || from > to)
        return nullptr;
    return whole_ + static_cast<std::size_t>(from) * channels_;
}

InputSpan InputWindow::span(long long from, long long to, long long length) const {
    InputSpan span;
    const long long real_from = std::max(from, 0LL), real_to = std::min(to, length);
    for (const InputSpan::Part &part : chunks_) {
        if (part.first >= real_to)
            break;
        if (part.first + part.chunk->frames > real_from)
            span.parts.push_back(part);
    }
    return span;
}

void InputWindow::copy(long long from, long long to, long long length, float *dst) const {
    if (whole_ != nullptr) {
        // The whole input as one chunk that is not owned.
        const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(float);
        const long long real_from = std::clamp(from, 0LL, length);
        const long long real_to = std::clamp(to, real_from, length);
        float *at = dst;
        std::memset(at, 0, static_cast<std::size_t>(real_from - from) * frame_bytes);
        at += (real_from - from) * channels_;
        std::memcpy(at, whole_ + static_cast<std::size_t>(real_from) * channels_,
                    static_cast<std::size_t>(real_to - real_from) * frame_bytes);
        at += (real_to - real_from) * channels_;
        std::memset(at, 0, static_cast<std::size_t>(to - real_to) * frame_bytes);
        return;
    }
    copy_span(span(from, to, length), channels_, from, to, length, dst);
}
