// What a converter's weight cache keeps as it streams, on every fast path:
// quad rows only where the stream's offsets come back: a drift
// or a servo, whose frames never return to an offset, takes no block of
// quad rows at all, while a constant ratio still fills them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "quilvane.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/sinc_state.h"
#include "sinc/weight_cache.h"
#include "sinc_kernel_test_util.h"

namespace {

using sinc_kernel_test::has_x86_routes;
using sinc_kernel_test::OnEachFastPath;

const SINC_WEIGHTS *cache_of(SRC_STATE *s) { return static_cast<SINC_STATE *>(s->priv)->weights; }

constexpr long kBlock = 480;

// A converter on the test's path after `blocks` blocks of noise, the ratio
// of block b being ratio(b); null on failure.
template <class Ratio>
SRC_STATE *streamed(int path, int converter, int channels, int blocks, Ratio ratio) {
    SRC_STATE *s = src_new(converter, channels, nullptr);
    if (s == nullptr || !sinc_select_kernel(s, path)) {
        src_delete(s);
        return nullptr;
    }
    std::mt19937 rng(static_cast<unsigned>(converter * 16 + channels));
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> in(static_cast<std::size_t>(kBlock * channels));
    std::vector<float> out(static_cast<std::size_t>(4 * kBlock * channels));
    for (int b = 0; b < blocks; ++b) {
        for (float &v : in)
            v = sample(rng);
        SRC_DATA d{in.data(), out.data(), kBlock, 4 * kBlock, 0, 0, 0, ratio(b)};
        if (src_process(s, &d) != SRC_E_OK) {
            src_delete(s);
            return nullptr;
        }
    }
    return s;
}

class SincCacheKeeps : public OnEachFastPath {};
QUILVANE_ON_EACH_FAST_PATH(SincCacheKeeps);

// A second of drifts of 12 ppm on both sides of 1 and above 48000/44100
// (whose offsets take longer than that to come back), and of a servo (the
// ratio moved every block by a random walk within 100 ppm of 48000/44100
// or of its inverse; best and medium), in mono and stereo: no quad rows'
// block. Constant ratios: quad rows filled, in mono on the paths that read
// them.
TEST_P(SincCacheKeeps, QuadRowsAreKeptOnlyWhereOffsetsComeBack) {
    const double kDrifts[] = {1.000012, 0.999988, 48000.0 / 44100.0 * 1.000012};
    for (int converter : {SRC_CONV_SINC_BEST, SRC_CONV_SINC_MEDIUM, SRC_CONV_SINC_FASTEST})
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "converter " << converter << ", channels " << channels);
            for (double ratio : kDrifts) {
                SRC_STATE *s = streamed(path(), converter, channels, 100, [&](int) { return ratio; });
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(cache_of(s)->quads_data, nullptr) << "ratio " << ratio;
                src_delete(s);
            }
            // Fastest's offsets are coarse enough for frames of one block to
            // come back to an offset as the servo wanders (anyone's do where
            // a servo crosses 1), and their quad rows are then read again.
            for (double centre : {48000.0 / 44100.0, 44100.0 / 48000.0}) {
                if (converter == SRC_CONV_SINC_FASTEST)
                    break;
                std::mt19937 walk(100);
                std::uniform_real_distribution<double> move(-20e-6, 20e-6);
                double servo = 0.0;
                SRC_STATE *s = streamed(path(), converter, channels, 100, [&](int) {
                    servo = std::min(100e-6, std::max(-100e-6, servo + move(walk)));
                    return centre * (1.0 + servo);
                });
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(cache_of(s)->quads_data, nullptr) << "servo around " << centre;
                src_delete(s);
            }
            // Stereo at these ratios goes by period lanes, without quad rows.
            if (channels != 1 || !has_x86_routes(path()))
                continue;
            for (double ratio : {48000.0 / 44100.0, 44100.0 / 48000.0}) {
                SRC_STATE *c = streamed(path(), converter, channels, 20, [&](int) { return ratio; });
                ASSERT_NE(c, nullptr);
                EXPECT_GT(sinc_weights_quads_in_use(cache_of(c)), 0) << "ratio " << ratio;
                src_delete(c);
            }
        }
}

}  // namespace
