// A clone of a sinc converter taken once its weight cache is warm: its rows
// and quad rows filled, as they are after a few hundred frames of a constant
// ratio. The clone must carry the weights along with their keys, on every
// kernel path, or its frames read weights it never computed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quilvane.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/sinc_state.h"
#include "sinc/weight_cache.h"
#include "sinc_kernel_test_util.h"

namespace {

using sinc_kernel_test::fast_path_test_name;
using sinc_kernel_test::has_x86_routes;
using sinc_kernel_test::OnEachFastPath;

const SINC_WEIGHTS *cache_of(SRC_STATE *s) { return static_cast<SINC_STATE *>(s->priv)->weights; }

struct CloneCase {
    const char *name;
    int converter;
    int channels;
    double ratio;
    bool quads;  // the paths that read quad rows have filled some by half-way
};

const CloneCase kCases[] = {
    {"best_mono_48_from_44", SRC_CONV_SINC_BEST, 1, 48000.0 / 44100.0, true},
    {"best_stereo_44_from_96", SRC_CONV_SINC_BEST, 2, 44100.0 / 96000.0, true},
    {"medium_mono_44_from_96", SRC_CONV_SINC_MEDIUM, 1, 44100.0 / 96000.0, true},
    // Stereo at this ratio goes by rows and period lanes, no quad row.
    {"fastest_stereo_44_from_48", SRC_CONV_SINC_FASTEST, 2, 44100.0 / 48000.0, false},
};

class SincCloneCache : public OnEachFastPath {};
INSTANTIATE_TEST_SUITE_P(Paths, SincCloneCache,
                         ::testing::Values(SINC_KERNEL_PLAIN, SINC_KERNEL_PORTABLE, SINC_KERNEL_AVX2,
                                           SINC_KERNEL_AVX512),
                         fast_path_test_name);

// Blocks of 480 input frames with room for all their output; half-way the
// source is cloned and deleted, and the clone goes on with the rest. Its
// frames must be a stream's that was never cloned, to the bit.
TEST_P(SincCloneCache, CloneOfAWarmCacheContinuesAsAStreamNeverCloned) {
    constexpr long kBlock = 480;
    constexpr int kBlocks = 24;
    for (const CloneCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const int C = c.channels;
        std::mt19937 rng(480);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        std::vector<float> in(static_cast<std::size_t>(kBlock * kBlocks * C));
        for (float &v : in)
            v = sample(rng);
        auto make = [&] {
            SRC_STATE *s = src_new(c.converter, C, nullptr);
            EXPECT_NE(s, nullptr);
            EXPECT_TRUE(sinc_select_kernel(s, path()));
            return s;
        };
        const long room = static_cast<long>(kBlock * c.ratio) + 64;
        // One block through s; its frames appended to out.
        auto push = [&](SRC_STATE *s, int block, std::vector<float> &out) {
            std::vector<float> buf(static_cast<std::size_t>(room * C), -9.0f);
            SRC_DATA d{in.data() + static_cast<std::size_t>(block) * kBlock * C, buf.data(), kBlock, room, 0, 0, 0,
                       c.ratio};
            EXPECT_EQ(src_process(s, &d), SRC_E_OK);
            EXPECT_EQ(d.in_frames_used, kBlock) << "block " << block;
            out.insert(out.end(), buf.begin(), buf.begin() + d.out_frames_made * C);
        };
        SRC_STATE *reference = make();
        SRC_STATE *source = make();
        std::vector<float> want, got;
        for (int block = 0; block < kBlocks / 2; ++block) {
            push(reference, block, want);
            push(source, block, got);
        }
        if (c.quads && has_x86_routes(path()))
            ASSERT_GT(sinc_weights_quads_in_use(cache_of(source)), 0)
                << "the clone must be taken with quad rows filled";
        int err = -1;
        SRC_STATE *clone = src_clone(source, &err);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(err, SRC_E_OK);
        EXPECT_EQ(sinc_weights_quads_in_use(cache_of(clone)), sinc_weights_quads_in_use(cache_of(source)));
        EXPECT_EQ(sinc_weights_rows_in_use(cache_of(clone)), sinc_weights_rows_in_use(cache_of(source)));
        src_delete(source);
        const std::size_t cloned_at = got.size();
        for (int block = kBlocks / 2; block < kBlocks; ++block) {
            push(reference, block, want);
            push(clone, block, got);
        }
        ASSERT_EQ(got.size(), want.size());
        ASSERT_GT(got.size(), cloned_at);
        std::size_t first_wrong = got.size();
        for (std::size_t i = cloned_at; i < got.size() && first_wrong == got.size(); ++i)
            if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0)
                first_wrong = i;
        EXPECT_EQ(first_wrong, got.size()) << "the clone's sample " << first_wrong - cloned_at << " after the clone is "
                                           << (first_wrong < got.size() ? got[first_wrong] : 0.0f) << ", not "
                                           << (first_wrong < got.size() ? want[first_wrong] : 0.0f);
        src_delete(clone);
        src_delete(reference);
    }
}

}  // namespace
