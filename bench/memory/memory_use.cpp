// What each converter allocates: every block a new converter asks for, by
// channel count, counted by standing in for the library's allocator. A sinc
// converter's blocks are its object, its record, its staging buffer (which
// grows with the channel count) and its weight cache, in that order.
//
//   quilvane_memory_use          a Markdown table on stdout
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

int main() {
    std::printf("| converter | channels | total bytes (KiB) | its blocks in bytes, in the order allocated |\n");
    std::printf("|---|---:|---:|---|\n");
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
            src_delete(state);
            std::size_t total = 0;
            std::string list;
            for (std::size_t b : seen) {
                total += b;
                list += (list.empty() ? "" : ", ") + std::to_string(b);
            }
            std::printf("| %s | %d | %zu (%.0f) | %s |\n", src_get_name(type), channels, total, total / 1024.0,
                        list.c_str());
        }
    return 0;
}
