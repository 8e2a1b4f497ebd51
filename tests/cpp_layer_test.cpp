// The header-only C++ layer: it must give exactly what the C interface gives,
// own its objects through moves, and turn every failure into an exception
// with the library's own message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "quilvane.hpp"

namespace quilvane {
// Test names and messages show the converter id.
inline void PrintTo(converter_type type, std::ostream *os) { *os << static_cast<int>(type); }
}  // namespace quilvane

namespace {

using quilvane::converter_type;

// Samples are interleaved by frame. Channel c carries a sine of 0.05 * (c + 1) radians per frame,
// so stereo gets 0.05 on the left and 0.10 on the right: a converter that swapped or mixed
// channels would change the samples and fail the comparisons.
std::vector<float> test_signal(long frames, int channels) {
    std::vector<float> out(static_cast<std::size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i * channels + c)] =
                static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i) * (c + 1)));
    return out;
}

// Compares bytes, not values, so +0.0 and -0.0 count as different and equal NaN patterns as equal.
// Sizes are compared first, which keeps memcmp inside both buffers, and the empty case skips
// memcmp because an empty vector may hand out a null pointer.
bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The whole stream through the C interface, cut into blocks of in_block
// frames with out_block frames of room per call, ratio changing halfway.
std::vector<float> c_stream(SRC_STATE *state, const std::vector<float> &in, int channels, long in_block,
                            long out_block, double r0, double r1) {
    std::vector<float> out, room(static_cast<std::size_t>(out_block * channels));
    const long total = static_cast<long>(in.size()) / channels;
    long used = 0;
    // The cap on calls turns a converter that makes no progress into a wrong result instead of a
    // test that hangs.
    for (int call = 0; call < 10000; ++call) {
        SRC_DATA d{};
        d.data_in = in.data() + used * channels;
        d.in_frames = std::min(in_block, total - used);
        d.data_out = room.data();
        d.out_frames = out_block;
        // Set as soon as the offered block reaches the last frame, not first when nothing is left:
        // with 700 frames and blocks of 97, a call at used = 679 offers 21 frames and already
        // carries the flag. It stays set on later calls, since what remains always fits in one
        // block.
        d.end_of_input = used + d.in_frames == total;
        // The change is tied to the call number, not to a position in the stream. Two runs
        // therefore match only if they use the same block and room sizes and count their calls
        // from the same start.
        d.ratio = call < 8 ? r0 : r1;
        // A failure gives an empty vector, which the caller must reject before comparing;
        // otherwise two failed runs would look equal.
        if (src_process(state, &d) != 0)
            return {};
        // Advances by the frames consumed, not by those offered, so a block cut short by lack of
        // output room is offered again from its first unread frame.
        used += d.in_frames_used;
        out.insert(out.end(), room.begin(), room.begin() + d.out_frames_made * channels);
        // No output alone does not end the stream, because a converter may take input before it
        // can make a frame. Both conditions together mean that the tail has been drained.
        if (d.end_of_input && d.out_frames_made == 0)
            break;
    }
    return out;
}

// The same through the C++ layer, from call number first_call on.
std::vector<float> cpp_stream(quilvane::converter &conv, std::span<const float> in, long in_block,
                              long out_block, double r0, double r1, int first_call = 0) {
    const int channels = conv.channels();
    std::vector<float> out, room(static_cast<std::size_t>(out_block * channels));
    std::span<const float> rest(in);
    // Starting at first_call keeps the ratio change at the same call as in an uncut run: a caller
    // that has already made call 0 itself passes 1, and the switch to r1 still comes at call 8.
    for (int call = first_call; call < 10000; ++call) {
        const auto offered = rest.first(std::min(rest.size(), static_cast<std::size_t>(in_block * channels)));
        // Span sizes are in samples, frames times channels, on both sides. The result is the same
        // flag that c_stream computes from used + in_frames == total.
        const bool end = offered.size() == rest.size();
        const quilvane::result r = conv.process(offered, room, call < 8 ? r0 : r1, end);
        // The returned span must be a view of the caller's own buffer, starting at its first
        // sample and covering exactly the frames made, not the whole room.
        EXPECT_EQ(r.output.data(), room.data());
        EXPECT_EQ(r.output.size(), static_cast<std::size_t>(r.output_frames_made * channels));
        rest = rest.subspan(static_cast<std::size_t>(r.input_frames_used * channels));
        out.insert(out.end(), r.output.begin(), r.output.end());
        if (end && r.output_frames_made == 0)
            break;
    }
    return out;
}

