// The sinc converters in pull mode: the same frames as in push mode, and a
// read on a drained converter whose supply hands out input again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"
#include "sinc/sinc_process.h"
#include "tests/sinc_test_util.h"

namespace {

using namespace sinc_test;

struct Supply {
    const std::vector<float> *stream = nullptr;
    int channels = 1;
    long chunk = 1;
    long next = 0;    // first frame not yet handed out
    long calls = 0;
};

long supply(void *data, float **out) {
    auto *s = static_cast<Supply *>(data);
    ++s->calls;
    const long frames = static_cast<long>(s->stream->size()) / s->channels;
    long n = frames - s->next;
    if (n > s->chunk)
        n = s->chunk;
    if (n <= 0)
        return 0;
    *out = const_cast<float *>(s->stream->data()) + s->next * s->channels;
    s->next += n;
    return n;
}

std::vector<float> push_whole(int id, int C, const std::vector<float> &in, double ratio) {
    const long frames = static_cast<long>(in.size()) / C;
    const long room = static_cast<long>(frames * ratio) + 1000;
    std::vector<float> out(room * C);
    StatePtr s = make(id, C);
    SRC_DATA d{in.data(), out.data(), frames, room, 0, 0, 1, ratio};
    EXPECT_EQ(src_process(s.get(), &d), SRC_E_OK);
    out.resize(d.out_frames_made * C);
    return out;
}

TEST(SincPullMode, SameFramesAsPushMode) {
    for (int id : {SRC_CONV_SINC_FASTEST, SRC_CONV_SINC_MEDIUM}) {
        for (int C : {1, 2, 3}) {
            for (double ratio : {0.37, 1.0, 48000.0 / 44100.0, 3.0}) {
                Lcg rng{static_cast<std::uint32_t>(id * 1000 + C * 10) + static_cast<std::uint32_t>(ratio * 100)};
                std::vector<float> in(2500 * C);
                for (float &v : in)
                    v = rng.sample();
                const std::vector<float> whole = push_whole(id, C, in, ratio);
                for (long chunk : {1L, 97L, 5000L}) {
                    for (long read : {1L, 333L, 10000L}) {
                        Supply sup{&in, C, chunk};
                        int error = -1;
                        StatePtr s(src_callback_new(supply, id, C, &error, &sup));
                        ASSERT_NE(s, nullptr);
                        std::vector<float> pulled, out(read * C);
                        for (int call = 0; call < 100000; ++call) {
                            const long got = src_callback_read(s.get(), ratio, read, out.data());
                            if (got == 0)
                                break;
                            pulled.insert(pulled.end(), out.data(), out.data() + got * C);
                        }
                        EXPECT_EQ(src_error(s.get()), SRC_E_OK);
                        EXPECT_EQ(sup.next, 2500);
                        ASSERT_EQ(pulled.size(), whole.size())
                            << "id " << id << ", " << C << " ch, ratio " << ratio << ", chunk " << chunk
                            << ", read " << read;
                        EXPECT_EQ(std::memcmp(pulled.data(), whole.data(), whole.size() * sizeof(float)), 0);
                    }
                }
            }
        }
    }
}

// The stereo routine, counted: a read that kept calling the converter
// without end would see it fail instead.
long counted_calls = 0;
int counted_process(SRC_STATE *state, SRC_DATA *data) {
    return ++counted_calls < 10000 ? sinc_process_2ch(state, data) : SRC_E_NO_PRIVATE;
}
const SRC_OPS counted_ops = {counted_process, counted_process, sinc_clear, sinc_clone, sinc_release};

// Once the stream has drained, the converter takes no more input until a
// reset. A later read whose supply hands out frames again must end with the
// frames it has (none) and keep that input pending, not call the converter
// for ever on input that it will never take.
TEST(SincPullMode, DrainedConverterEndsTheReadAndKeepsNewInputPending) {
    Lcg rng{77};
    std::vector<float> first(2 * 500), second(2 * 200);
    for (float &v : first)
        v = rng.sample();
    for (float &v : second)
        v = rng.sample();
    Supply sup{&first, 2, 100};
    int error = -1;
    StatePtr s(src_callback_new(supply, SRC_CONV_SINC_FASTEST, 2, &error, &sup));
    ASSERT_NE(s, nullptr);
    s->ops = &counted_ops;
    counted_calls = 0;

    std::vector<float> out(2 * 100000);
    const long drained = src_callback_read(s.get(), 1.5, 100000, out.data());
    EXPECT_GE(drained, 749);
    EXPECT_EQ(sup.next, 500);
    EXPECT_EQ(src_error(s.get()), SRC_E_OK);
    ASSERT_GE(priv_of(s.get())->staging.buf_stop, 0) << "the stream has drained";

    // The supply has input again.
    sup.stream = &second;
    sup.next = 0;
    sup.calls = 0;
    counted_calls = 0;
    EXPECT_EQ(src_callback_read(s.get(), 1.5, 64, out.data()), 0);
    EXPECT_EQ(src_error(s.get()), SRC_E_OK) << "the converter was not called without end";
    EXPECT_LT(counted_calls, 10);
    EXPECT_EQ(sup.calls, 1);
    EXPECT_EQ(s->pending_frames, 100) << "the supplied block stays pending";
    EXPECT_EQ(s->pending_in, second.data());
    EXPECT_EQ(s->mode, CALLBACK_MODE);

    // The pending input is offered first: no new supply call.
    counted_calls = 0;
    EXPECT_EQ(src_callback_read(s.get(), 1.5, 64, out.data()), 0);
    EXPECT_EQ(sup.calls, 1);
    EXPECT_EQ(src_error(s.get()), SRC_E_OK);
    EXPECT_EQ(s->pending_frames, 100);

    // A reset drops it and starts a new stream from the supply.
    ASSERT_EQ(src_reset(s.get()), SRC_E_OK);
    EXPECT_EQ(src_callback_read(s.get(), 1.5, 64, out.data()), 64);
    EXPECT_EQ(sup.calls, 2);
}

}  // namespace
