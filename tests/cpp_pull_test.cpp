// Pull mode through the C++ layer: any callable supplies the input, and the
// output is exactly what the C interface gives for the same supply.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <functional>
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

// The sine runs on over the interleaved sample index, so the two channels of a stereo frame hold
// different values and a swapped or shifted channel shows up in the comparison.
std::vector<float> test_signal(long frames, int channels) {
    std::vector<float> out(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(0.6 * std::sin(0.031 * static_cast<double>(i)));
    return out;
}

// Compares the stored bytes, not float values: 0.0 and -0.0 differ here, and two NaNs with the
// same bits are equal. The empty case is settled first because data() of an empty vector may be
// null, which memcmp must not be given.
bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Hands out a buffer in blocks of a fixed number of frames, then nothing.
struct Blocks {
    // Not owned. The vector must outlive this object and its copies, including the one inside a
    // pull_converter.
    const std::vector<float> *samples;
    std::size_t block;  // in samples
    std::size_t next = 0;
    // Counts the calls that return nothing as well, so two consumers can be compared by how often
    // they asked.
    int calls = 0;
    // The last block is cut to what is left, and from then on each call returns an empty span.
    // With 1800 samples and blocks of 154 that is eleven full blocks (1694), one of 106, then
    // nothing.
    std::span<const float> operator()() {
        ++calls;
        const std::size_t n = std::min(block, samples->size() - next);
        const std::span<const float> out(samples->data() + next, n);
        next += n;
        return out;
    }
};

// Adapts Blocks to the C callback: data is the Blocks object given to src_callback_new, and the
// return value counts frames.
long c_supply(void *data, float **out) {
    auto *b = static_cast<Blocks *>(data);
    const std::span<const float> block = (*b)();
    *out = const_cast<float *>(block.data());
    // Divides by 2, so this adapter fits stereo streams only: 154 samples are 77 frames, and an
    // empty block gives 0, the end of the input.
    return static_cast<long>(block.size() / 2);
}

// Reads the whole stream, want frames per call, ratio r0 for the first four
// calls and r1 after.
template <class Read>
std::vector<float> drain(Read read, std::size_t want, double r0, double r1) {
    // Here want is the length of room in floats, so 50 stereo frames are passed as 2 * 50. The
    // read callable must return its count in samples too.
    std::vector<float> out, room(want);
    // The bound keeps a converter that goes on producing output from hanging the test.
    for (int call = 0; call < 10000; ++call) {
        const std::size_t got = read(room, call < 4 ? r0 : r1);
        if (got == 0)
            break;
        // A read may fill less than the whole room, as at the end of the stream, so just the first
        // got samples are kept.
        out.insert(out.end(), room.begin(), room.begin() + static_cast<long>(got));
    }
    return out;
}

class CppLayerPull : public ::testing::TestWithParam<converter_type> {};

// Runs the same input, block size and ratio change through the C functions and then through
// pull_converter. The switch from 0.7 to 1.9 after four reads puts a varying ratio into the
// comparison as well.
TEST_P(CppLayerPull, StreamEqualsTheCInterfaceToTheBit) {
    const std::vector<float> in = test_signal(900, 2);
    Blocks c_blocks{&in, 2 * 77};
    int code = -1;
    SRC_STATE *c = src_callback_new(c_supply, static_cast<int>(GetParam()), 2, &code, &c_blocks);
    ASSERT_NE(c, nullptr) << src_strerror(code);
    const std::vector<float> expected = drain(
        [&](std::vector<float> &room, double r) {
            // src_callback_read takes and returns frames while drain works in samples, hence the
            // division and multiplication by 2.
            return static_cast<std::size_t>(src_callback_read(c, r, static_cast<long>(room.size() / 2), room.data())) * 2;
        },
        2 * 50, 0.7, 1.9);
    // drain stops at a count of zero whatever the cause, so the error code has to show that the
    // stream ended and did not fail.
    EXPECT_EQ(src_error(c), 0);
    src_delete(c);
    // Two empty results would compare as equal further down and prove nothing.
    ASSERT_FALSE(expected.empty());

    // The converter gets its own Blocks, starting at the first sample. The count in c_blocks stays
    // that of the C run, and the converter's own count is read back through supply().
    quilvane::pull_converter p(GetParam(), 2, Blocks{&in, 2 * 77});
    const std::vector<float> got =
        drain([&](std::vector<float> &room, double r) { return p.read(room, r).size(); }, 2 * 50, 0.7, 1.9);
    EXPECT_TRUE(same_bits(got, expected));
    // Equal counts show that the C++ layer asks for input exactly as often as the C interface
    // does, without reading ahead.
    EXPECT_EQ(p.supply().calls, c_blocks.calls);
}

TEST_P(CppLayerPull, SurvivesAMoveMidStream) {
    const std::vector<float> in = test_signal(500, 2);
    quilvane::pull_converter reference(GetParam(), 2, Blocks{&in, 2 * 64});
    const std::vector<float> expected =
        drain([&](std::vector<float> &room, double r) { return reference.read(room, r).size(); }, 2 * 30, 1.3, 1.3);

    quilvane::pull_converter first(GetParam(), 2, Blocks{&in, 2 * 64});
    std::vector<float> got(60);
    ASSERT_EQ(first.read(got, 1.3).size(), 60u);
    // The library keeps a pointer to the supply function: it must not move.
    quilvane::pull_converter second(std::move(first));
    EXPECT_FALSE(first);
    // What is left behind refuses everything with the layer's error.
    EXPECT_THROW((void)first.read(got, 1.3), quilvane::error);
    EXPECT_THROW((void)first.supply(), quilvane::error);
    EXPECT_THROW(first.reset(), quilvane::error);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(first.channels(), 0);
    const std::vector<float> rest =
        drain([&](std::vector<float> &room, double r) { return second.read(room, r).size(); }, 2 * 30, 1.3, 1.3);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_TRUE(same_bits(got, expected));
}

INSTANTIATE_TEST_SUITE_P(AllConverters, CppLayerPull,
                         ::testing::Values(converter_type::sinc_best, converter_type::sinc_medium,
                                           converter_type::sinc_fastest, converter_type::zoh,
                                           converter_type::linear),
                         [](const auto &info) { return std::to_string(static_cast<int>(info.param)); });

// Hands out blocks like Blocks, but the n-th call throws instead (once); the
// block it would have given comes with the next call.
struct ThrowingBlocks {
    Blocks blocks;
    int throw_on_call;
    int calls = 0;
    std::span<const float> operator()() {
        if (++calls == throw_on_call)
            throw std::runtime_error("no input today");
        return blocks();
    }
};

// Reads until a read returns nothing, `want` frames a time, going on after
// the supply's exceptions; returns the stream and counts the exceptions and
// the reads that came back short just before one.
struct ReadOn {
    std::vector<float> stream;
    int exceptions = 0;
    int short_reads_before_exception = 0;
};

template <class Pull>
ReadOn read_on(Pull &p, std::size_t want, double ratio) {
    ReadOn r;
    std::vector<float> room(want);
    bool last_was_short = false;
    for (int call = 0; call < 100000; ++call) {
        try {
            const std::span<float> got = p.read(room, ratio);
            if (got.empty())
                break;
            last_was_short = got.size() < want;
            r.stream.insert(r.stream.end(), got.begin(), got.end());
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "no input today");
            ++r.exceptions;
            r.short_reads_before_exception += last_was_short ? 1 : 0;
            last_was_short = false;
        }
    }
    return r;
}