// ---- errors --------------------------------------------------------------

TEST(CppLayerErrors, CarryTheLibrarysCodeAndMessage) {
    for (int code : {SRC_E_NOMEM, SRC_E_OVERLAP, SRC_E_MODE, SRC_E_MAX}) {
        const quilvane::error e(code);
        EXPECT_EQ(e.code(), code);
        EXPECT_STREQ(e.what(), src_strerror(code));
    }
    // A code without a message still gives a readable text.
    EXPECT_EQ(std::string(quilvane::error(SRC_E_MAX + 1).what()), "Unknown error code 24.");
    EXPECT_EQ(std::string(quilvane::error(-3).what()), "Unknown error code -3.");
}

// The creation code, with the library's message, except where that message
// misleads: a count above 128 is not refused for being below 1.
TEST(CppLayerErrors, CreationFailuresThrowTheCreationCode) {
    const char *too_many =
        "at most 128 channels for the band-limited converters (best, medium, fastest); 129 asked";
    // The row with id 9 and 129 channels is wrong in its id whichever way the count is judged, and
    // it expects the converter code: the id is checked before the channel count. The rows with 0
    // and -2 keep the library's own text, as those counts really are below 1.
    struct Case {
        int type, channels, code;
        const char *message;  // null: the library's
    } cases[] = {
        {5, 1, SRC_E_BAD_CONVERTER, nullptr},
        {-1, 1, SRC_E_BAD_CONVERTER, nullptr},
        {9, 129, SRC_E_BAD_CONVERTER, nullptr},
        {SRC_CONV_LINEAR, 0, SRC_E_CHANNELS, nullptr},
        {SRC_CONV_ZOH, -2, SRC_E_CHANNELS, nullptr},
        {SRC_CONV_SINC_BEST, 0, SRC_E_CHANNELS, nullptr},
        {SRC_CONV_SINC_BEST, 129, SRC_E_CHANNELS, too_many},
        {SRC_CONV_SINC_MEDIUM, 129, SRC_E_CHANNELS, too_many},
        {SRC_CONV_SINC_FASTEST, 129, SRC_E_CHANNELS, too_many},
    };
    // Both buffers hold whole frames for the largest count tried, 129: 2 frames of input and 4 of
    // output. The refusal can then come only from the id or the count, not from a partial frame.
    const std::vector<float> in(129 * 2);
    std::vector<float> out(129 * 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ", " + std::to_string(c.channels) + " channels");
        // Held as a std::string so that the comparison with what() below goes by content and not
        // by pointer.
        const std::string expected = c.message != nullptr ? c.message : src_strerror(c.code);
        // Every way the layer creates a converter says the same.
        const std::function<void()> creations[] = {
            [&] { quilvane::converter conv(static_cast<converter_type>(c.type), c.channels); },
            [&] {
                // The supply is valid and merely empty, so the exception has to come from the
                // constructor itself; nothing is read here.
                quilvane::pull_converter p(static_cast<converter_type>(c.type), c.channels,
                                           [] { return std::span<const float>(); });
            },
            [&] {
                // One frame of input. For a count of 0 or -2 one sample is taken instead, since a
                // negative count converted to size_t would be huge and first() would run past the
                // end of the span.
                const std::size_t samples = c.channels > 0 ? static_cast<std::size_t>(c.channels) : 1;
                (void)quilvane::simple(static_cast<converter_type>(c.type), c.channels,
                                       std::span<const float>(in).first(samples), out, 1.0);
            },
        };
        for (const auto &create : creations) {
            try {
                create();
                ADD_FAILURE() << "created the converter";
            } catch (const quilvane::error &e) {
                EXPECT_EQ(e.code(), c.code);
                EXPECT_EQ(e.what(), expected);
            }
        }
    }
    // 128 is the last count the band-limited converters take.
    EXPECT_EQ(quilvane::converter(converter_type::sinc_fastest, 128).channels(), 128);
    // Hold and linear refuse large counts only where long has 32 bits.
    if (sizeof(long) == 4) {
        // The count is a power of two, 2 to the 20th. The expected text is the layer's wording
        // with the refused count in it, under the same code as the other channel errors.
        try {
            quilvane::converter conv(converter_type::zoh, 1048576);
            ADD_FAILURE() << "created a hold with 1048576 channels";
        } catch (const quilvane::error &e) {
            EXPECT_EQ(e.code(), SRC_E_CHANNELS);
            EXPECT_STREQ(e.what(), "too many channels for this converter: 1048576");
        }
    }
}

