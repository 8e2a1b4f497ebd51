/*
 * quilvane for C++: a header-only layer over the C interface of quilvane.h.
 *
 *   quilvane::converter c(quilvane::converter_type::sinc_medium, 2);
 *   auto r = c.process(input, output, 48000.0 / 44100.0);   // spans of samples
 *   // r.input_frames_used, r.output_frames_made, r.output (the part written)
 *
 *   quilvane::pull_converter p(quilvane::converter_type::linear, 1,
 *       [&]() -> std::span<const float> { return next_block(); });
 *   auto got = p.read(output, 2.0);
 *
 * Objects own their C converter and are move-only; failures throw
 * quilvane::error, which carries the library's code and message. Buffers are
 * spans of interleaved samples, their sizes multiples of the channel count.
 * Nothing here is compiled into the library or exported from it.
 */
#ifndef QUILVANE_HPP
#define QUILVANE_HPP

// Said plainly, rather than through the errors of the code below (std::span
// and the rest).
#if __cplusplus < 202002L
#error "quilvane.hpp needs C++20: compile with -std=c++20, or in CMake link quilvane::cxx"
#else

#include "quilvane.h"

#include <climits>
#include <cstddef>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quilvane {

enum class converter_type : int {
    sinc_best = SRC_CONV_SINC_BEST,
    sinc_medium = SRC_CONV_SINC_MEDIUM,
    sinc_fastest = SRC_CONV_SINC_FASTEST,
    zoh = SRC_CONV_ZOH,
    linear = SRC_CONV_LINEAR,
};

// A failure reported by the library: its code and its message.
class error : public std::runtime_error {
public:
    explicit error(int code) : std::runtime_error(message(code)), code_(code) {}
    int code() const noexcept { return code_; }

    static std::string message(int code) {
        const char *text = src_strerror(code);
        return text != nullptr ? std::string(text) : "Unknown error code " + std::to_string(code) + ".";
    }

private:
    int code_;
};

namespace detail {

inline void check(int code) {
    if (code != SRC_E_OK)
        throw error(code);
}

// Whole frames in a buffer of samples; a partial frame is a caller's mistake,
// not something to round away silently.
inline long frames_of(std::size_t samples, int channels, const char *what) {
    if (channels < 1)
        return 0;  // no frames at all; the library refuses the channel count
    const auto per_frame = static_cast<std::size_t>(channels);
    if (samples % per_frame != 0)
        throw std::invalid_argument(std::string(what) + " holds a partial frame");
    const std::size_t frames = samples / per_frame;
    // A long may be narrower than a size (32-bit targets); such a buffer is
    // simply used in part.
    return frames > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(frames);
}

inline std::string_view text_or_empty(const char *text) { return text != nullptr ? text : std::string_view(); }

// An empty span may hold a null pointer, and the library treats a null input
// as "no input yet": a sinc converter would never drain. An empty input is
// always handed over as this valid address instead.
inline constexpr float no_input[1] = {0.0f};
inline const float *input_pointer(std::span<const float> input) {
    return input.empty() ? no_input : input.data();
}

}  // namespace detail

inline std::string_view version() { return src_get_version(); }
inline bool is_valid_ratio(double ratio) noexcept { return src_is_valid_ratio(ratio) != 0; }
// Empty for an unknown id.
inline std::string_view name(converter_type type) { return detail::text_or_empty(src_get_name(static_cast<int>(type))); }
inline std::string_view description(converter_type type) {
    return detail::text_or_empty(src_get_description(static_cast<int>(type)));
}

// What one conversion call did.
struct result {
    long input_frames_used = 0;
    long output_frames_made = 0;
    std::span<float> output;  // the samples written, at the start of the output buffer
};

// Push mode: the caller hands over blocks of input and room for output.
class converter {
public:
    converter(converter_type type, int channels) {
        int code = SRC_E_OK;
        state_ = src_new(static_cast<int>(type), channels, &code);
        if (state_ == nullptr)
            throw error(code != SRC_E_OK ? code : SRC_E_NOMEM);
        channels_ = channels;
    }