// An exception of the supply leaves read() but not the stream: reading on
// gives the frames and samples of the same stream without the exception.
// Reads of one frame meet the exception before writing anything; reads of
// 4096 frames have written some already, return them, and the exception
// leaves the next read.
TEST_P(CppLayerPull, AnExceptionOfTheSupplyKeepsTheStream) {
    const std::vector<float> in = test_signal(5000, 1);
    for (const std::size_t want : {std::size_t{1}, std::size_t{4096}}) {
        SCOPED_TRACE("reads of " + std::to_string(want) + " frames");
        quilvane::pull_converter plain(GetParam(), 1, Blocks{&in, 1000});
        const ReadOn expected = read_on(plain, want, 1.5);
        ASSERT_EQ(expected.exceptions, 0);

        quilvane::pull_converter p(GetParam(), 1, ThrowingBlocks{Blocks{&in, 1000}, 3});
        const ReadOn got = read_on(p, want, 1.5);
        EXPECT_EQ(got.exceptions, 1);
        EXPECT_EQ(got.short_reads_before_exception, want == 1 ? 0 : 1);
        EXPECT_EQ(got.stream.size(), expected.stream.size());
        EXPECT_TRUE(same_bits(got.stream, expected.stream));
        if (GetParam() <= converter_type::sinc_fastest)
            EXPECT_EQ(got.stream.size(), 7500u);
        EXPECT_EQ(p.supply().calls, p.supply().blocks.calls + 1);
    }
}

