// Whole streams through the sinc converters: output independent of how the
// input and the output are cut, and the quality of the three filters
// measured on sines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "quilvane.h"
#include "tests/sinc_test_util.h"

namespace {

using namespace sinc_test;

// The whole stream uncut: all the input that is left offered in every call,
// the end flag set, room for everything. One call does it all except at
// the very smallest ratios, where the first staging leaves only a reach
// ahead and the call ends before its first frame.
std::vector<float> one_call(int id, int C, const std::vector<float> &in, double ratio) {
    const long frames = static_cast<long>(in.size()) / C;
    const long room = static_cast<long>(frames * ratio) + 1000;
    std::vector<float> out(room * C);
    StatePtr s = make(id, C);
    long used = 0, made = 0;
    for (int call = 0; call < 100; ++call) {
        SRC_DATA d{in.data() + used * C, out.data() + made * C, frames - used, room - made, 0, 0, 1, ratio};
        EXPECT_EQ(src_process(s.get(), &d), SRC_E_OK);
        used += d.in_frames_used;
        made += d.out_frames_made;
        if (call == 0 && ratio >= 0.01) {
            EXPECT_EQ(used, frames) << "one call takes the whole stream";
        }
        if (d.out_frames_made == 0 && used == frames)
            break;
    }
    EXPECT_EQ(used, frames);
    out.resize(made * C);
    return out;
}

// The same stream cut into blocks of random sizes, with random output room.
std::vector<float> random_cuts(int id, int C, const std::vector<float> &in, double ratio, std::uint32_t seed) {
    const long frames = static_cast<long>(in.size()) / C;
    Lcg rng{seed};
    StatePtr s = make(id, C);
    std::vector<float> result, out(C * 3000);
    long used = 0;
    for (int call = 0; call < 200000; ++call) {
        long offer = rng.below(4) == 0 ? 0 : 1 + rng.below(rng.below(2) ? 20 : 2500);
        if (offer > frames - used)
            offer = frames - used;
        const long room = 1 + rng.below(rng.below(2) ? 7 : 3000);
        SRC_DATA d{in.data() + used * C, out.data(), offer, room, 0, 0, used + offer == frames, ratio};
        EXPECT_EQ(src_process(s.get(), &d), SRC_E_OK);
        used += d.in_frames_used;
        result.insert(result.end(), out.data(), out.data() + d.out_frames_made * C);
        if (d.end_of_input && d.out_frames_made == 0 && offer == 0)
            return result;
    }
    ADD_FAILURE() << "stream did not end";
    return result;
}

TEST(SincStream, OutputDoesNotDependOnTheCuts) {
    struct Case {
        int id, channels;
        double ratio;
        long frames;
    } cases[] = {
        {SRC_CONV_SINC_FASTEST, 1, 1.0, 30000},         {SRC_CONV_SINC_FASTEST, 1, 44100.0 / 48000.0, 30000},
        {SRC_CONV_SINC_FASTEST, 2, 2.7, 20000},         {SRC_CONV_SINC_FASTEST, 3, 0.5, 40000},
        {SRC_CONV_SINC_FASTEST, 6, 0.01, 30000},        {SRC_CONV_SINC_MEDIUM, 1, 48000.0 / 44100.0, 40000},
        {SRC_CONV_SINC_MEDIUM, 2, 0.3, 80000},          {SRC_CONV_SINC_MEDIUM, 4, 7.0, 3000},
        {SRC_CONV_SINC_BEST, 2, 44100.0 / 96000.0, 20000},
        {SRC_CONV_SINC_MEDIUM, 1, 1.0 / 256.0, 60000},  {SRC_CONV_SINC_FASTEST, 2, 1.0 / 256.0, 40000},
    };
    for (const Case &c : cases) {
        Lcg rng{static_cast<std::uint32_t>(c.frames + c.channels)};
        std::vector<float> in(c.frames * c.channels);
        for (float &v : in)
            v = rng.sample();
        const std::vector<float> whole = one_call(c.id, c.channels, in, c.ratio);
        EXPECT_GT(whole.size(), 0u);
        for (std::uint32_t seed : {1u, 2u}) {
            const std::vector<float> cut = random_cuts(c.id, c.channels, in, c.ratio, seed);
            ASSERT_EQ(cut.size(), whole.size()) << c.id << "/" << c.channels << " ratio " << c.ratio;
            EXPECT_EQ(std::memcmp(cut.data(), whole.data(), whole.size() * sizeof(float)), 0)
                << c.id << "/" << c.channels << " ratio " << c.ratio << " seed " << seed;
        }
    }
}

// Ratios that swing between the two ends of the range from block to block:
// the reach grows past the history staged so far, the stride jumps, and the
// staging still keeps every read inside the staging area (the guard after it
// keeps its 0xAA bytes).
TEST(SincStream, RampsAcrossTheWholeRatioRange) {
    for (int C : {1, 2, 5}) {
        for (int id : {SRC_CONV_SINC_FASTEST, SRC_CONV_SINC_MEDIUM}) {
            const long frames = 4000;
            Lcg rng{static_cast<std::uint32_t>(C * 10 + id)};
            std::vector<float> in(frames * C);
            for (float &v : in)
                v = rng.sample();
            StatePtr s = make(id, C);
            std::vector<float> out(C * 2048);
            long used = 0, made = 0;
            bool ended = false;
            for (int call = 0; call < 20000 && !ended; ++call) {
                const double ratio =
                    valid_ratio(rng.below(2) ? 1.0 / 256.0 + rng.below(100) / 4096.0 : 256.0 - rng.below(200));
                long offer = 1 + rng.below(300);
                if (offer > frames - used)
                    offer = frames - used;
                SRC_DATA d{in.data() + used * C, out.data(), offer, 1 + rng.below(2048), 0, 0,
                           used + offer == frames, ratio};
                ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
                used += d.in_frames_used;
                made += d.out_frames_made;
                for (long i = 0; i < d.out_frames_made * C; ++i)
                    ASSERT_TRUE(std::isfinite(out[i]));
                ended = d.end_of_input && d.out_frames_made == 0;
            }
            EXPECT_TRUE(ended) << C << " channels, id " << id;
            EXPECT_EQ(used, frames);
            EXPECT_GT(made, 0);
            const SINC_STATE *p = priv_of(s.get());
            for (int c = 0; c < C; ++c) {
                std::uint32_t bits;
                std::memcpy(&bits, &p->staging.buffer[p->staging.buf_len + c], sizeof bits);
                EXPECT_EQ(bits, 0xAAAAAAAAu);
            }
        }
    }
}

// At the smallest ratios a final block can fill the staging area so far that
// the zero tail no longer fits behind it. The stream must still give all its
// frames: one per 256 input frames at ratio 1/256, up to the end.
TEST(SincStream, SmallestRatioGivesEveryFrameUpToTheEnd) {
    struct Case {
        int id, channels;
        long frames, block;
    } cases[] = {
        {SRC_CONV_SINC_BEST, 1, 71213, 71213},   {SRC_CONV_SINC_BEST, 1, 45567, 50000},
        {SRC_CONV_SINC_BEST, 2, 56965, 56965},   {SRC_CONV_SINC_MEDIUM, 1, 30000, 30000},
        {SRC_CONV_SINC_FASTEST, 1, 200000, 50000}, {SRC_CONV_SINC_FASTEST, 2, 14913, 4096},
        {SRC_CONV_SINC_FASTEST, 3, 9535, 9535},
    };
    for (const Case &c : cases) {
        const int C = c.channels;
        Lcg rng{static_cast<std::uint32_t>(c.frames)};
        std::vector<float> in(c.frames * C);
        for (float &v : in)
            v = rng.sample();
        StatePtr s = make(c.id, C);
        std::vector<float> out(C * 4096);
        long used = 0, made = 0;
        for (int call = 0; call < 10000; ++call) {
            const long offer = std::min(c.block, c.frames - used);
            SRC_DATA d{in.data() + used * C, out.data(), offer, 4096, 0, 0, used + offer == c.frames, 1.0 / 256.0};
            ASSERT_EQ(src_process(s.get(), &d), SRC_E_OK);
            used += d.in_frames_used;
            made += d.out_frames_made;
            if (d.end_of_input && d.out_frames_made == 0)
                break;
        }
        EXPECT_EQ(used, c.frames);
        // Frame k lies at input frame 256 k; the last ones within a frame's
        // advance of the end are not made.
        EXPECT_GE(made, c.frames / 256 - 1) << "id " << c.id << ", " << C << " ch, " << c.frames << " frames";
        EXPECT_LE(made, c.frames / 256 + 1);
    }
}

// With several channels at ratio 1/256 the first staging of a stream has
// room for just one reach ahead. The call must still go on to make frames:
// src_simple has only this one call.
TEST(SincStream, OneCallAtTheSmallestRatioConvertsTheWholeBlock) {
    for (int C : {1, 2, 3, 8}) {
        for (int id : {SRC_CONV_SINC_FASTEST, SRC_CONV_SINC_MEDIUM}) {
            const long frames = 20000;
            std::vector<float> in(frames * C, 0.25f), out(200 * C);
            SRC_DATA d{in.data(), out.data(), frames, 200, 0, 0, 0, 1.0 / 256.0};
            ASSERT_EQ(src_simple(&d, id, C), SRC_E_OK);
            EXPECT_EQ(d.in_frames_used, frames) << C << " channels, id " << id;
            EXPECT_GE(d.out_frames_made, frames / 256 - 1) << C << " channels, id " << id;
            EXPECT_NEAR(out[(d.out_frames_made / 2) * C], 0.25f, 1e-4f) << "unit gain at the stretched width";
        }
    }
}

// ---- quality ---------------------------------------------------------------

const double kAmplitude = std::pow(10.0, -1.0 / 20.0);  // -1 dBFS

// Converts a sine of frequency f (Hz) at in_rate to out_rate and fits the
// known sine to the middle of the output by least squares. Returns the
// fitted amplitude and the residual relative to the fit, in dB.
struct Fit {
    double amplitude;
    double residual_db;
};

Fit convert_sine(int id, double f, double in_rate, double out_rate, long frames) {
    const double ratio = out_rate / in_rate;
    const double pi = std::acos(-1.0);
    std::vector<float> in(frames);
    for (long i = 0; i < frames; ++i)
        in[i] = static_cast<float>(kAmplitude * std::sin(2.0 * pi * f * i / in_rate));
    const std::vector<float> out = one_call(id, 1, in, ratio);
    // Output frame k lies at input position k / ratio.
    const double w = 2.0 * pi * f / in_rate / ratio;
    const long from = static_cast<long>(out.size()) / 5, to = static_cast<long>(out.size()) * 4 / 5;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (long k = from; k < to; ++k) {
        const double s = std::sin(w * k), c = std::cos(w * k);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += out[k] * s;
        yc += out[k] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double signal = 0, residual = 0;
    for (long k = from; k < to; ++k) {
        const double fit = a * std::sin(w * k) + b * std::cos(w * k);
        signal += fit * fit;
        residual += (out[k] - fit) * (out[k] - fit);
    }
    return {std::sqrt(a * a + b * b), 10.0 * std::log10(residual / signal)};
}

struct Quality {
    int id;
    double residual_db;   // at most this far below the signal
    double minus_3db;     // -3 dB point, fraction of the lower Nyquist frequency
};

// Printed by its fields: the record has padding, which must not be read.
void PrintTo(const Quality &q, std::ostream *os) { *os << "converter " << q.id; }

std::string quality_name(const ::testing::TestParamInfo<Quality> &info) {
    static const char *const names[] = {"best", "medium", "fastest"};
    return names[info.param.id];
}

class SincQuality : public ::testing::TestWithParam<Quality> {};

TEST_P(SincQuality, SineResidual) {
    const Quality &q = GetParam();
    for (const auto &rates : {std::pair{44100.0, 48000.0}, std::pair{48000.0, 44100.0}}) {
        const Fit fit = convert_sine(q.id, 997.0, rates.first, rates.second, 40000);
        std::printf("[ measured ] id %d, %.0f -> %.0f: residual %.1f dB, gain %.6f dB\n", q.id, rates.first,
                    rates.second, fit.residual_db, 20.0 * std::log10(fit.amplitude / kAmplitude));
        EXPECT_LT(fit.residual_db, -q.residual_db) << rates.first << " -> " << rates.second;
        EXPECT_NEAR(fit.amplitude / kAmplitude, 1.0, 1e-3);
    }
}

TEST_P(SincQuality, MinusThreeDecibelPoint) {
    const Quality &q = GetParam();
    for (const auto &rates : {std::pair{44100.0, 48000.0}, std::pair{48000.0, 44100.0}}) {
        const double nyquist = std::min(rates.first, rates.second) / 2.0;
        const double half_power = std::pow(10.0, -3.0 / 20.0);
        double lo = 0.6, hi = 0.999;  // gain above -3 dB at lo, below at hi
        for (int i = 0; i < 16; ++i) {
            const double mid = (lo + hi) / 2.0;
            const Fit fit = convert_sine(q.id, mid * nyquist, rates.first, rates.second, 12000);
            (fit.amplitude / kAmplitude > half_power ? lo : hi) = mid;
        }
        const double point = (lo + hi) / 2.0;
        std::printf("[ measured ] id %d, %.0f -> %.0f: -3 dB at %.4f of %.0f Hz\n", q.id, rates.first, rates.second,
                    point, nyquist);
        EXPECT_NEAR(point, q.minus_3db, 0.01) << rates.first << " -> " << rates.second;
    }
}

INSTANTIATE_TEST_SUITE_P(Qualities, SincQuality,
                         ::testing::Values(Quality{SRC_CONV_SINC_BEST, 140.0, 0.961},
                                           Quality{SRC_CONV_SINC_MEDIUM, 130.0, 0.906},
                                           Quality{SRC_CONV_SINC_FASTEST, 100.0, 0.802}),
                         quality_name);

}  // namespace
