// What each converter allocates: every block a new converter asks for, by
// channel count, counted by standing in for the library's allocator. A sinc
// converter's blocks are its object, its record, its staging buffer (which
// grows with the channel count) and its weight cache's header, in that
// order; its kernel adds the blocks its stream needs (rows, quad rows, a
// workspace) when it first needs them, which the last column counts after
// a second of 44100 to 48000 in blocks of 480 frames. (The tables that
// every converter of a quality shares are built before counting.)
//
//   quilvane_memory_use          a Markdown table on stdout
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/memory.h"
#include "quilvane.h"

namespace {

std::vector<std::size_t> *blocks = nullptr;  // null while not counting

void note(std::size_t bytes) {
    if (blocks) blocks->push_back(bytes);
}

}  // namespace

void *mem_zalloc(std::size_t bytes) {
    note(bytes);
    return std::calloc(1, bytes ? bytes : 1);
}

void *mem_alloc(std::size_t bytes) {
    note(bytes);
    return std::malloc(bytes ? bytes : 1);
}

void mem_free(void *block) { std::free(block); }

// Bytes the converter allocates while it converts a second of 44100 to
// 48000 in blocks of 480 frames.
std::size_t bytes_of_a_second(SRC_STATE *state, int channels) {
    std::vector<float> in(480 * static_cast<std::size_t>(channels)), out(2 * in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
    std::vector<std::size_t> seen;
    blocks = &seen;
    for (int b = 0; b < 92; ++b) {
        SRC_DATA d{};
        d.data_in = in.data();
        d.in_frames = 480;
        d.data_out = out.data();
        d.out_frames = 960;
        d.ratio = 48000.0 / 44100.0;
        src_process(state, &d);
    }
    blocks = nullptr;
    std::size_t total = 0;
    for (std::size_t b : seen) total += b;
    return total;
}

int main() {
    for (int type = SRC_CONV_SINC_BEST; type <= SRC_CONV_SINC_FASTEST; ++type)
        src_delete(src_new(type, 1, nullptr));
    std::printf("| converter | channels | total bytes (KiB) | its blocks in bytes, in the order allocated | "
                "after a second (KiB) |\n");
    std::printf("|---|---:|---:|---|---:|\n");
    for (int type = SRC_CONV_SINC_BEST; type <= SRC_CONV_LINEAR; ++type)
        for (int channels : {1, 2, 8}) {
            std::vector<std::size_t> seen;
            blocks = &seen;
            int error = 0;
            SRC_STATE *state = src_new(type, channels, &error);
            blocks = nullptr;
            if (!state) {
                std::fprintf(stderr, "quilvane_memory_use: %s\n", src_strerror(error));
                return 1;
            }
            std::size_t total = 0;
            std::string list;
            for (std::size_t b : seen) {
                total += b;
                list += (list.empty() ? "" : ", ") + std::to_string(b);
            }
            const std::size_t later = bytes_of_a_second(state, channels);
            src_delete(state);
            std::printf("| %s | %d | %zu (%.0f) | %s | %.0f |\n", src_get_name(type), channels, total,
                        total / 1024.0, list.c_str(), (total + later) / 1024.0);
        }
    return 0;
}