TEST(CppLayerPullChecks, ResetDropsAKeptException) {
    const std::vector<float> in = test_signal(3000, 1);
    quilvane::pull_converter p(converter_type::linear, 1, ThrowingBlocks{Blocks{&in, 1000}, 2});
    std::vector<float> room(4000);
    // The first block is converted, the second call throws: the read returns
    // the first block's frames and keeps the exception for the next read...
    const std::size_t first = p.read(room, 1.0).size();
    EXPECT_GT(first, 0u);
    EXPECT_LT(first, room.size());
    // ...which a reset drops with the rest of the stream: the stream starts
    // afresh, as on a new converter.
    p.reset();
    p.supply().blocks.next = 0;
    const std::span<float> again = p.read(room, 1.0);
    quilvane::pull_converter fresh(converter_type::linear, 1, Blocks{&in, 1000});
    std::vector<float> fresh_room(4000);
    const std::span<float> expected = fresh.read(fresh_room, 1.0);
    EXPECT_TRUE(same_bits({again.begin(), again.end()}, {expected.begin(), expected.end()}));
}

TEST(CppLayerPullChecks, PartialFramesAreRefusedWithTheLayersError) {
    const std::vector<float> in(7);
    quilvane::pull_converter p(converter_type::zoh, 2, [&] { return std::span<const float>(in); });
    std::vector<float> out(8);
    try {
        (void)p.read(out, 1.0);
        ADD_FAILURE() << "converted a partial frame";
    } catch (const quilvane::error &e) {
        EXPECT_EQ(e.code(), SRC_E_SIZE_MISMATCH);
        EXPECT_STREQ(e.what(), "a supplied block holds a partial frame (7 samples for 2 channels)");
    }
    try {
        (void)p.read(std::span<float>(out).first(3), 1.0);
        ADD_FAILURE() << "read into a partial frame";
    } catch (const quilvane::error &e) {
        EXPECT_EQ(e.code(), SRC_E_SIZE_MISMATCH);
        EXPECT_STREQ(e.what(), "the output holds a partial frame (3 samples for 2 channels)");
    }
}

TEST(CppLayerPullChecks, ABadRatioIsRefusedWithoutHarmingTheStream) {
    const std::vector<float> in = test_signal(40, 1);
    quilvane::pull_converter p(converter_type::zoh, 1, Blocks{&in, 40});
    std::vector<float> out(10);
    for (double bad : {0.0, 300.0, std::nan("")}) {
        try {
            (void)p.read(out, bad);
            ADD_FAILURE() << "read at ratio " << bad;
        } catch (const quilvane::error &e) {
            EXPECT_EQ(e.code(), SRC_E_RATIO_RANGE);
        }
    }
    EXPECT_EQ(src_error(p.get()), 0);
    EXPECT_EQ(p.read(out, 1.0).size(), 10u);
}

TEST(CppLayerPullChecks, AFailedConversionThrowsUntilReset) {
    // The supply hands out input that lies inside the output buffer.
    std::vector<float> buffer(64);
    int calls = 0;
    quilvane::pull_converter p(converter_type::linear, 1, [&]() -> std::span<const float> {
        ++calls;
        return std::span<const float>(buffer).first(16);
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            (void)p.read(std::span<float>(buffer).subspan(8, 16), 1.0);
            ADD_FAILURE() << "converted overlapping buffers";
        } catch (const quilvane::error &e) {
            EXPECT_EQ(e.code(), SRC_E_OVERLAP);
            EXPECT_STREQ(e.what(), src_strerror(SRC_E_OVERLAP));
        }
    }
    EXPECT_EQ(calls, 1);  // the second attempt never reached the library
    p.reset();
    std::vector<float> out(16);
    EXPECT_EQ(p.read(out, 1.0).size(), 16u);
    EXPECT_GE(calls, 2);
}

TEST(CppLayerPullChecks, CreationFailuresThrowTheCreationCode) {
    try {
        // The cast forces an id outside the enumeration into the constructor, which has no return
        // value and so must report the library's creation code by throwing.
        quilvane::pull_converter p(static_cast<converter_type>(7), 1, [] { return std::span<const float>(); });
        ADD_FAILURE() << "created converter 7";
    } catch (const quilvane::error &e) {
        EXPECT_EQ(e.code(), SRC_E_BAD_CONVERTER);
    }
}

}  // namespace