TEST(CppLayerErrors, LookupsOfUnknownIdsAreEmpty) {
    EXPECT_TRUE(quilvane::name(static_cast<converter_type>(5)).empty());
    EXPECT_TRUE(quilvane::description(static_cast<converter_type>(-1)).empty());
    // The 14 characters compared are exactly the name, the hyphen and the version number; whatever
    // follows them in the string is left open.
    EXPECT_EQ(quilvane::version().substr(0, 14), "quilvane-0.2.2");
    EXPECT_TRUE(quilvane::is_valid_ratio(256.0));
    // Each ordered comparison with NaN is false, so a range check that only looked for values too
    // small or too large would let it through.
    EXPECT_FALSE(quilvane::is_valid_ratio(std::nan("")));
}

// ---- push mode, on every converter ----------------------------------------

class CppLayerPush : public ::testing::TestWithParam<converter_type> {};

TEST_P(CppLayerPush, NameAndDescriptionAreTheLibrarys) {
    const int id = static_cast<int>(GetParam());
    // Checked with ASSERT because the next line reads the C string, and reading a null pointer as
    // a string is undefined.
    ASSERT_NE(src_get_name(id), nullptr);
    EXPECT_EQ(quilvane::name(GetParam()), src_get_name(id));
    EXPECT_EQ(quilvane::description(GetParam()), src_get_description(id));
}

// Runs one stream through both interfaces with the same cuts. At ratio 1.37 a block of 97 frames
// asks for about 132 frames and the room of 64 limits the call; at 0.61 it asks for about 59 and
// the input limits it. The first 8 calls make at most 512 frames, worth about 374 of the 700 input
// frames, so the ratio changes inside the stream.
TEST_P(CppLayerPush, StreamEqualsTheCInterfaceToTheBit) {
    const int channels = 2;
    const std::vector<float> in = test_signal(700, channels);
    int code = -1;
    SRC_STATE *c = src_new(static_cast<int>(GetParam()), channels, &code);
    ASSERT_NE(c, nullptr) << src_strerror(code);
    const std::vector<float> expected = c_stream(c, in, channels, 97, 64, 1.37, 0.61);
    src_delete(c);
    // Guards the comparisons that follow: c_stream answers a failed call with an empty vector.
    ASSERT_FALSE(expected.empty());

    quilvane::converter conv(GetParam(), channels);
    EXPECT_TRUE(same_bits(cpp_stream(conv, in, 97, 64, 1.37, 0.61), expected));
    // A reset starts the same stream again.
    conv.reset();
    // The second run uses the same converter object, so samples, position or ratio left over from
    // the first run would show up as a difference.
    EXPECT_TRUE(same_bits(cpp_stream(conv, in, 97, 64, 1.37, 0.61), expected));
}

