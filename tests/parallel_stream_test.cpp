// The parallel stream against the serial one: for every converter, channel
// count, ratio, length, thread count and piece size, every output byte must
// equal what one converter makes of the same input fed by the serial loop
// and drained at the end, the last frames included.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "parallel/parallel_stream.h"
#include "parallel/input_window.h"
#include "parallel/piece_walk.h"
#include "parallel/read_ahead.h"
#include "quilvane.h"
#include "sinc_test_util.h"
#include "valid_ratio.h"

namespace {

using sinc_test::Lcg;

std::vector<float> noise(long frames, int channels, std::uint32_t seed) {
    Lcg rng{seed};
    std::vector<float> v(static_cast<std::size_t>(frames) * channels);
    for (float &x : v)
        x = rng.sample();
    return v;
}

// The serial stream of a whole input, written out plainly: one call offered
// everything with the end flagged and room for the whole output, then calls
// with nothing left until one makes no frame.
std::vector<float> serial_whole(int converter, int channels, double ratio, const std::vector<float> &in) {
    const long frames = static_cast<long>(in.size()) / channels;
    const long room = static_cast<long>(std::ceil(frames * ratio)) + 64;
    SRC_STATE *state = src_new(converter, channels, nullptr);
    std::vector<float> out;
    std::vector<float> buf(static_cast<std::size_t>(room) * channels);
    static const float none[1] = {0.0f};
    long used = 0;
    for (;;) {
        SRC_DATA d{};
        d.data_in = used < frames ? in.data() + used * channels : none;
        d.in_frames = frames - used;
        d.data_out = buf.data();
        d.out_frames = room;
        d.end_of_input = 1;
        d.ratio = ratio;
        EXPECT_EQ(src_process(state, &d), SRC_E_OK);
        used += d.in_frames_used;
        out.insert(out.end(), buf.begin(), buf.begin() + d.out_frames_made * channels);
        if (used == frames && d.out_frames_made == 0)
            break;
        if (d.in_frames_used == 0 && d.out_frames_made == 0) {
            ADD_FAILURE() << "serial stream stuck";
            break;
        }
    }
    src_delete(state);
    return out;
}

// The serial stream of an input read 4096 frames at a time, the block topped
// up before every call and the end flagged once a read comes short, with the
// output room of one input block (the command-line tool's loop).
std::vector<float> serial_read(int converter, int channels, double ratio, const std::vector<float> &in) {
    const long frames = static_cast<long>(in.size()) / channels;
    const long room = static_cast<long>(std::clamp(std::ceil(4096 * ratio) + 64.0, 256.0, 65536.0));
    SRC_STATE *state = src_new(converter, channels, nullptr);
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    std::vector<float> buf(static_cast<std::size_t>(room) * channels);
    std::vector<float> out;
    long read = 0, start = 0, available = 0;
    bool ended = false;
    for (;;) {
        if (!ended && available < 4096) {
            std::memmove(block.data(), block.data() + start * channels, available * channels * sizeof(float));
            start = 0;
            const long got = std::min(4096 - available, frames - read);
            if (got > 0)  // an empty input has no data pointer
                std::memcpy(block.data() + available * channels, in.data() + read * channels,
                            got * channels * sizeof(float));
            ended = got < 4096 - available;
            read += got;
            available += got;
        }
        SRC_DATA d{};
        d.data_in = block.data() + start * channels;
        d.in_frames = available;
        d.data_out = buf.data();
        d.out_frames = room;
        d.end_of_input = ended ? 1 : 0;
        d.ratio = ratio;
        EXPECT_EQ(src_process(state, &d), SRC_E_OK);
        start += d.in_frames_used;
        available -= d.in_frames_used;
        out.insert(out.end(), buf.begin(), buf.begin() + d.out_frames_made * channels);
        if (ended && d.in_frames_used == 0 && d.out_frames_made == 0)
            break;
    }
    src_delete(state);
    return out;
}

struct Case {
    int converter;
    int channels;
    double ratio;
    long frames;
    int threads;
    long piece_frames;  // 0: the facility's choice
};

std::string describe(const Case &c) {
    return "converter " + std::to_string(c.converter) + ", " + std::to_string(c.channels) + " ch, ratio " +
           std::to_string(c.ratio) + ", " + std::to_string(c.frames) + " frames, " + std::to_string(c.threads) +
           " threads, pieces of " + std::to_string(c.piece_frames);
}

void expect_same_bytes(const std::vector<float> &got, const std::vector<float> &want, const Case &c,
                       const char *cut) {
    ASSERT_EQ(got.size(), want.size()) << cut << ": " << describe(c);
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), [](float a, float b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    });
    EXPECT_TRUE(at.first == got.end()) << cut << ": first difference at sample " << (at.first - got.begin())
                                       << " of " << got.size() << ": " << describe(c);
}

