// Interleaved blocks between numpy and the library: the Python layer hands
// over C-ordered float32 arrays of frames x channels, and results go back
// the same way.
#ifndef QUILVANE_PY_BLOCKS_H
#define QUILVANE_PY_BLOCKS_H

#include <cstddef>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "quilvane.hpp"

using float_block = pybind11::array_t<float, pybind11::array::c_style>;

// Checks that a block holds frames of the given channel count and returns
// its frame count.
long block_frames(const float_block &block, int channels);

// Output that grows while the GIL is released (plain malloc, no Python
// objects) and is then handed to numpy without a copy.
class output_buffer {
public:
    // A channel count below 1 is refused by the library before any output.
    explicit output_buffer(int channels) : channels_(channels > 0 ? static_cast<std::size_t>(channels) : 1) {}
    ~output_buffer();
    output_buffer(const output_buffer &) = delete;
    output_buffer &operator=(const output_buffer &) = delete;

    // Makes room for at least `frames` more frames after the ones made;
    // false when the memory cannot be had.
    bool make_room(std::size_t frames);
    float *end() { return data_ + made_ * channels_; }
    void add(std::size_t frames) { made_ += frames; }

    // Where a call that may write up to `frames` frames writes them: after
    // the frames made when they fit, else in a scratch block, so that the
    // output grows by what the calls make rather than by the room each is
    // offered (draining calls, offered full room, mostly make nothing).
    // Null when the memory cannot be had.
    float *reserve(std::size_t frames);
    // Keeps the frames that the last reserved call made; false when the
    // memory cannot be had.
    bool commit(std::size_t frames);
    std::size_t made() const { return made_; }
    // The frames made, as a (frames, channels) array; needs the GIL.
    pybind11::array_t<float> release();

private:
    float *data_ = nullptr;
    float *scratch_ = nullptr;
    std::size_t scratch_frames_ = 0;
    bool in_scratch_ = false;
    std::size_t channels_;
    std::size_t capacity_ = 0;  // frames
    std::size_t made_ = 0;      // frames
};

// What converting a chunk came to.
enum class chunk_status { ok, library_error, no_memory, stuck };
struct chunk_result {
    chunk_status status = chunk_status::ok;
    int code = SRC_E_OK;
};

// The room offered to each call for a chunk of `frames` frames going from
// ratio `from` to `to`: what the chunk yields at the larger ratio, and a
// little more. Under a ratio ramp the room sets how far each call ramps, so
// it depends on nothing but the chunk and the two ratios.
long chunk_room(long frames, double from, double to);

// Converts a whole chunk in push mode, without the GIL: calls process(),
// each call offered `room` frames, until the chunk is used up and a call
// leaves room unfilled (all that the chunk yields) or, at the end of the
// input, until a call makes nothing (the stream drained).
chunk_result convert_chunk(quilvane::converter &conv, const float *in, long frames, int channels, double ratio,
                           bool end_of_input, long room, output_buffer &out);

// Raises the Python error for a failed chunk; the GIL must be held.
[[noreturn]] void raise_chunk_error(const chunk_result &result);

#endif