// Compares an unbroken run with one whose converter is moved twice after its first call. The
// stream state lives in the library object behind the pointer, so a move must carry that pointer
// over and leave the source empty.
TEST_P(CppLayerPush, MovesHandOverTheStream) {
    const int channels = 1;
    const std::vector<float> in = test_signal(400, channels);
    quilvane::converter reference(GetParam(), channels);
    const std::vector<float> expected = cpp_stream(reference, in, 50, 40, 0.8, 2.5);

    quilvane::converter first(GetParam(), channels);
    std::vector<float> room(40);
    // Repeats by hand what call 0 of the reference run does: 50 input frames, room for 40, ratio
    // 0.8. The tail is then started at call 1 and at the first frame this call did not consume.
    // With one channel, frames and samples are the same number, so no multiplication is needed
    // there.
    const quilvane::result head = first.process(std::span<const float>(in).first(50), room, 0.8);
    std::vector<float> got(head.output.begin(), head.output.end());
    SRC_STATE *const object = first.get();

    quilvane::converter second(std::move(first));
    EXPECT_EQ(second.get(), object);
    // A moved-from converter is false, holds a null pointer and reports 0 channels. It can still
    // be called, but a conversion must throw the null-state code instead of converting.
    EXPECT_FALSE(first);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(first.channels(), 0);
    try {
        (void)first.process({}, {}, 1.0);
        ADD_FAILURE() << "a moved-from converter converted";
    } catch (const quilvane::error &e) {
        EXPECT_EQ(e.code(), SRC_E_NULL_STATE);
    }

    // The target already owns a converter, so this covers move assignment over a live object,
    // where the construction of second had nothing to replace.
    quilvane::converter third(GetParam(), channels);
    third = std::move(second);  // frees third's own object
    EXPECT_EQ(third.get(), object);
    EXPECT_FALSE(second);

    // The object that came through both moves continues the stream.
    const std::vector<float> tail =
        cpp_stream(third, std::span<const float>(in).subspan(static_cast<std::size_t>(head.input_frames_used)), 50,
                   40, 0.8, 2.5, 1);
    got.insert(got.end(), tail.begin(), tail.end());
    EXPECT_TRUE(same_bits(got, expected));
}

// Takes the clone in the middle of a stream: 120 frames at ratio 1.7 would make about 204, and the
// room of 90 ends the call first. Both objects then get the same remaining input at a new ratio.
// The original runs first, so any state the two still shared would already have moved on when the
// clone runs.
TEST_P(CppLayerPush, CloneContinuesTheStreamIndependently) {
    const int channels = 3;
    const std::vector<float> in = test_signal(300, channels);
    quilvane::converter a(GetParam(), channels);
    std::vector<float> room(static_cast<std::size_t>(90 * channels));
    const auto head = a.process(std::span<const float>(in).first(120 * channels), room, 1.7);
    const std::span<const float> rest = std::span<const float>(in).subspan(
        static_cast<std::size_t>(head.input_frames_used * channels));

    quilvane::converter b = a.clone();
    EXPECT_NE(b.get(), a.get());
    EXPECT_EQ(b.channels(), channels);
    std::vector<float> out_a(room.size()), out_b(room.size());
    const auto ra = a.process(rest, out_a, 0.9, true);
    const auto rb = b.process(rest, out_b, 0.9, true);
    EXPECT_EQ(ra.input_frames_used, rb.input_frames_used);
    EXPECT_EQ(ra.output_frames_made, rb.output_frames_made);
    // The whole buffers are compared, including any samples past the frames made. Both start
    // zeroed, so a write beyond the reported output would also be noticed.
    EXPECT_TRUE(same_bits(out_a, out_b));
}

TEST_P(CppLayerPush, SimpleEqualsSrcSimple) {
    const int channels = 2;
    const std::vector<float> in = test_signal(256, channels);
    // Room for 600 frames is enough for the whole result, as 256 * 2.2 is about 563. Both buffers
    // start zeroed and are compared in full, so the unused tail must stay untouched too.
    std::vector<float> expected(static_cast<std::size_t>(600 * channels)), got(expected.size());
    SRC_DATA d{in.data(), expected.data(), 256, 600, 0, 0, 0, 2.2};
    ASSERT_EQ(src_simple(&d, static_cast<int>(GetParam()), channels), 0);

    const quilvane::result r = quilvane::simple(GetParam(), channels, in, got, 2.2);
    EXPECT_EQ(r.input_frames_used, d.in_frames_used);
    EXPECT_EQ(r.output_frames_made, d.out_frames_made);
    EXPECT_TRUE(same_bits(got, expected));
}