std::vector<float> parallel_whole(const Case &c, const std::vector<float> &in) {
    std::vector<float> out;
    ParallelOptions options;
    options.threads = c.threads;
    options.piece_frames = c.piece_frames;
    ParallelTotals totals;
    const int code = parallel_convert_whole(
        c.converter, c.channels, c.ratio, in.data(), static_cast<long>(in.size()) / c.channels,
        [&](const float *f, long n) { out.insert(out.end(), f, f + n * c.channels); }, options, &totals);
    EXPECT_EQ(code, SRC_E_OK) << describe(c);
    EXPECT_EQ(totals.frames_out * c.channels, static_cast<long long>(out.size()));
    return out;
}

std::vector<float> parallel_read(const Case &c, const std::vector<float> &in) {
    std::vector<float> out;
    ParallelOptions options;
    options.threads = c.threads;
    options.piece_frames = c.piece_frames;
    const long frames = static_cast<long>(in.size()) / c.channels;
    long read = 0;
    // Reads of the size asked for, but from a source that hands out odd
    // amounts would be fine too: the feed asks for what tops up its block.
    auto source = [&](float *into, long wanted) {
        const long got = std::min(wanted, frames - read);
        if (got > 0)
            std::memcpy(into, in.data() + read * c.channels, got * c.channels * sizeof(float));
        read += got;
        return got;
    };
    long long last_progress = -1;
    ParallelTotals totals;
    const int code = parallel_convert_read(
        c.converter, c.channels, c.ratio, source,
        [&](const float *f, long n) { out.insert(out.end(), f, f + n * c.channels); }, options,
        [&](long long n) { last_progress = n; }, &totals);
    EXPECT_EQ(code, SRC_E_OK) << describe(c);
    EXPECT_EQ(totals.frames_in, frames);
    EXPECT_EQ(last_progress, frames);
    return out;
}

void check(const Case &c) {
    const auto in = noise(c.frames, c.channels, static_cast<std::uint32_t>(c.frames * 31 + c.channels));
    expect_same_bytes(parallel_whole(c, in), serial_whole(c.converter, c.channels, c.ratio, in), c, "whole input");
    expect_same_bytes(parallel_read(c, in), serial_read(c.converter, c.channels, c.ratio, in), c, "read in blocks");
}

// Cases picked where faults would show: the ends of the ratio range, ratios
// a hair either side of 1, rate pairs of everyday use, lengths of nothing,
// one frame, a few frames and about one piece, pieces of a single frame,
// every channel routine, and more threads than pieces.
TEST(ParallelStream, ChosenCasesGiveTheSerialBytes) {
    const double just_below = std::nextafter(1.0, 0.0);
    const double just_above = std::nextafter(1.0, 2.0);
    const Case cases[] = {
        {SRC_CONV_SINC_FASTEST, 1, 2.0, 0, 4, 0},
        {SRC_CONV_SINC_FASTEST, 2, 0.5, 1, 4, 0},
        {SRC_CONV_SINC_FASTEST, 2, 1.0, 3, 4, 1},
        {SRC_CONV_SINC_FASTEST, 1, 16000.0 / 44100.0, 20000, 3, 500},
        {SRC_CONV_SINC_MEDIUM, 2, 48000.0 / 44100.0, 30000, 8, 1000},
        {SRC_CONV_SINC_MEDIUM, 2, 44100.0 / 48000.0, 30000, 5, 4096},
        {SRC_CONV_SINC_BEST, 2, 96000.0 / 48000.0, 12000, 4, 0},
        {SRC_CONV_SINC_BEST, 1, 44100.0 / 16000.0, 6000, 16, 777},
        {SRC_CONV_SINC_FASTEST, 3, just_below, 9000, 4, 300},
        {SRC_CONV_SINC_FASTEST, 4, just_above, 9000, 4, 301},
        {SRC_CONV_SINC_FASTEST, 6, 1.0 / 256.0, 100000, 4, 7},
        {SRC_CONV_SINC_FASTEST, 5, 256.0, 300, 4, 1000},
        {SRC_CONV_SINC_MEDIUM, 1, 1.0 / 256.0, 40000, 2, 1},
        {SRC_CONV_SINC_FASTEST, 128, 0.75, 2000, 4, 100},
        {SRC_CONV_SINC_FASTEST, 2, 1.5, 4095, 2, 6143},
        {SRC_CONV_SINC_FASTEST, 2, 1.5, 4097, 2, 6144},
        {SRC_CONV_ZOH, 2, 0.3, 5000, 4, 100},
        {SRC_CONV_LINEAR, 3, 3.7, 5000, 4, 100},
        {SRC_CONV_LINEAR, 1, 1.0, 0, 4, 0},
    };
    for (const Case &c : cases)
        check(c);
}

