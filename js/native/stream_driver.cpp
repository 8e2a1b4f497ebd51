// Converts one stream with the native library in push mode, as the package's
// tests drive the module, and writes what it made:
//
//   stream_driver CONVERTER CHANNELS INPUT OUTPUT IN_BLOCK OUT_CAPACITY RATIO...
//
// INPUT holds interleaved little-endian floats. Call k offers at most
// IN_BLOCK frames from the first unused one, with room for OUT_CAPACITY
// frames, at the k-th RATIO (taken in turn), end_of_input set once the offer
// reaches the end; it stops when a call at the end makes nothing. OUTPUT
// gets every frame made; standard output "calls=N used=N made=N", or
// "error=CODE" when a call fails.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "quilvane.h"

namespace {

std::vector<float> read_floats(const char *path) {
    std::vector<float> samples;
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return samples;
    float block[4096];
    std::size_t n;
    while ((n = std::fread(block, sizeof(float), 4096, f)) > 0)
        samples.insert(samples.end(), block, block + n);
    std::fclose(f);
    return samples;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: stream_driver CONVERTER CHANNELS INPUT OUTPUT IN_BLOCK OUT_CAPACITY RATIO...\n");
        return 2;
    }
    const int converter = std::atoi(argv[1]), channels = std::atoi(argv[2]);
    const long in_block = std::atol(argv[5]), out_cap = std::atol(argv[6]);
    std::vector<double> ratios;
    for (int i = 7; i < argc; ++i)
        ratios.push_back(std::strtod(argv[i], nullptr));
    const std::vector<float> in = read_floats(argv[3]);
    const long frames = static_cast<long>(in.size()) / channels;

    int error = 0;
    SRC_STATE *state = src_new(converter, channels, &error);
    if (state == nullptr) {
        std::printf("error=%d\n", error);
        return 0;
    }
    std::FILE *out_file = std::fopen(argv[4], "wb");
    if (out_file == nullptr) {
        std::perror(argv[4]);
        return 1;
    }
    std::vector<float> out(static_cast<std::size_t>(out_cap * channels));
    long calls = 0, used = 0, made = 0;
    for (;; ++calls) {
        const long offered = std::min(in_block, frames - used);
        SRC_DATA data{};
        data.data_in = in.data() + used * channels;
        data.in_frames = offered;
        data.data_out = out.data();
        data.out_frames = out_cap;
        data.end_of_input = used + offered == frames;
        data.ratio = ratios[static_cast<std::size_t>(calls) % ratios.size()];
        const int code = src_process(state, &data);
        if (code != 0) {
            std::printf("error=%d\n", code);
            break;
        }
        used += data.in_frames_used;
        made += data.out_frames_made;
        std::fwrite(out.data(), sizeof(float), static_cast<std::size_t>(data.out_frames_made * channels), out_file);
        if (data.end_of_input && data.out_frames_made == 0) {
            std::printf("calls=%ld used=%ld made=%ld\n", calls + 1, used, made);
            break;
        }
        if (calls > 1000000) {
            std::printf("error=stalled\n");
            break;
        }
    }
    std::fclose(out_file);
    src_delete(state);
    return 0;
}