// The whole stream through the C interface: all of the input in one call
// with ample room, then what that call left unconsumed, then the drain with
// an empty block at a valid address, until no more frames come.
std::vector<float> c_whole_stream(converter_type type, const std::vector<float> &in, int channels, double ratio) {
    SRC_STATE *s = src_new(static_cast<int>(type), channels, nullptr);
    const long frames = static_cast<long>(in.size()) / channels;
    // Twice the expected length plus 64 frames: for 11025 frames at 48000/44100 about 12000 come
    // out and there is room for 24064. The product can be cut off inside a frame, so the room
    // passed below is divided back down to whole frames.
    std::vector<float> out, room(static_cast<std::size_t>((2 * frames * ratio + 64) * channels));
    long used = 0;
    for (int call = 0; call < 100; ++call) {
        SRC_DATA d{in.data() + used * channels, room.data(), frames - used,
                   static_cast<long>(room.size()) / channels, 0, 0, 1, ratio};
        EXPECT_EQ(src_process(s, &d), 0);
        used += d.in_frames_used;
        out.insert(out.end(), room.begin(), room.begin() + d.out_frames_made * channels);
        // Requires that nothing was offered as well as nothing made, so the call that takes the
        // last input is followed by at least one empty call.
        if (d.in_frames == 0 && d.out_frames_made == 0)
            break;
    }
    src_delete(s);
    return out;
}

// Draining as the layer advises (empty inputs with end_of_input until no more
// frames come) must give the whole stream, however the input and the output
// are cut: an empty span may carry a null pointer, which the library reads
// as "no input yet", so a sinc converter would never have ended the stream.
TEST_P(CppLayerPush, DrainWithEmptyInputsGivesTheWholeStream) {
    struct Case {
        int channels;
        double ratio;
        long in_block, out_block;
    };
    // The sizes vary which side limits a call. Room for 1 frame at ratio 2 needs about 22050
    // calls, blocks of 3 frames need at least 3675, and blocks of 4096 against a room of 4000 at
    // ratio 1 regularly leave input to be offered again.
    const Case cases[] = {
        {1, 1.0, 4096, 4000}, {2, 48000.0 / 44100.0, 4096, 4000}, {1, 44100.0 / 96000.0, 1000, 333},
        {2, 2.0, 777, 1}, {1, 0.5, 3, 64}, {2, 1.0, 4410, 4410},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.channels << " channels, ratio " << k.ratio << ", blocks "
                                        << k.in_block << " / " << k.out_block);
        const long frames = 44100 / 4;
        const std::vector<float> in = test_signal(frames, k.channels);
        const std::vector<float> expected = c_whole_stream(GetParam(), in, k.channels, k.ratio);

        // src_simple converts the same stream in its one call. Only the linear
        // converter can end it a frame early there: its end test, made in
        // double, can round a position a hair before the last frame up to it,
        // and leave that frame to a next call that src_simple never makes.
        std::vector<float> simple_out(expected.size() + static_cast<std::size_t>(64 * k.channels));
        // The room is the expected length plus 64 frames, so src_simple is not cut short by its
        // buffer and a missing frame has to come from its own end test.
        SRC_DATA d{in.data(), simple_out.data(), frames, static_cast<long>(simple_out.size()) / k.channels,
                   0, 0, 0, k.ratio};
        ASSERT_EQ(src_simple(&d, static_cast<int>(GetParam()), k.channels), 0);
        const long short_by = static_cast<long>(expected.size()) / k.channels - d.out_frames_made;
        // A negative difference would mean that src_simple made more frames than the drained
        // stream, which is wrong for each converter type.
        EXPECT_GE(short_by, 0);
        EXPECT_LE(short_by, GetParam() == converter_type::linear ? 1 : 0) << "frames short in src_simple";
        // Compares just the frames src_simple made; when the linear converter ends one frame
        // early, the rest must still agree to the bit.
        EXPECT_EQ(0, std::memcmp(simple_out.data(), expected.data(), sizeof(float) * d.out_frames_made * k.channels));

        quilvane::converter conv(GetParam(), k.channels);
        std::vector<float> got, room(static_cast<std::size_t>(k.out_block * k.channels));
        std::span<const float> rest(in);
        int calls = 0;
        for (; calls < 200000; ++calls) {
            const auto offered = rest.first(std::min(rest.size(), static_cast<std::size_t>(k.in_block * k.channels)));
            const bool end = offered.size() == rest.size();
            // Once the input is used up, the caller's own empty span: a null pointer.
            const quilvane::result r =
                offered.empty() ? conv.process({}, room, k.ratio, true) : conv.process(offered, room, k.ratio, end);
            rest = rest.subspan(static_cast<std::size_t>(r.input_frames_used * k.channels));
            got.insert(got.end(), r.output.begin(), r.output.end());
            // Stricter than the end test in cpp_stream: the loop cannot stop before a call with
            // the empty span has been made, so the null-pointer case is exercised in each row even
            // if the output ran dry earlier.
            if (offered.empty() && r.output_frames_made == 0)
                break;
        }
        // Reaching the cap means that the converter never reported the end of its stream.
        EXPECT_LT(calls, 200000);
        // Lengths are compared in frames first, because same_bits reports only true or false and
        // would not show by how much a stream is short.
        EXPECT_EQ(got.size() / static_cast<std::size_t>(k.channels), expected.size() / static_cast<std::size_t>(k.channels));
        EXPECT_TRUE(same_bits(got, expected));
    }
}