// Random converters, channel counts, ratios, lengths, thread counts and
// piece sizes. Lengths are held so that each stream makes a modest output;
// "about a piece" is a whole number of pieces' input, give or take a frame.
TEST(ParallelStream, RandomCasesGiveTheSerialBytes) {
    Lcg rng{20270104u};
    const int channel_counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 33};
    for (int i = 0; i < 60; ++i) {
        Case c{};
        c.converter = static_cast<int>(rng.below(5));
        c.channels = channel_counts[rng.below(10)];
        // Log-uniform over 1/256 .. 256.
        c.ratio = valid_ratio(std::exp2(-8.0 + 16.0 * static_cast<double>(rng.below(100000)) / 99999.0));
        c.threads = 1 + static_cast<int>(rng.below(16));
        const long pieces[] = {0, 1, 1 + rng.below(64), 1 + rng.below(5000)};
        c.piece_frames = pieces[rng.below(4)];

        const double cost = c.converter == SRC_CONV_SINC_BEST ? 8.0 : c.converter == SRC_CONV_SINC_MEDIUM ? 2.0 : 1.0;
        const double most_out = 400000.0 / (cost * c.channels);
        const long most_frames = std::min(400000L, std::max(1L, static_cast<long>(most_out / c.ratio)));
        const long piece = c.piece_frames > 0 ? c.piece_frames : parallel_piece_frames(c.channels, c.ratio);
        const long piece_input = static_cast<long>(static_cast<double>(piece) / c.ratio);
        const long about_a_piece = piece_input * (1 + rng.below(3)) - 1 + rng.below(3);
        const long lengths[] = {0, 1, 2 + rng.below(10), std::clamp(about_a_piece, 0L, most_frames),
                                rng.below(most_frames + 1), most_frames, most_frames};
        c.frames = lengths[rng.below(7)];
        check(c);
    }
}