    // Takes ownership of a push-mode object made by src_new or src_clone.
    static converter adopt(SRC_STATE *state) { return converter(state); }

    converter(converter &&other) noexcept
        : state_(std::exchange(other.state_, nullptr)), channels_(std::exchange(other.channels_, 0)) {}
    converter &operator=(converter &&other) noexcept {
        if (this != &other) {
            src_delete(state_);
            state_ = std::exchange(other.state_, nullptr);
            channels_ = std::exchange(other.channels_, 0);
        }
        return *this;
    }
    converter(const converter &) = delete;
    converter &operator=(const converter &) = delete;
    ~converter() { src_delete(state_); }

    // An independent copy with the whole stream state: fed the same further
    // blocks, it gives the same output.
    converter clone() const {
        int code = SRC_E_OK;
        SRC_STATE *copy = src_clone(live(), &code);
        if (copy == nullptr)
            throw error(code != SRC_E_OK ? code : SRC_E_NOMEM);
        return converter(copy);
    }

    // Converts what fits of the input into the output, moving the ratio in
    // force to the given one across the block. With end_of_input the
    // converter drains what it holds back; keep calling with an empty input
    // until no more frames come.
    result process(std::span<const float> input, std::span<float> output, double ratio,
                   bool end_of_input = false) {
        SRC_STATE *state = live();
        SRC_DATA data{};
        data.data_in = detail::input_pointer(input);
        data.data_out = output.data();
        data.in_frames = detail::frames_of(input.size(), channels_, "the input");
        data.out_frames = detail::frames_of(output.size(), channels_, "the output");
        data.end_of_input = end_of_input ? 1 : 0;
        data.ratio = ratio;
        detail::check(src_process(state, &data));
        const auto made = static_cast<std::size_t>(data.out_frames_made) * static_cast<std::size_t>(channels_);
        return {data.in_frames_used, data.out_frames_made, output.first(made)};
    }

    // Starts a new stream on the same converter.
    void reset() { detail::check(src_reset(live())); }
    // The next block starts at this ratio instead of ramping to it.
    void set_ratio(double ratio) { detail::check(src_set_ratio(live(), ratio)); }

    int channels() const noexcept { return channels_; }
    // Null once moved from or released.
    SRC_STATE *get() const noexcept { return state_; }
    explicit operator bool() const noexcept { return state_ != nullptr; }
    // Gives up ownership; the caller then frees the object with src_delete.
    SRC_STATE *release() noexcept {
        channels_ = 0;
        return std::exchange(state_, nullptr);
    }

private:
    explicit converter(SRC_STATE *state) : state_(state), channels_(src_get_channels(state)) {
        if (state_ == nullptr)
            throw error(SRC_E_NULL_STATE);
    }
    SRC_STATE *live() const {
        if (state_ == nullptr)
            throw error(SRC_E_NULL_STATE);
        return state_;
    }

    SRC_STATE *state_ = nullptr;
    int channels_ = 0;
};

// Converts one block as a whole stream, at one ratio.
inline result simple(converter_type type, int channels, std::span<const float> input,
                     std::span<float> output, double ratio) {
    SRC_DATA data{};
    data.data_in = detail::input_pointer(input);
    data.data_out = output.data();
    data.in_frames = detail::frames_of(input.size(), channels, "the input");
    data.out_frames = detail::frames_of(output.size(), channels, "the output");
    data.ratio = ratio;
    detail::check(src_simple(&data, static_cast<int>(type), channels));
    const auto made = static_cast<std::size_t>(data.out_frames_made) * static_cast<std::size_t>(channels);
    return {data.in_frames_used, data.out_frames_made, output.first(made)};
}