// The suffix is the numeric id, since GoogleTest accepts only letters, digits and underscores in
// the name of a parameterised test.
INSTANTIATE_TEST_SUITE_P(AllConverters, CppLayerPush,
                         ::testing::Values(converter_type::sinc_best, converter_type::sinc_medium,
                                           converter_type::sinc_fastest, converter_type::zoh,
                                           converter_type::linear),
                         [](const auto &info) { return std::to_string(static_cast<int>(info.param)); });

// ---- argument checks of the layer and of the library -----------------------

TEST(CppLayerChecks, PartialFramesAreRefused) {
    // With 2 channels, 5 input samples are two and a half frames. The second check passes 4 input
    // samples, two whole frames, so that the 7 output samples alone are at fault.
    std::vector<float> in(5), out(8);
    quilvane::converter conv(converter_type::linear, 2);
    EXPECT_THROW((void)conv.process(in, out, 1.0), quilvane::error);
    EXPECT_THROW((void)conv.process(std::span<const float>(in).first(4), std::span<float>(out).first(7), 1.0),
                 quilvane::error);
    EXPECT_THROW((void)quilvane::simple(converter_type::linear, 2, in, out, 1.0), quilvane::error);
}

TEST(CppLayerChecks, SimpleChecksConverterThenChannelsAsTheLibraryDoes) {
    const std::vector<float> in(8);
    std::vector<float> out(8);
    // The first row is wrong in both arguments and fixes the order of the checks: the converter
    // code wins over the channel code.
    struct Case {
        int type, channels, code;
    } cases[] = {{9, 0, SRC_E_BAD_CONVERTER}, {SRC_CONV_ZOH, 0, SRC_E_CHANNELS}, {SRC_CONV_LINEAR, -3, SRC_E_CHANNELS}};
    for (const Case &c : cases) {
        try {
            (void)quilvane::simple(static_cast<converter_type>(c.type), c.channels, in, out, 1.0);
            ADD_FAILURE() << "converted with id " << c.type << " and " << c.channels << " channels";
        } catch (const quilvane::error &e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
}

TEST(CppLayerChecks, LibraryCodesOfProcessBecomeErrors) {
    quilvane::converter conv(converter_type::zoh, 2);
    std::vector<float> buffer(64);
    // Each row breaks one rule and keeps the others. The first has separate spans but a ratio of
    // 300. The second has a valid ratio, but its input covers samples 0 to 7 and its output starts
    // at 6, so two samples are shared.
    struct Case {
        std::span<const float> in;
        std::span<float> out;
        double ratio;
        int code;
    } cases[] = {
        {std::span<const float>(buffer).first(8), std::span<float>(buffer).subspan(16), 300.0, SRC_E_RATIO_RANGE},
        {std::span<const float>(buffer).first(8), std::span<float>(buffer).subspan(6), 1.0, SRC_E_OVERLAP},
    };
    for (const Case &c : cases) {
        try {
            (void)conv.process(c.in, c.out, c.ratio);
            ADD_FAILURE() << "expected code " << c.code;
        } catch (const quilvane::error &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), src_strerror(c.code));
        }
    }
    try {
        conv.set_ratio(0.0);
        ADD_FAILURE() << "set_ratio took 0";
    } catch (const quilvane::error &e) {
        EXPECT_EQ(e.code(), SRC_E_RATIO_RANGE);
    }
}