// Pieces found without the input (as a cluster's client finds them) and
// converted one by one on converters of their own give the serial stream,
// for cuts anywhere: none, every few frames, past the end, at frame 0.
TEST(ParallelStream, PiecesWalkedAheadGiveTheSerialBytes) {
    struct WalkCase {
        int converter;
        int channels;
        double ratio;
        long frames;
        std::vector<long long> cuts;
    };
    const WalkCase cases[] = {
        {SRC_CONV_SINC_MEDIUM, 2, 48000.0 / 44100.0, 50000, {0, 10000, 20000, 30000, 40000, 50000}},
        {SRC_CONV_SINC_FASTEST, 1, 1.0 / 256.0, 60000, {1, 2, 3, 100, 1000000}},
        {SRC_CONV_SINC_BEST, 6, 16000.0 / 44100.0, 7000, {}},
        {SRC_CONV_SINC_FASTEST, 3, 200.0, 100, {7, 19999, 20000, 20001}},
        {SRC_CONV_SINC_FASTEST, 2, 0.9, 1, {1}},
        {SRC_CONV_SINC_FASTEST, 2, 0.9, 0, {1}},
    };
    for (const WalkCase &w : cases) {
        const Case c{w.converter, w.channels, w.ratio, w.frames, 1, 0};
        const auto in = noise(w.frames, w.channels, 7u);
        std::vector<PieceStart> pieces;
        int history = 0;
        ASSERT_EQ(walk_whole_input(w.converter, w.channels, w.ratio, w.frames, w.cuts, pieces, history), SRC_E_OK);
        InputWindow window(in.data(), w.frames, w.channels);
        SRC_STATE *state = src_new(w.converter, w.channels, nullptr);
        std::vector<float> out;
        long long expected_start = 0;
        for (const PieceStart &p : pieces) {
            EXPECT_EQ(p.out_start, expected_start) << describe(c);
            expected_start += p.out_count;
            const long long end = piece_body_end(p, w.frames, history);
            std::vector<float> before(static_cast<std::size_t>(history) * w.channels);
            std::vector<float> body(static_cast<std::size_t>(end - p.in_pos) * w.channels);
            window.copy(p.in_pos - history, p.in_pos, w.frames, before.data());
            window.copy(p.in_pos, end, w.frames, body.data());
            std::vector<float> made(static_cast<std::size_t>(p.out_count) * w.channels);
            ASSERT_EQ(convert_piece(state, w.ratio, p, before.data(), history, body.data(),
                                    static_cast<long>(end - p.in_pos), made.data()),
                      SRC_E_OK)
                << describe(c);
            out.insert(out.end(), made.begin(), made.end());
        }
        src_delete(state);
        expect_same_bytes(out, serial_whole(w.converter, w.channels, w.ratio, in), c, "walked ahead");
    }
}

// The input is read only a few pieces ahead of the output written: memory
// stays bounded however long the stream (the pieces in flight, their input,
// and the serial loop's block).
TEST(ParallelStream, ReadsOnlyAFewPiecesAhead) {
    const int channels = 2;
    const double ratio = 0.5;
    const long frames = 3000000;
    const long piece = 2000;
    const int threads = 3;
    std::atomic<long long> read{0}, written{0};
    long long most_ahead = 0;
    auto source = [&](float *into, long wanted) {
        const long got = std::min<long>(wanted, frames - read.load());
        std::fill(into, into + got * channels, 0.25f);
        read += got;
        // Input frames read beyond those the written output has passed.
        most_ahead = std::max(most_ahead, read.load() - static_cast<long long>(written.load() / ratio));
        return got;
    };
    ParallelOptions options;
    options.threads = threads;
    options.piece_frames = piece;
    ParallelTotals totals;
    ASSERT_EQ(parallel_convert_read(SRC_CONV_SINC_FASTEST, channels, ratio, source,
                                    [&](const float *, long n) { written += n; }, options, {}, &totals),
              SRC_E_OK);
    EXPECT_EQ(totals.frames_in, frames);
    // 3 pieces per thread in flight and two more being read, each piece's
    // input, a block, and the chunks read ahead: far below the stream.
    const long long bound = (3 * threads + 3) * static_cast<long long>(piece / ratio) + 2 * 4096 +
                            (kReadAheadChunks + 1) * read_ahead_chunk_frames(channels);
    EXPECT_LE(most_ahead, bound);
    EXPECT_GT(written.load(), 0);
}

#if defined(__GLIBC__)
// The heap in use stays bounded whatever the stream's length, on the
// calling thread as well as in pieces, and for the converters that are
// never cut into pieces: no copy of the input is kept behind a serial
// converter.
TEST(ParallelStream, HeapStaysBoundedOnEveryPath) {
    const long frames = 1L << 24;  // 64 MB of mono floats
    const struct {
        int converter, threads;
    } cases[] = {{SRC_CONV_SINC_FASTEST, 1}, {SRC_CONV_SINC_FASTEST, 3}, {SRC_CONV_ZOH, 3}};
    const auto in_use = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long long>(m.uordblks + m.hblkhd);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("converter " + std::to_string(c.converter) + ", " + std::to_string(c.threads) + " threads");
        const long long before = in_use();
        long long most = 0;
        long read = 0;
        auto source = [&](float *into, long wanted) {
            const long got = std::min(wanted, frames - read);
            std::fill(into, into + got, 0.125f);
            read += got;
            return got;
        };
        ParallelOptions options;
        options.threads = c.threads;
        ASSERT_EQ(parallel_convert_read(c.converter, 1, 0.5, source,
                                        [&](const float *, long) { most = std::max(most, in_use() - before); },
                                        options, {}, nullptr),
                  SRC_E_OK);
        EXPECT_LT(most, 24LL << 20);
    }
}
#endif

