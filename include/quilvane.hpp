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
 * Objects own their C converter and are move-only. Buffers are spans of
 * interleaved samples, their sizes multiples of the channel count.
 *
 * Errors: every failure this layer reports is a quilvane::error (a
 * std::runtime_error), so one catch clause takes them all. code() is the
 * library's code for the kind of failure, what() the library's message, or
 * the layer's own where it can say more: a buffer holding a partial frame
 * (SRC_E_SIZE_MISMATCH), too many channels for the converter
 * (SRC_E_CHANNELS), an object moved from or released (SRC_E_NULL_STATE).
 * An exception thrown by a pull converter's supply function leaves read()
 * as it was thrown, and std::bad_alloc may leave a constructor.
 *
 * Converter names: converter_from_name("best") and the others users type;
 * converter_names lists the canonical ones.
 *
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

#include <array>
#include <climits>
#include <concepts>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <ranges>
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

// Every failure the layer reports: the library's code for its kind, and the
// library's message or the layer's own.
class error : public std::runtime_error {
public:
    explicit error(int code) : std::runtime_error(message(code)), code_(code) {}
    error(int code, const std::string &what) : std::runtime_error(what), code_(code) {}
    [[nodiscard]] int code() const noexcept { return code_; }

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
        throw error(SRC_E_SIZE_MISMATCH, std::string(what) + " holds a partial frame (" + std::to_string(samples) +
                                             " samples for " + std::to_string(channels) + " channels)");
    const std::size_t frames = samples / per_frame;
    // A long may be narrower than a size (32-bit targets); such a buffer is
    // simply used in part.
    return frames > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(frames);
}

inline std::string_view text_or_empty(const char *text) { return text != nullptr ? text : std::string_view(); }

inline bool is_sinc(int type) { return type >= SRC_CONV_SINC_BEST && type <= SRC_CONV_SINC_FASTEST; }

// The library has one text for every refused channel count, "Channel count
// must be >= 1.", which misleads for a count that is too large.
inline error creation_error(int code, int type, int channels) {
    if (code != SRC_E_CHANNELS || channels < 1)
        return error(code);
    if (is_sinc(type))
        return error(code, "at most 128 channels for the band-limited converters (best, medium, fastest); " +
                               std::to_string(channels) + " asked");
    return error(code, "too many channels for this converter: " + std::to_string(channels));
}

inline void check_creation(int code, int type, int channels) {
    if (code != SRC_E_OK)
        throw creation_error(code, type, channels);
}

inline error moved_from() { return error(SRC_E_NULL_STATE, "the converter was moved from or released"); }

// An empty span's pointer may lie anywhere, even inside the output buffer,
// where the library would see an overlap: an empty input is always handed
// over at this address of its own.
inline constexpr float no_input[1] = {0.0f};
inline const float *input_pointer(std::span<const float> input) {
    return input.empty() ? no_input : input.data();
}

}  // namespace detail

[[nodiscard]] inline std::string_view version() { return src_get_version(); }
[[nodiscard]] inline bool is_valid_ratio(double ratio) noexcept { return src_is_valid_ratio(ratio) != 0; }
// The library's name and description; empty for an unknown id.
[[nodiscard]] inline std::string_view name(converter_type type) {
    return detail::text_or_empty(src_get_name(static_cast<int>(type)));
}
[[nodiscard]] inline std::string_view description(converter_type type) {
    return detail::text_or_empty(src_get_description(static_cast<int>(type)));
}

// The names users type for the converters, in one table: first the
// canonical name of each converter, in the order of the ids, then the other
// spellings and the ids themselves.
struct converter_alias {
    std::string_view name;
    converter_type type;
};
inline constexpr converter_alias converter_aliases[] = {
    {"best", converter_type::sinc_best},
    {"medium", converter_type::sinc_medium},
    {"fastest", converter_type::sinc_fastest},
    {"zoh", converter_type::zoh},
    {"linear", converter_type::linear},
    {"sinc-best", converter_type::sinc_best},
    {"sinc-medium", converter_type::sinc_medium},
    {"sinc-fastest", converter_type::sinc_fastest},
    {"hold", converter_type::zoh},
    {"0", converter_type::sinc_best},
    {"1", converter_type::sinc_medium},
    {"2", converter_type::sinc_fastest},
    {"3", converter_type::zoh},
    {"4", converter_type::linear},
};

