// Every kernel path gives the plain kernel's bits, also for a batch of frames
// whose filter widths differ: a ramp from below 1 to far above it changes
// the width between the first frame of a call and the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "quilvane.h"
#include "sinc/sinc_state.h"
#include "sinc_kernel_test_util.h"

namespace {

using sinc_kernel_test::OnEachFastPath;

std::vector<float> run(int id, int channels, int path, double from, double to) {
    SRC_STATE *s = src_new(id, channels, nullptr);
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(sinc_select_kernel(s, path));
    std::vector<float> in(6000 * channels), out(400 * channels, 0.0f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.7 * std::sin(0.05 * static_cast<double>(i / channels) + (i % channels)));
    SRC_DATA first{in.data(), out.data(), 2913, 40, 0, 0, 0, from};
    EXPECT_EQ(src_process(s, &first), SRC_E_OK);
    SRC_DATA ramp{in.data() + 2913 * channels, out.data() + 40 * channels, 3000, 97, 0, 0, 0, to};
    EXPECT_EQ(src_process(s, &ramp), SRC_E_OK);
    src_delete(s);
    return out;
}

class SincKernelBatch : public OnEachFastPath {};
QUILVANE_ON_EACH_FAST_PATH(SincKernelBatch);

TEST_P(SincKernelBatch, FramesOfDifferentWidthsGiveThePlainBits) {
    for (int id = 0; id <= 2; ++id)
        for (int channels : {1, 2, 3})
            for (auto [from, to] : {std::pair{0.5, 256.0}, std::pair{256.0, 0.5}, std::pair{0.9, 40.0}}) {
                SCOPED_TRACE(testing::Message() << "id " << id << ", " << channels << " channels, ramp " << from
                                                << " to " << to);
                const std::vector<float> plain = run(id, channels, SINC_KERNEL_PLAIN, from, to);
                const std::vector<float> fast = run(id, channels, path(), from, to);
                EXPECT_EQ(0, std::memcmp(fast.data(), plain.data(), plain.size() * sizeof(float)));
            }
}

}  // namespace