// A stage's own copy of a piece's frames and where they start.
struct CopiedFrames : StagedFrames {
    std::vector<float> frames;
    long long first = -1;
};

// Opened once, waited for by any thread (std::future needs what some
// targets' libraries lack).
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool is_open() {
        std::lock_guard<std::mutex> hold(lock_);
        return open_;
    }
    void wait() {
        std::unique_lock<std::mutex> hold(lock_);
        opened_.wait(hold, [this] { return open_; });
    }
    void wait_for(std::chrono::milliseconds most) {
        std::unique_lock<std::mutex> hold(lock_);
        opened_.wait_for(hold, most, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A stage that cannot run yet leaves the pieces made for later while the
// walk and the conversion go on ahead, up to stage_wait_bytes of pieces;
// once it can, every frame reaches the sink through it in order, the
// serial stream's bytes. Here the stage can run only once the source has
// been read far beyond the few pieces per worker usually in flight, or
// (the first case) after a while, with little memory allowed meanwhile.
TEST(ParallelStream, StageThatWaitsLetsTheConversionGoOnBoundedInMemory) {
    const Case c{SRC_CONV_SINC_FASTEST, 2, 48000.0 / 44100.0, 1500000, 4, 3000};
    const auto in = noise(c.frames, c.channels, 5u);
    const auto want = serial_read(c.converter, c.channels, c.ratio, in);
    const struct {
        std::size_t wait_bytes;
        long ready_after_read;  // frames read before the source lets the stage run; 0: a timer does
    } waits[] = {{std::size_t{2} << 20, 0}, {std::size_t{64} << 20, 600000}};
    for (const auto &w : waits) {
        SCOPED_TRACE("waiting with " + std::to_string(w.wait_bytes) + " bytes");
        Gate can_run;
        std::atomic<bool> set{false};
        std::atomic<long> read{0};
        long read_when_set = -1;
        const auto let_run = [&] {
            if (!set.exchange(true)) {
                read_when_set = read.load();
                can_run.open();
            }
        };
        auto source = [&](float *into, long wanted) {
            const long at = read.load();
            const long got = std::min(wanted, c.frames - at);
            std::memcpy(into, in.data() + at * c.channels, got * c.channels * sizeof(float));
            read += got;
            if (w.ready_after_read > 0 && read.load() >= w.ready_after_read)
                let_run();
            return got;
        };
        // Should the pieces not go on ahead, the timer ends the wait and the
        // check of where it was set fails, instead of the test hanging.
        std::thread timer([&] {
            can_run.wait_for(std::chrono::milliseconds(w.ready_after_read > 0 ? 5000 : 300));
            let_run();
        });
        const FrameStage stage = [&](const float *frames, long count, long long first,
                                     std::unique_ptr<StagedFrames> &staged) {
            can_run.wait();
            if (!staged)
                staged = std::make_unique<CopiedFrames>();
            auto &copy = static_cast<CopiedFrames &>(*staged);
            copy.frames.assign(frames, frames + count * c.channels);
            copy.first = first;
        };
        std::vector<float> got;
        const StagedSink sink = [&](const float *, long count, StagedFrames *staged) {
            const auto &copy = static_cast<const CopiedFrames &>(*staged);
            EXPECT_EQ(copy.first, static_cast<long long>(got.size()) / c.channels);
            EXPECT_EQ(static_cast<long>(copy.frames.size()), count * c.channels);
            got.insert(got.end(), copy.frames.begin(), copy.frames.end());
        };
        ParallelOptions options;
        options.threads = c.threads;
        options.piece_frames = c.piece_frames;
        options.stage_ready = [&can_run] { return can_run.is_open(); };
        options.stage_wait_bytes = w.wait_bytes;
        const int code = parallel_convert_read(c.converter, c.channels, c.ratio, source, stage, sink, options, {},
                                               nullptr);
        timer.join();
        ASSERT_EQ(code, SRC_E_OK);
        expect_same_bytes(got, want, c, "stage waited");
        if (w.ready_after_read > 0) {
            EXPECT_GE(read_when_set, w.ready_after_read) << "the source let the stage run, not the timer";
        } else {
            // The pieces the bytes allow (each about its output and its
            // input), their input read, and the chunks read ahead.
            const double piece_bytes = c.channels * sizeof(float) * c.piece_frames * (1.0 + 1.0 / c.ratio);
            const long bound = static_cast<long>(w.wait_bytes / piece_bytes * c.piece_frames / c.ratio) +
                               2 * 4096 + (kReadAheadChunks + 1) * read_ahead_chunk_frames(c.channels);
            EXPECT_LE(read_when_set, bound);
        }
    }
}

// A sink or a source that throws ends the conversion with its exception,
// at any piece, on any thread count: nothing hangs, nothing is left running.
TEST(ParallelStream, ThrowsOfTheSinkAndTheSourceComeThrough) {
    struct Throw {
        bool in_sink;
        long after;  // sink calls that succeed first; source: frames read first, at least
        int threads;
    };
    const Throw cases[] = {{true, 0, 4},     {true, 5, 4},      {true, 3, 1},
                           {false, 0, 4},    {false, 90000, 4}, {false, 9000, 1}};
    const long frames = 200000;
    const auto in = noise(frames, 2, 3u);
    for (const Throw &t : cases) {
        long read = 0;
        auto source = [&](float *into, long wanted) -> long {
            if (!t.in_sink && read >= t.after)
                throw std::runtime_error("source");
            const long got = std::min(wanted, frames - read);
            std::memcpy(into, in.data() + read * 2, got * 2 * sizeof(float));
            read += got;
            return got;
        };
        long sunk = 0;
        auto sink = [&](const float *, long) {
            if (t.in_sink && sunk++ == t.after)
                throw std::runtime_error("sink");
        };
        ParallelOptions options;
        options.threads = t.threads;
        options.piece_frames = 3000;
        try {
            parallel_convert_read(SRC_CONV_SINC_FASTEST, 2, 1.5, source, sink, options, {}, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), t.in_sink ? "sink" : "source");
        }
    }
}

// The workers write into the caller's output in place as far as it
// reaches, and the rest comes in the facility's buffers: the same bytes,
// wherever the room ends, and frames in place are handed over in place.
TEST(ParallelStream, OutputInPlaceAsFarAsItReaches) {
    const Case c{SRC_CONV_SINC_FASTEST, 2, 48000.0 / 44100.0, 40000, 4, 3000};
    const auto in = noise(c.frames, c.channels, 11u);
    const auto want = serial_whole(c.converter, c.channels, c.ratio, in);
    const long long total = static_cast<long long>(want.size()) / c.channels;
    for (const long long room : {0LL, 1LL, total / 2, total - 1, total, total + 5000}) {
        std::vector<float> place(static_cast<std::size_t>(room > 0 ? room : 1) * c.channels, -7.0f);
        ParallelOptions options;
        options.threads = c.threads;
        options.piece_frames = c.piece_frames;
        options.out = place.data();
        options.out_frames = room;
        std::vector<float> got;
        long long in_place = 0;
        const int code = parallel_convert_whole(
            c.converter, c.channels, c.ratio, in.data(), c.frames,
            [&](const float *f, long n) {
                const long long at = static_cast<long long>(got.size()) / c.channels;
                if (f == place.data() + at * c.channels)
                    in_place += n;
                got.insert(got.end(), f, f + n * c.channels);
            },
            options, nullptr);
        ASSERT_EQ(code, SRC_E_OK);
        expect_same_bytes(got, want, c, ("room " + std::to_string(room)).c_str());
        // Every piece that fits whole is written in place.
        EXPECT_GT(in_place, room >= total ? total - 1 : room - c.piece_frames - 2 * 1100) << room;
        EXPECT_LE(in_place, room);
    }
}

}  // namespace
