#include "memory_probe.h"

#include <cstdlib>

#include "frame/memory.h"

namespace memory_probe {
namespace {

bool armed = false;
int fail_index = -1;
Log log;

void *allocate(std::size_t bytes, bool zeroed) {
    if (!armed)
        return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    const int index = log.attempts++;
    if (index == fail_index)
        return nullptr;
    void *block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (block != nullptr)
        log.allocations.push_back({block, bytes, zeroed});
    return block;
}

}  // namespace

void arm(int fail_at) {
    log = Log{};
    fail_index = fail_at;
    armed = true;
}

Log disarm() {
    armed = false;
    fail_index = -1;
    Log result = log;
    log = Log{};
    return result;
}

}  // namespace memory_probe

void *mem_zalloc(std::size_t bytes) { return memory_probe::allocate(bytes, true); }
void *mem_alloc(std::size_t bytes) { return memory_probe::allocate(bytes, false); }

void mem_free(void *block) {
    if (block != nullptr && memory_probe::armed)
        memory_probe::log.frees.push_back(block);
    std::free(block);
}
