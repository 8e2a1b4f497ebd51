/*
 * Converts chunks of input into a growing output buffer that ends up as a NumPy array without a
 * copy. convert_chunk repeats reserve, process and commit until the chunk is used up and its
 * output is out, and gives failures back as a status. raise_chunk_error turns such a status into
 * an exception, and release hands the finished memory to Python. The buffer uses malloc and
 * realloc so that it can grow in place and be freed by the array's owner.
 */
#include "blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

namespace py = pybind11;

long block_frames(const float_block &block, int channels) {
    // The shape is checked first because convert_chunk steps through the samples by the channel
    // count.
    if (block.ndim() != 2 || block.shape(1) != channels)
        throw std::invalid_argument("expected a block of frames x " + std::to_string(channels) + " channels");
    // On platforms where long has 32 bits, an array can have more rows than it can count.
    if (block.shape(0) > std::numeric_limits<long>::max())
        throw std::length_error("the block holds more frames than the library counts");
    return static_cast<long>(block.shape(0));
}

output_buffer::~output_buffer() {
    std::free(data_);
    std::free(scratch_);
}

// Gives room for one call's output, directly in the buffer when it fits or when nothing has been
// made yet, else in scratch. Scratch avoids growing the buffer for room the call may not fill:
// with 900 of 1000 frames made and 500 asked for, a call that makes 20 is copied into the 100
// free. Null means no memory. The pointer holds until the next reserve.
float *output_buffer::reserve(std::size_t frames) {
    in_scratch_ = made_ > 0 && capacity_ - made_ < frames;
    if (!in_scratch_)
        return make_room(frames) ? end() : nullptr;
    if (scratch_frames_ < frames) {
        if (frames > std::numeric_limits<std::ptrdiff_t>::max() / sizeof(float) / channels_)
            return nullptr;
        // Freed rather than reallocated, since old scratch samples need not be kept.
        std::free(scratch_);
        scratch_ = static_cast<float *>(std::malloc(frames * channels_ * sizeof(float)));
        scratch_frames_ = scratch_ != nullptr ? frames : 0;
    }
    return scratch_;
}

bool output_buffer::commit(std::size_t frames) {
    if (in_scratch_ && frames > 0) {
        // Grows by what was made, not by what was reserved; the copy must come after it, as
        // growing may move the buffer.
        if (!make_room(frames))
            return false;
        std::memcpy(end(), scratch_, frames * channels_ * sizeof(float));
    }
    made_ += frames;
    return true;
}

bool output_buffer::make_room(std::size_t frames) {
    if (capacity_ - made_ >= frames)
        return true;
    const std::size_t limit = std::numeric_limits<std::ptrdiff_t>::max() / sizeof(float) / channels_;
    // Compared by subtraction so that a huge request cannot wrap round. The limit keeps the byte
    // count within ptrdiff_t.
    if (frames > limit - made_)
        return false;
    // Growing by at least half keeps repeated growth linear in the output.
    std::size_t wanted = std::max(made_ + frames, std::min(limit, capacity_ + capacity_ / 2));
    void *grown = std::realloc(data_, std::max<std::size_t>(wanted * channels_ * sizeof(float), 1));
    // A failed realloc leaves the old block valid, so data_ and capacity_ change only on success.
    // When 1000 full frames need 100 more, the new capacity is max(1100, 1500) = 1500.
    if (grown == nullptr)
        return false;
    data_ = static_cast<float *>(grown);
    capacity_ = wanted;
    return true;
}

py::array_t<float> output_buffer::release() {
    // Gives back unused room. If shrinking fails, the larger block is still good and is kept.
    if (made_ < capacity_ && made_ > 0) {
        if (void *shrunk = std::realloc(data_, made_ * channels_ * sizeof(float)))
            data_ = static_cast<float *>(shrunk);
    }
    // A capsule cannot hold a null pointer, so an output without a buffer still gets a small
    // block.
    float *data = data_ != nullptr ? data_ : static_cast<float *>(std::malloc(sizeof(float)));
    if (data == nullptr)
        throw std::bad_alloc();
    // From here the capsule is to free the memory, so the destructor must no longer see it.
    data_ = nullptr;
    capacity_ = 0;
    py::capsule owner(data, [](void *p) { std::free(p); });
    const auto frames = static_cast<py::ssize_t>(made_);
    const auto channels = static_cast<py::ssize_t>(channels_);
    return py::array_t<float>({frames, channels}, data, owner);
}

long chunk_room(long frames, double from, double to) {
    // Sized for the higher of the two ratios: 1000 frames going from 0.5 to 2 get 2064.
    const double room = std::ceil(static_cast<double>(frames) * std::max(from, to)) + 64.0;
    // Past the count a call can take, the chunk is simply converted by more calls.
    if (!(room < static_cast<double>(std::numeric_limits<long>::max() / 2)))
        return std::numeric_limits<long>::max() / 2;
    return static_cast<long>(room);
}

chunk_result convert_chunk(quilvane::converter &conv, const float *in, long frames, int channels, double ratio,
                           bool end_of_input, long room, output_buffer &out) {
    const auto per_frame = static_cast<std::size_t>(channels);
    long used_total = 0;
    for (;;) {
        float *into = out.reserve(static_cast<std::size_t>(room));
        if (into == nullptr)
            return {chunk_status::no_memory, SRC_E_OK};
        // May be zero: later calls then offer no input and only draw out what the converter still
        // holds.
        const auto left = static_cast<std::size_t>(frames - used_total);
        const std::span<const float> input(in + static_cast<std::size_t>(used_total) * per_frame, left * per_frame);
        quilvane::result made;
        try {
            made = conv.process(input, std::span<float>(into, static_cast<std::size_t>(room) * per_frame), ratio,
                                end_of_input);
        } catch (const quilvane::error &e) {
            return {chunk_status::library_error, e.code()};
        }
        used_total += made.input_frames_used;
        if (!out.commit(static_cast<std::size_t>(made.output_frames_made)))
            return {chunk_status::no_memory, SRC_E_OK};
        if (used_total == frames) {
            // At the end of input, only a call that makes nothing shows the converter is empty.
            // Before it, output short of the room is enough, while a full room may mean more is
            // waiting, so another call follows.
            if (end_of_input ? made.output_frames_made == 0 : made.output_frames_made < room)
                return {};
        } else if (made.input_frames_used == 0 && made.output_frames_made == 0) {
            // Input left, room given, and nothing done: calling again would
            // do nothing again.
            return {chunk_status::stuck, SRC_E_OK};
        }
    }
}

// Never returns: each failure has its exception, and a chunk that succeeded is a caller's mistake,
// reported as logic_error.
void raise_chunk_error(const chunk_result &result) {
    switch (result.status) {
    case chunk_status::library_error:
        throw quilvane::error(result.code);
    case chunk_status::no_memory:
        throw std::bad_alloc();
    case chunk_status::stuck:
        throw std::runtime_error("the converter neither used input nor made output; please report this");
    case chunk_status::ok:
        break;
    }
    throw std::logic_error("raise_chunk_error called for a chunk that succeeded");
}