TEST(CppLayerChecks, ReleaseGivesUpOwnership) {
    quilvane::converter conv(converter_type::linear, 1);
    // From here the caller owns the object, and the empty converter must not free it. Reading the
    // channel count through the raw pointer shows that it is still alive; adopting it again hands
    // the duty to delete it to back.
    SRC_STATE *raw = conv.release();
    ASSERT_NE(raw, nullptr);
    EXPECT_FALSE(conv);
    EXPECT_EQ(src_get_channels(raw), 1);
    quilvane::converter back = quilvane::converter::adopt(raw);
    EXPECT_EQ(back.get(), raw);
    // adopt is given nothing but the pointer, so the count has to be read from the object itself.
    EXPECT_EQ(back.channels(), 1);
    EXPECT_THROW(quilvane::converter::adopt(nullptr), quilvane::error);
}

}  // namespace

namespace {

// ---- one error type ---------------------------------------------------------

// Whatever goes wrong, the layer throws quilvane::error: one catch clause
// takes every failure, the layer's own checks included.
TEST(CppLayerErrors, EveryFailureIsAQuilvaneError) {
    std::vector<float> buffer(64);
    // Two and a half stereo frames, from a part of the buffer that room does not touch, so a
    // partial frame is the only thing wrong in the rows that use it.
    const std::span<const float> odd = std::span<const float>(buffer).first(5);
    const std::span<float> room = std::span<float>(buffer).subspan(32);
    quilvane::converter moved(converter_type::linear, 2);
    // The takers keep the library objects alive, while the moved-from sources stay in scope on
    // purpose: several rows below call them and expect the null-state code.
    quilvane::converter taker(std::move(moved));
    auto empty_supply = [] { return std::span<const float>(); };
    quilvane::pull_converter pull_moved(converter_type::linear, 2, empty_supply);
    quilvane::pull_converter pull_taker(std::move(pull_moved));
    quilvane::converter stereo(converter_type::linear, 2);
    struct Case {
        const char *what;
        std::function<void()> fail;
        int code;
    } cases[] = {
        {"partial input frame", [&] { (void)stereo.process(odd, room, 1.0); }, SRC_E_SIZE_MISMATCH},
        {"partial frame in simple", [&] { (void)quilvane::simple(converter_type::zoh, 2, odd, room, 1.0); },
         SRC_E_SIZE_MISMATCH},
        {"partial output frame in pull mode", [&] { (void)pull_taker.read(room.first(3), 1.0); },
         SRC_E_SIZE_MISMATCH},
        {"too many channels", [] { quilvane::converter c(converter_type::sinc_best, 200); }, SRC_E_CHANNELS},
        {"moved-from process", [&] { (void)moved.process({}, room, 1.0); }, SRC_E_NULL_STATE},
        {"moved-from clone", [&] { (void)moved.clone(); }, SRC_E_NULL_STATE},
        {"moved-from reset", [&] { moved.reset(); }, SRC_E_NULL_STATE},
        {"moved-from pull read", [&] { (void)pull_moved.read(room, 1.0); }, SRC_E_NULL_STATE},
        {"moved-from supply", [&] { (void)pull_moved.supply(); }, SRC_E_NULL_STATE},
        {"bad ratio", [&] { (void)stereo.process({}, room, 0.0); }, SRC_E_RATIO_RANGE},
        {"overlap", [&] { (void)stereo.process(std::span<const float>(buffer).first(8), buffer, 1.0); },
         SRC_E_OVERLAP},
    };
    for (const Case &c : cases) {
        try {
            c.fail();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const quilvane::error &e) {
            EXPECT_EQ(e.code(), c.code) << c.what;
            EXPECT_NE(std::string(e.what()), "") << c.what;
        } catch (const std::exception &e) {
            // Clauses are tried in order, so this one is reached by other standard exceptions
            // alone, such as a std::invalid_argument, and names the offending row instead of
            // ending the test.
            ADD_FAILURE() << c.what << ": not a quilvane::error: " << e.what();
        }
    }
}

// ---- converter names ----------------------------------------------------------

TEST(CppLayerNames, TheNamesUsersTypeSelectTheirConverter) {
    // An empty optional means that the name must be refused. Matching is exact: case, a trailing
    // space and an underscore for the hyphen all count, and "00" is refused although its numeric
    // value is a valid id.
    struct Row {
        const char *name;
        std::optional<converter_type> type;
    } rows[] = {
        {"best", converter_type::sinc_best},       {"sinc-best", converter_type::sinc_best},
        {"medium", converter_type::sinc_medium},   {"sinc-medium", converter_type::sinc_medium},
        {"fastest", converter_type::sinc_fastest}, {"sinc-fastest", converter_type::sinc_fastest},
        {"zoh", converter_type::zoh},              {"hold", converter_type::zoh},
        {"linear", converter_type::linear},        {"0", converter_type::sinc_best},
        {"1", converter_type::sinc_medium},        {"2", converter_type::sinc_fastest},
        {"3", converter_type::zoh},                {"4", converter_type::linear},
        // Refused: not a name, another spelling, an id out of range.
        {"", std::nullopt},      {"Best", std::nullopt},  {"best ", std::nullopt}, {"sinc", std::nullopt},
        {"lin", std::nullopt},   {"5", std::nullopt},     {"-1", std::nullopt},    {"00", std::nullopt},
        {"sinc_best", std::nullopt},
    };
    for (const Row &r : rows)
        EXPECT_EQ(quilvane::converter_from_name(r.name), r.type) << '"' << r.name << '"';
    // Evaluated by the compiler, so the lookup has to stay usable in constant expressions; the
    // build breaks if it does not.
    static_assert(quilvane::converter_from_name("hold") == converter_type::zoh);
}

TEST(CppLayerNames, CanonicalNamesRoundTrip) {
    // The table is indexed by converter id, and the loop reads entries 0 to 4, so a wrong size
    // must stop the test before any access.
    ASSERT_EQ(quilvane::converter_names.size(), 5u);
    for (int id = 0; id < 5; ++id) {
        const auto type = static_cast<converter_type>(id);
        const std::string_view name = quilvane::converter_names[static_cast<std::size_t>(id)];
        EXPECT_EQ(quilvane::converter_from_name(name), type) << name;
        EXPECT_EQ(quilvane::canonical_name(type), name);
    }
    // Ids just past either end give an empty name and no exception, in line with the name and
    // description lookups.
    EXPECT_EQ(quilvane::canonical_name(static_cast<converter_type>(5)), "");
    EXPECT_EQ(quilvane::canonical_name(static_cast<converter_type>(-1)), "");
    // Every name in the table selects a converter the library has.
    for (const quilvane::converter_alias &alias : quilvane::converter_aliases)
        EXPECT_FALSE(quilvane::name(alias.type).empty()) << alias.name;
}

}  // namespace
