// Helpers shared by the tests of the sinc process routines.
#ifndef QUILVANE_TESTS_SINC_TEST_UTIL_H
#define QUILVANE_TESTS_SINC_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/internal.h"
#include "quilvane.h"
#include "sinc/sinc_state.h"
#include "valid_ratio.h"

namespace sinc_test {

inline SINC_STATE *priv_of(SRC_STATE *state) { return static_cast<SINC_STATE *>(state->priv); }

struct StateDeleter {
    void operator()(SRC_STATE *s) const { src_delete(s); }
};
using StatePtr = std::unique_ptr<SRC_STATE, StateDeleter>;

inline StatePtr make(int id, int channels) {
    int error = -1;
    StatePtr s(src_new(id, channels, &error));
    EXPECT_EQ(error, SRC_E_OK);
    return s;
}

// Puts a converter at a chosen point of a stream by hand: the staged input
// is silent except for the samples the test sets, the end of the staged
// input is buf_end, and the position is buf_pos + frac.
inline void place(SRC_STATE *s, int buf_pos, int buf_end, double frac, double ratio, int buf_stop = -1) {
    SINC_STATE *p = priv_of(s);
    std::memset(p->staging.buffer, 0, p->staging.buf_len * sizeof(float));
    p->staging.buf_pos = buf_pos;
    p->staging.buf_end = buf_end;
    p->staging.buf_stop = buf_stop;
    s->cur_ratio = ratio;
    s->carry_pos = frac;
}

// One call with no input on offer (nothing more can be staged).
inline SRC_DATA run(SRC_STATE *s, float *out, long out_frames, double ratio) {
    SRC_DATA d{};
    d.data_out = out;
    d.out_frames = out_frames;
    d.ratio = ratio;
    const int code = s->ops->process_constant(s, &d);
    EXPECT_EQ(code, SRC_E_OK);
    return d;
}

// Deterministic 32-bit generator, the same on every platform.
struct Lcg {
    std::uint32_t x;
    std::uint32_t next() { return x = x * 1664525u + 1013904223u; }
    long below(long n) { return static_cast<long>(next() >> 8) % n; }
    float sample() { return static_cast<float>(static_cast<std::int32_t>(next())) * 0x1p-31f; }
};

struct Stream {
    std::vector<float> out;
    long used = 0;
    long made = 0;
    int error = 0;
};

// Pushes `frames` of input through `s` in blocks of random size with random
// output room and a new random ratio every few calls (so most calls ramp),
// to the end of the stream when `finish` is set. The same seed gives the
// same blocks and ratios.
inline Stream push_random(SRC_STATE *s, const std::vector<float> &in, long frames, std::uint32_t seed, bool finish,
                   double low = 0.3, double high = 3.0) {
    const int C = s->channels;
    Lcg rng{seed};
    Stream r;
    std::vector<float> out(C * 4096);
    double ratio = valid_ratio(low + (high - low) * rng.below(1000) / 1000.0);
    for (int call = 0; call < 100000; ++call) {
        if (call % 3 == 0)
            ratio = valid_ratio(low + (high - low) * rng.below(1000) / 1000.0);
        const long left = frames - r.used;
        long offer = 1 + rng.below(1500);
        if (offer > left)
            offer = left;
        const long room = 1 + rng.below(4096);
        SRC_DATA d{in.data() + r.used * C, out.data(), offer, room, 0, 0, 0, ratio};
        d.end_of_input = finish && r.used + offer == frames;
        r.error = src_process(s, &d);
        if (r.error != SRC_E_OK)
            return r;
        r.used += d.in_frames_used;
        r.made += d.out_frames_made;
        r.out.insert(r.out.end(), out.data(), out.data() + d.out_frames_made * C);
        if (d.end_of_input && d.out_frames_made == 0)
            return r;
        if (!finish && r.used == frames && d.out_frames_made == 0)
            return r;
    }
    r.error = -2;
    return r;
}

}  // namespace sinc_test

#endif
