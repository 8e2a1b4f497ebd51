// The native side of the package's benchmark (bench/throughput.mjs): a
// stream of noise converted in blocks of 4096 input frames, as the package
// is measured; prints million input frames per second, the best of five
// runs. QUILVANE_KERNEL picks the sinc kernel path as usual.
//
//   throughput CONVERTER CHANNELS IN_RATE OUT_RATE SECONDS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "quilvane.h"

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: throughput CONVERTER CHANNELS IN_RATE OUT_RATE SECONDS\n");
        return 2;
    }
    const int converter = std::atoi(argv[1]), channels = std::atoi(argv[2]);
    const double ratio = std::atof(argv[4]) / std::atof(argv[3]);
    const long frames = static_cast<long>(std::atof(argv[3]) * std::atof(argv[5]));
    std::vector<float> in(static_cast<std::size_t>(frames * channels));
    unsigned x = 1;
    for (float &s : in) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<int>(x)) * 0x1p-32f;
    }
    const long block = 4096, out_cap = static_cast<long>(block * ratio) + 64;
    std::vector<float> out(static_cast<std::size_t>(out_cap * channels));
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        int error = 0;
        SRC_STATE *state = src_new(converter, channels, &error);
        if (state == nullptr) {
            std::fprintf(stderr, "%s\n", src_strerror(error));
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        for (long used = 0; used < frames;) {
            SRC_DATA d{};
            d.data_in = in.data() + used * channels;
            d.in_frames = std::min(block, frames - used);
            d.data_out = out.data();
            d.out_frames = out_cap;
            d.ratio = ratio;
            if (src_process(state, &d) != 0)
                return 1;
            used += d.in_frames_used;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, static_cast<double>(frames) / seconds / 1e6);
        src_delete(state);
    }
    std::printf("%.2f\n", best);
    return 0;
}