// Pull mode: the caller asks for output and the converter calls a supply
// function for input as it needs it. The supply function is any callable
// taking no argument and returning the next block of interleaved samples as
// something convertible to std::span<const float>; an empty block ends the
// input. A block must stay readable and unchanged until the supply function
// is called again, or the converter is reset or destroyed.
//
// An exception thrown by the supply function ends the stream: the converter
// is reset and the exception leaves read(). A failure of the conversion
// itself makes read() throw quilvane::error, and it keeps throwing that
// error until reset().
template <class Supply>
class pull_converter {
    static_assert(std::is_convertible_v<std::invoke_result_t<Supply &>, std::span<const float>>,
                  "the supply function must return a block of samples (std::span<const float>)");

public:
    pull_converter(converter_type type, int channels, Supply supply)
        : feed_(std::make_unique<feeder>(std::move(supply), channels)) {
        int code = SRC_E_OK;
        state_ = src_callback_new(&feeder::call, static_cast<int>(type), channels, &code, feed_.get());
        if (state_ == nullptr)
            throw error(code != SRC_E_OK ? code : SRC_E_NOMEM);
    }

    // The supply function lives on the heap, so the pointer the library holds
    // to it survives a move of this object.
    pull_converter(pull_converter &&other) noexcept
        : feed_(std::move(other.feed_)),
          state_(std::exchange(other.state_, nullptr)),
          failure_(std::exchange(other.failure_, SRC_E_OK)) {}
    pull_converter &operator=(pull_converter &&other) noexcept {
        if (this != &other) {
            src_delete(state_);
            feed_ = std::move(other.feed_);
            state_ = std::exchange(other.state_, nullptr);
            failure_ = std::exchange(other.failure_, SRC_E_OK);
        }
        return *this;
    }
    pull_converter(const pull_converter &) = delete;
    pull_converter &operator=(const pull_converter &) = delete;
    ~pull_converter() { src_delete(state_); }

    // Fills the output with up to its size in frames, at the given ratio;
    // returns the part written, shorter than the output only at the end of
    // the stream.
    std::span<float> read(std::span<float> output, double ratio) {
        SRC_STATE *state = live();
        if (failure_ != SRC_E_OK)
            throw error(failure_);
        // A bad ratio is the caller's mistake, not the stream's: refused
        // here, before the library would record it.
        if (!is_valid_ratio(ratio))
            throw error(SRC_E_RATIO_RANGE);
        const int channels = feed_->channels;
        const long frames = detail::frames_of(output.size(), channels, "the output");
        if (frames == 0)
            return output.first(0);
        const long got = src_callback_read(state, ratio, frames, output.data());
        if (feed_->thrown) {
            std::exception_ptr thrown = std::exchange(feed_->thrown, nullptr);
            src_reset(state);
            std::rethrow_exception(thrown);
        }
        // The recorded code is 0 here before every call (a failure stops all
        // reading until reset), so a code now is this call's failure.
        if (got == 0 && src_error(state) != SRC_E_OK) {
            failure_ = src_error(state);
            throw error(failure_);
        }
        return output.first(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels));
    }

    // Starts a new stream: pending input is dropped and the supply function
    // is asked again on the next read.
    void reset() {
        detail::check(src_reset(live()));
        failure_ = SRC_E_OK;
    }

    int channels() const noexcept { return feed_ ? feed_->channels : 0; }
    SRC_STATE *get() const noexcept { return state_; }
    explicit operator bool() const noexcept { return state_ != nullptr; }
    Supply &supply() { return feed_->supply; }

private:
    struct feeder {
        feeder(Supply s, int c) : supply(std::move(s)), channels(c) {}
        Supply supply;
        int channels;
        std::exception_ptr thrown;

        // No exception may cross the library's C frames: it is kept and
        // rethrown by read(), and the input ends here.
        static long call(void *self, float **data) noexcept {
            auto *f = static_cast<feeder *>(self);
            try {
                const std::span<const float> block = f->supply();
                const long frames = detail::frames_of(block.size(), f->channels, "a supplied block");
                if (frames > 0)
                    *data = const_cast<float *>(block.data());  // the library only reads it
                return frames;
            } catch (...) {
                f->thrown = std::current_exception();
                return 0;
            }
        }
    };

    SRC_STATE *live() const {
        if (state_ == nullptr)
            throw error(SRC_E_NULL_STATE);
        return state_;
    }

    std::unique_ptr<feeder> feed_;
    SRC_STATE *state_ = nullptr;
    int failure_ = SRC_E_OK;
};

}  // namespace quilvane

#endif /* C++20 */
#endif /* QUILVANE_HPP */