// The canonical names, indexed by id: the table's first rows.
inline constexpr std::array<std::string_view, 5> converter_names = [] {
    std::array<std::string_view, 5> names{};
    for (std::size_t id = 0; id < names.size(); ++id) {
        if (static_cast<std::size_t>(converter_aliases[id].type) != id)
            throw "the canonical names must come first, in the order of the ids";  // fails the compile
        names[id] = converter_aliases[id].name;
    }
    return names;
}();

// The converter a name selects (exactly as written: lower case, no blanks),
// or nothing.
[[nodiscard]] constexpr std::optional<converter_type> converter_from_name(std::string_view name) noexcept {
    for (const converter_alias &alias : converter_aliases)
        if (alias.name == name)
            return alias.type;
    return std::nullopt;
}

// The canonical name of a converter; empty for an unknown id.
[[nodiscard]] constexpr std::string_view canonical_name(converter_type type) noexcept {
    const int id = static_cast<int>(type);
    return id >= 0 && id < static_cast<int>(converter_names.size()) ? converter_names[static_cast<std::size_t>(id)]
                                                                    : std::string_view();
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
            throw detail::creation_error(code != SRC_E_OK ? code : SRC_E_NOMEM, static_cast<int>(type), channels);
        channels_ = channels;
    }

    // Takes ownership of a push-mode object made by src_new or src_clone.
    [[nodiscard]] static converter adopt(SRC_STATE *state) { return converter(state); }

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
    [[nodiscard]] converter clone() const {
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
    [[nodiscard]] result process(std::span<const float> input, std::span<float> output, double ratio,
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
    [[nodiscard]] SRC_STATE *release() noexcept {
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
            throw detail::moved_from();
        return state_;
    }

    SRC_STATE *state_ = nullptr;
    int channels_ = 0;
};

// Converts one block as a whole stream, at one ratio.
[[nodiscard]] inline result simple(converter_type type, int channels, std::span<const float> input,
                                   std::span<float> output, double ratio) {
    SRC_DATA data{};
    data.data_in = detail::input_pointer(input);
    data.data_out = output.data();
    data.in_frames = detail::frames_of(input.size(), channels, "the input");
    data.out_frames = detail::frames_of(output.size(), channels, "the output");
    data.ratio = ratio;
    detail::check_creation(src_simple(&data, static_cast<int>(type), channels), static_cast<int>(type), channels);
    const auto made = static_cast<std::size_t>(data.out_frames_made) * static_cast<std::size_t>(channels);
    return {data.in_frames_used, data.out_frames_made, output.first(made)};
}

// What a pull converter's supply function may return: a block of samples
// that stays alive after the call, as a span or another borrowed range, or a
// reference to a container that outlives it. A container returned by value
// (a std::vector, say) dies with the call and would leave the converter
// reading freed memory: such a supply function is refused at compile time.
template <class Block>
concept supplied_block = std::is_convertible_v<Block, std::span<const float>> &&
                         (std::is_lvalue_reference_v<Block> || std::ranges::borrowed_range<Block>);

template <class Supply>
concept supply_function = std::invocable<Supply &> && supplied_block<std::invoke_result_t<Supply &>>;

// Pull mode: the caller asks for output and the converter calls a supply
// function for input as it needs it. The supply function is any callable
// taking no argument and returning the next block of interleaved samples
// (supplied_block above); an empty block ends the input. A block must stay
// readable and unchanged until the supply function is called again, or the
// converter is reset or destroyed.
//
// The layer runs the library's pull loop itself over a push-mode object
// (get()), so that it can keep the stream when the supply function throws:
// the exception leaves read() as it was thrown, the input supplied before it
// stays pending, and the next read() asks the supply function again. When
// that read() had already written frames, it returns them, and the exception
// leaves the next read() instead. Reading on gives the stream the converter
// would have given without the exception. A failure of the conversion itself
// makes read() throw quilvane::error, and it keeps throwing that error until
// reset().
template <class Supply>
class pull_converter {
    // A check rather than a constraint, so that every compiler says why.
    static_assert(supply_function<Supply>,
                  "the supply function must return a block of floats that outlives the call: a std::span, or a "
                  "reference to a container it keeps alive; a container returned by value dies with the call");

public:
    pull_converter(converter_type type, int channels, Supply supply)
        : conv_(type, channels), supply_(std::make_unique<Supply>(std::move(supply))) {}

    pull_converter(pull_converter &&other) noexcept
        : conv_(std::move(other.conv_)),
          supply_(std::move(other.supply_)),
          pending_(std::exchange(other.pending_, {})),
          failure_(std::exchange(other.failure_, SRC_E_OK)),
          thrown_(std::exchange(other.thrown_, nullptr)) {}
    pull_converter &operator=(pull_converter &&other) noexcept {
        if (this != &other) {
            conv_ = std::move(other.conv_);
            supply_ = std::move(other.supply_);
            pending_ = std::exchange(other.pending_, {});
            failure_ = std::exchange(other.failure_, SRC_E_OK);
            thrown_ = std::exchange(other.thrown_, nullptr);
        }
        return *this;
    }
    pull_converter(const pull_converter &) = delete;
    pull_converter &operator=(const pull_converter &) = delete;
    ~pull_converter() = default;

    // Fills the output with up to its size in frames, at the given ratio;
    // returns the part written, shorter than the output only at the end of
    // the stream (or before an exception of the supply function, above).
    [[nodiscard]] std::span<float> read(std::span<float> output, double ratio) {
        SRC_STATE *state = live();
        if (thrown_)
            std::rethrow_exception(std::exchange(thrown_, nullptr));
        if (failure_ != SRC_E_OK)
            throw error(failure_);
        // A bad ratio is the caller's mistake, not the stream's: refused
        // before anything is supplied or converted.
        if (!is_valid_ratio(ratio))
            throw error(SRC_E_RATIO_RANGE);
        const int channels = conv_.channels();
        const long frames = detail::frames_of(output.size(), channels, "the output");
        if (frames == 0)
            return output.first(0);

        // The library's pull loop, pass for pass: the supply function is
        // asked only when the input in hand is used up, and its empty block
        // ends the input for the rest of this read.
        SRC_DATA block{};
        block.data_out = output.data();
        block.out_frames = frames;
        block.ratio = ratio;
        long total = 0;
        for (;;) {
            if (pending_.empty()) {
                try {
                    pending_ = take_block(channels);
                } catch (...) {
                    if (total == 0)
                        throw;
                    thrown_ = std::current_exception();
                    break;
                }
                if (pending_.empty())
                    block.end_of_input = 1;
            }
            block.data_in = detail::input_pointer(pending_);
            block.in_frames = detail::frames_of(pending_.size(), channels, "a supplied block");
            const int code = src_process(state, &block);
            if (code != SRC_E_OK) {
                // The input of the failed pass stays pending; the frames of
                // earlier passes are the caller's.
                failure_ = code;
                if (total == 0)
                    throw error(code);
                break;
            }
            const auto per_frame = static_cast<std::size_t>(channels);
            pending_ = pending_.subspan(static_cast<std::size_t>(block.in_frames_used) * per_frame);
            block.data_out += static_cast<std::size_t>(block.out_frames_made) * per_frame;
            block.out_frames -= block.out_frames_made;
            total += block.out_frames_made;
            if ((block.end_of_input != 0 && block.out_frames_made == 0) || total >= frames)
                break;
            // A pass that neither consumes nor produces would repeat itself.
            if (block.in_frames_used == 0 && block.out_frames_made == 0)
                break;
        }
        return output.first(static_cast<std::size_t>(total) * static_cast<std::size_t>(channels));
    }

    // Starts a new stream: pending input, a kept failure and a kept exception
    // are dropped, and the supply function is asked again on the next read.
    void reset() {
        live();
        conv_.reset();
        pending_ = {};
        failure_ = SRC_E_OK;
        thrown_ = nullptr;
    }

    int channels() const noexcept { return conv_.channels(); }
    // The push-mode object the layer drives; null once moved from.
    SRC_STATE *get() const noexcept { return conv_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(conv_); }
    Supply &supply() {
        if (!supply_)
            throw detail::moved_from();
        return *supply_;
    }

private:
    SRC_STATE *live() const {
        if (!conv_)
            throw detail::moved_from();
        return conv_.get();
    }

    // The next block, checked before it becomes pending: a partial frame is
    // refused like an exception of the supply function, and nothing of it is
    // converted.
    std::span<const float> take_block(int channels) {
        const std::span<const float> block = (*supply_)();
        detail::frames_of(block.size(), channels, "a supplied block");
        return block;
    }

    converter conv_;
    // On the heap, so that a move never needs Supply to move.
    std::unique_ptr<Supply> supply_;
    std::span<const float> pending_;
    int failure_ = SRC_E_OK;
    std::exception_ptr thrown_;
};

}  // namespace quilvane

#endif /* C++20 */
#endif /* QUILVANE_HPP */
