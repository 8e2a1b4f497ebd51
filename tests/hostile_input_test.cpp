// What a careless or hostile host may hand the library: samples that are not
// numbers, frame counts whose sample counts overflow, ratios on and just past
// the bounds, the largest and slowest configuration, and overlapping areas.
// None of it may crash, hang, corrupt memory or make a converter misreport.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "quilvane.h"

namespace {

const char *const kConverterNames[] = {"best", "medium", "fastest", "hold", "linear"};

// Floats around the output area hold a pattern that no conversion writes.
class Guarded {
  public:
    static constexpr size_t kGuard = 32;
    explicit Guarded(size_t samples) : store_(samples + 2 * kGuard), samples_(samples) {
        const uint32_t bits = 0x7fc0beefu;
        std::memcpy(&pattern_, &bits, sizeof pattern_);
        for (auto &f : store_)
            f = pattern_;
    }
    float *data() { return store_.data() + kGuard; }
    bool intact() const {
        for (size_t i = 0; i < store_.size(); ++i)
            if ((i < kGuard || i >= kGuard + samples_) &&
                std::memcmp(&store_[i], &pattern_, sizeof(float)) != 0)
                return false;
        return true;
    }

  private:
    std::vector<float> store_;
    size_t samples_;
    float pattern_;
};

std::vector<float> tone(long frames, int channels, double step = 0.031) {
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(0.5 * std::sin(step * static_cast<double>(i / channels) +
                                                 static_cast<double>(i % channels)));
    return v;
}

struct Stream {
    std::vector<float> out;
    std::vector<long> used, made;  // per call, to compare the control flow of two runs
    bool ok = true;
};

// Pushes all of the input in blocks of `block` frames, offering again what a
// call left, into `room` frames of output per call, then drains. Every call
// is checked; the number of calls is bounded by the work the counts allow.
Stream push_all(SRC_STATE *s, const std::vector<float> &in, int channels, double ratio, long block,
                long room) {
    Stream r;
    const long frames = static_cast<long>(in.size()) / channels;
    long pos = 0;
    static const float nothing = 0.0f;
    const long max_calls = 4 * (frames / std::min(block, room) + 1) +
                           static_cast<long>(4.0 * frames * ratio / room) + 64;
    for (long call = 0; call < max_calls; ++call) {
        Guarded out(static_cast<size_t>(room) * channels);
        SRC_DATA d{};
        const long offer = std::min(block, frames - pos);
        d.data_in = offer > 0 ? in.data() + pos * channels : &nothing;
        d.in_frames = offer;
        d.data_out = out.data();
        d.out_frames = room;
        d.end_of_input = offer == 0;
        d.ratio = ratio;
        const int code = src_process(s, &d);
        if (code != SRC_E_OK || d.in_frames_used < 0 || d.in_frames_used > offer ||
            d.out_frames_made < 0 || d.out_frames_made > room || !out.intact()) {
            ADD_FAILURE() << "call " << call << ": code " << code << ", used " << d.in_frames_used
                          << " of " << offer << ", made " << d.out_frames_made << " of " << room
                          << (out.intact() ? "" : ", wrote past the output area");
            r.ok = false;
            return r;
        }
        pos += d.in_frames_used;
        r.used.push_back(d.in_frames_used);
        r.made.push_back(d.out_frames_made);
        r.out.insert(r.out.end(), out.data(), out.data() + d.out_frames_made * channels);
        if (offer == 0 && d.out_frames_made == 0)
            return r;
    }
    ADD_FAILURE() << "no end after " << max_calls << " calls";
    r.ok = false;
    return r;
}

bool all_finite(const float *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Samples that are not ordinary numbers.

struct Poison {
    const char *name;
    float values[2];  // alternated across the burst
};

const Poison kPoisons[] = {
    {"nan", {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()}},
    {"inf", {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}},
    {"max", {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}},
    {"denormal", {std::numeric_limits<float>::denorm_min(), -1e-40f}},
};

struct PoisonCase {
    int converter;
    int channels;
    int poison;
    double ratio;
};

// Printed by name: the record has padding, which must not be read.
void PrintTo(const PoisonCase &c, std::ostream *os) {
    *os << kConverterNames[c.converter] << ", " << c.channels << " channels, " << kPoisons[c.poison].name
        << ", ratio " << c.ratio;
}

class NonFiniteSamples : public testing::TestWithParam<PoisonCase> {};

// A burst of poison inside an ordinary signal: every call succeeds with
// exactly the counts of the clean signal (the values never steer the
// control flow, so the work per call stays bounded), and once the burst has
// left the converter's history the output is finite again.
TEST_P(NonFiniteSamples, BurstPassesThroughAndIsForgotten) {
    const PoisonCase c = GetParam();
    const Poison &p = kPoisons[c.poison];
    const long frames = 4000, burst_at = 300, burst = 40;
    const std::vector<float> clean = tone(frames, c.channels);
    std::vector<float> dirty = clean;
    for (long i = 0; i < burst * c.channels; ++i)
        dirty[burst_at * c.channels + i] = p.values[i % 2];

    SRC_STATE *a = src_new(c.converter, c.channels, nullptr);
    SRC_STATE *b = src_new(c.converter, c.channels, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Stream want = push_all(a, clean, c.channels, c.ratio, 333, 251);
    const Stream got = push_all(b, dirty, c.channels, c.ratio, 333, 251);
    src_delete(a);
    src_delete(b);
    ASSERT_TRUE(want.ok && got.ok);
    EXPECT_EQ(got.used, want.used);
    EXPECT_EQ(got.made, want.made);
    ASSERT_EQ(got.out.size(), want.out.size());
    // The widest filter reach at these ratios is well under 1000 input frames.
    const size_t tail_frames = static_cast<size_t>(1000 * c.ratio);
    ASSERT_GT(got.out.size(), tail_frames * c.channels);
    const size_t tail = got.out.size() - tail_frames * c.channels;
    EXPECT_TRUE(all_finite(got.out.data() + tail, got.out.size() - tail));
    EXPECT_EQ(0, std::memcmp(got.out.data() + tail, want.out.data() + tail,
                             (got.out.size() - tail) * sizeof(float)))
        << "the burst still affects the output long after it has passed";
    if (std::string(p.name) == "denormal")
        EXPECT_TRUE(all_finite(got.out.data(), got.out.size()));
}

std::vector<PoisonCase> poison_cases() {
    std::vector<PoisonCase> v;
    for (int id = 0; id <= 4; ++id)
        for (int ch : {1, 2, 3, 6})
            for (int p = 0; p < 4; ++p)
                for (double r : {0.5, 1.0, 1.7})
                    v.push_back({id, ch, p, r});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Hostile, NonFiniteSamples, testing::ValuesIn(poison_cases()),
                         [](const testing::TestParamInfo<PoisonCase> &i) {
                             return std::string(kConverterNames[i.param.converter]) + "_" +
                                    std::to_string(i.param.channels) + "ch_" +
                                    kPoisons[i.param.poison].name + "_r" +
                                    std::to_string(static_cast<int>(i.param.ratio * 10));
                         });

// ---------------------------------------------------------------------------
// Frame counts far beyond the buffers, whose sample counts overflow.

class HugeCounts : public testing::TestWithParam<int> {};

struct Outcome {
    int code;
    long used, made;
    std::vector<float> out;
};

// With the output area below the input, a claimed input of any length
// cannot overlap it; the converter reads only what the output room needs
// (the sinc converters: what their staging buffer holds), which the real
// input covers. So a huge count must give exactly what a count that merely
// covers the real input gives.
TEST_P(HugeCounts, InputCountsBeyondTheBufferGiveTheSameAsTheBuffer) {
    const int id = GetParam();
    for (int channels : {1, 3}) {
        const long real_frames = 1L << 19;
        const long room = 700;
        std::vector<float> arena(static_cast<size_t>(room + real_frames) * channels);
        float *out = arena.data();
        const std::vector<float> signal = tone(real_frames, channels);
        std::memcpy(arena.data() + room * channels, signal.data(), signal.size() * sizeof(float));
        const float *in = arena.data() + room * channels;

        auto run = [&](long in_frames) {
            SRC_STATE *s = src_new(id, channels, nullptr);
            EXPECT_NE(s, nullptr);
            Outcome o{};
            for (int call = 0; call < 3; ++call) {
                std::fill(out, out + room * channels, -5.0f);
                SRC_DATA d{in, out, in_frames, room, 0, 0, 0, 0.75};
                o.code = src_process(s, &d);
                o.used = d.in_frames_used;
                o.made = d.out_frames_made;
                o.out.insert(o.out.end(), out, out + room * channels);
                if (o.code != SRC_E_OK)
                    break;
                EXPECT_TRUE(0 <= d.in_frames_used && d.in_frames_used <= in_frames);
                EXPECT_TRUE(0 <= d.out_frames_made && d.out_frames_made <= room);
            }
            src_delete(s);
            return o;
        };
        const Outcome want = run(real_frames);
        ASSERT_EQ(want.code, SRC_E_OK);
        ASSERT_GT(want.made, 0);
        // The smallest counts whose sample count no longer fits, and the largest that does.
        std::vector<long> claims = {LONG_MAX, LONG_MAX / channels, LONG_MAX / (2 * channels) + 1};
        if (channels > 1)
            claims.push_back(LONG_MAX / channels + 1);
        for (long claimed : claims) {
            SCOPED_TRACE(std::to_string(channels) + " channels, in_frames " + std::to_string(claimed));
            const Outcome got = run(claimed);
            EXPECT_EQ(got.code, SRC_E_OK);
            EXPECT_EQ(got.used, want.used);
            EXPECT_EQ(got.made, want.made);
            EXPECT_EQ(0, std::memcmp(got.out.data(), want.out.data(), want.out.size() * sizeof(float)));
        }
    }
}

// The same with the output capacity: the input bounds what is written.
TEST_P(HugeCounts, OutputCapacityBeyondTheBufferGivesTheSameAsTheBuffer) {
    const int id = GetParam();
    for (int channels : {1, 3}) {
        const long in_frames = 3000;
        const long real_room = 8000;  // more than 3000 frames at ratio 1.25 make
        std::vector<float> arena(static_cast<size_t>(in_frames + real_room) * channels);
        const std::vector<float> signal = tone(in_frames, channels);
        std::memcpy(arena.data(), signal.data(), signal.size() * sizeof(float));
        float *out = arena.data() + in_frames * channels;

        auto run = [&](long out_frames) {
            SRC_STATE *s = src_new(id, channels, nullptr);
            EXPECT_NE(s, nullptr);
            std::fill(out, out + real_room * channels, -5.0f);
            SRC_DATA d{arena.data(), out, in_frames, out_frames, 0, 0, 0, 1.25};
            Outcome o{};
            o.code = src_process(s, &d);
            o.used = d.in_frames_used;
            o.made = d.out_frames_made;
            o.out.assign(out, out + real_room * channels);
            src_delete(s);
            return o;
        };
        const Outcome want = run(real_room);
        ASSERT_EQ(want.code, SRC_E_OK);
        ASSERT_GT(want.made, 0);
        ASSERT_LT(want.made, real_room);
        std::vector<long> claims = {LONG_MAX, LONG_MAX / channels};
        if (channels > 1)
            claims.push_back(LONG_MAX / channels + 1);
        for (long claimed : claims) {
            SCOPED_TRACE(std::to_string(channels) + " channels, out_frames " + std::to_string(claimed));
            const Outcome got = run(claimed);
            EXPECT_EQ(got.code, SRC_E_OK);
            EXPECT_EQ(got.used, want.used);
            EXPECT_EQ(got.made, want.made);
            EXPECT_EQ(0, std::memcmp(got.out.data(), want.out.data(), want.out.size() * sizeof(float)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryConverter, HugeCounts, testing::Range(0, 5),
                         [](const testing::TestParamInfo<int> &i) { return kConverterNames[i.param]; });

// ---------------------------------------------------------------------------
// Ratios on and just past the bounds.

class RatioBounds : public testing::TestWithParam<int> {};

TEST_P(RatioBounds, EndsAcceptedNeighboursRefusedEverywhere) {
    const int id = GetParam();
    const double below = std::nextafter(SRC_RATIO_MIN, 0.0);
    const double above = std::nextafter(SRC_RATIO_MAX, 1e9);
    SRC_STATE *s = src_new(id, 2, nullptr);
    ASSERT_NE(s, nullptr);
    const std::vector<float> in = tone(64, 2);
    Guarded out(2 * 64);
    for (double r : {below, above, -SRC_RATIO_MIN, std::numeric_limits<double>::quiet_NaN()}) {
        SRC_DATA d{in.data(), out.data(), 64, 64, 11, 12, 0, r};
        EXPECT_EQ(src_process(s, &d), SRC_E_RATIO_RANGE);
        EXPECT_EQ(d.in_frames_used, 11);
        EXPECT_EQ(d.out_frames_made, 12);
        EXPECT_EQ(src_set_ratio(s, r), SRC_E_RATIO_RANGE);
    }
    EXPECT_TRUE(out.intact());
    for (double r : {SRC_RATIO_MIN, SRC_RATIO_MAX}) {
        EXPECT_EQ(src_set_ratio(s, r), SRC_E_OK);
        SRC_DATA d{in.data(), out.data(), 64, 64, 11, 12, 0, r};
        EXPECT_EQ(src_process(s, &d), SRC_E_OK);
        EXPECT_TRUE(d.in_frames_used >= 0 && d.in_frames_used <= 64);
        EXPECT_TRUE(d.out_frames_made >= 0 && d.out_frames_made <= 64);
    }
    EXPECT_TRUE(out.intact());
    src_delete(s);

    SRC_STATE *p = src_callback_new([](void *, float **) -> long { return 0; }, id, 2, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    float buf[8];
    for (double r : {below, above}) {
        EXPECT_EQ(src_callback_read(p, r, 4, buf), 0);
        EXPECT_EQ(src_error(p), SRC_E_RATIO_RANGE);
    }
    src_delete(p);
}

// A whole block ramping across the entire range, up and down, with both
// ends of the staging reach in play for the sinc converters.
TEST_P(RatioBounds, RampsAcrossTheWholeRange) {
    const int id = GetParam();
    const int channels = 3;
    for (const auto [from, to] : {std::pair{SRC_RATIO_MIN, SRC_RATIO_MAX}, std::pair{SRC_RATIO_MAX, SRC_RATIO_MIN}}) {
        SRC_STATE *s = src_new(id, channels, nullptr);
        ASSERT_NE(s, nullptr);
        const std::vector<float> in = tone(20000, channels);
        long pos = 0;
        for (int call = 0; call < 40 && pos < 20000; ++call) {
            Guarded out(static_cast<size_t>(4096) * channels);
            ASSERT_EQ(src_set_ratio(s, call % 2 ? to : from), SRC_E_OK);
            SRC_DATA d{in.data() + pos * channels, out.data(), 20000 - pos, 4096, 0, 0, 0, call % 2 ? from : to};
            ASSERT_EQ(src_process(s, &d), SRC_E_OK);
            ASSERT_TRUE(d.in_frames_used >= 0 && d.in_frames_used <= 20000 - pos);
            ASSERT_TRUE(d.out_frames_made >= 0 && d.out_frames_made <= 4096);
            ASSERT_TRUE(out.intact());
            EXPECT_TRUE(all_finite(out.data(), static_cast<size_t>(d.out_frames_made) * channels));
            pos += d.in_frames_used;
        }
        src_delete(s);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryConverter, RatioBounds, testing::Range(0, 5),
                         [](const testing::TestParamInfo<int> &i) { return kConverterNames[i.param]; });

// ---------------------------------------------------------------------------
// The most demanding configuration: best quality, 128 channels, the widest
// filter (ratio 1/256), and the same object at the other end of the range.

TEST(LargestConfiguration, BestQuality128ChannelsAtBothEndsOfTheRange) {
    const int channels = 128;
    SRC_STATE *s = src_new(SRC_CONV_SINC_BEST, channels, nullptr);
    ASSERT_NE(s, nullptr);
    const long frames = 2600;
    const std::vector<float> in = tone(frames, channels, 0.0007);
    const Stream down = push_all(s, in, channels, SRC_RATIO_MIN, 700, 64);
    ASSERT_TRUE(down.ok);
    long total = 0;
    for (long m : down.made)
        total += m;
    // A whole stream comes out at the ratio's length, give or take a frame.
    EXPECT_NEAR(static_cast<double>(total), frames * SRC_RATIO_MIN, 2.0);
    EXPECT_TRUE(all_finite(down.out.data(), down.out.size()));
    // A low tone passes the filter: the output is not silence.
    float peak = 0.0f;
    for (float v : down.out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);

    ASSERT_EQ(src_reset(s), SRC_E_OK);
    const std::vector<float> short_in(in.begin(), in.begin() + 24 * channels);
    const Stream up = push_all(s, short_in, channels, SRC_RATIO_MAX, 24, 1024);
    ASSERT_TRUE(up.ok);
    total = 0;
    for (long m : up.made)
        total += m;
    EXPECT_NEAR(static_cast<double>(total), 24 * SRC_RATIO_MAX, 2 * SRC_RATIO_MAX);
    EXPECT_TRUE(all_finite(up.out.data(), up.out.size()));
    src_delete(s);
}

// ---------------------------------------------------------------------------
// Overlapping areas are refused before anything is written.

TEST(OverlappingAreas, RefusedWithoutWritingForEveryConverter) {
    for (int id = 0; id <= 4; ++id) {
        SCOPED_TRACE(kConverterNames[id]);
        SRC_STATE *s = src_new(id, 2, nullptr);
        ASSERT_NE(s, nullptr);
        std::vector<float> area = tone(400, 2);
        const std::vector<float> before = area;
        // Output over the input, shifted by a whole frame either way, and in place.
        for (long shift : {-2L, 0L, 2L, 30L}) {
            SRC_DATA d{area.data() + 100 + (shift < 0 ? -shift : 0), area.data() + 100 + (shift > 0 ? shift : 0),
                       100, 100, 0, 0, 0, 1.0};
            EXPECT_EQ(src_process(s, &d), SRC_E_OVERLAP) << "shift " << shift;
        }
        EXPECT_EQ(area, before);
        src_delete(s);
    }
}

}  // namespace
