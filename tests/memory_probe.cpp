/*
 * Backs mem_zalloc, mem_alloc and mem_free with a heap that tests can log, poison or make fail.
 * Both allocators share one function, which reads switches set through the memory_probe calls,
 * while mem_free works out which blocks came from mmap. The switches, log and mapping list are
 * plain globals without locking, so use them from one thread.
 */
#include "memory_probe.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "frame/memory.h"

namespace memory_probe {
namespace {

bool armed = false;
int fail_index = -1;
Log log;
std::size_t read_only_from = 0;
bool poison = false;

void *poisoned(void *block, std::size_t bytes, bool zeroed) {
    if (block != nullptr && poison && !zeroed)
        std::memset(block, 0xFF, bytes);
    return block;
}
// munmap needs the length as well as the address, so each mapping stays listed until freed.
std::vector<std::pair<void *, std::size_t>> mappings;

void *map_read_only(std::size_t bytes) {
    void *block = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    mappings.emplace_back(block, bytes);
    return block;
}

bool unmap(void *block) {
    for (auto it = mappings.begin(); it != mappings.end(); ++it)
        if (it->first == block) {
            munmap(it->first, it->second);
            mappings.erase(it);
            return true;
        }
    return false;
}

void *allocate(std::size_t bytes, bool zeroed) {
    // Decided before armed is looked at, so these mappings are neither logged nor counted as
    // attempts.
    if (zeroed && read_only_from > 0 && bytes >= read_only_from)
        return map_read_only(bytes);
    if (!armed)
        return poisoned(zeroed ? std::calloc(1, bytes) : std::malloc(bytes), bytes, zeroed);
    // After arm(2), indexes 0 and 1 go through and the third request returns null, leaving
    // attempts at 3.
    const int index = log.attempts++;
    if (index == fail_index)
        return nullptr;
    void *block = poisoned(zeroed ? std::calloc(1, bytes) : std::malloc(bytes), bytes, zeroed);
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

void read_only_zero_blocks(std::size_t bytes) { read_only_from = bytes; }

void poison_plain_blocks(bool on) { poison = on; }

}  // namespace memory_probe

void *mem_zalloc(std::size_t bytes) { return memory_probe::allocate(bytes, true); }
void *mem_alloc(std::size_t bytes) { return memory_probe::allocate(bytes, false); }

void mem_free(void *block) {
    if (block != nullptr && memory_probe::armed)
        memory_probe::log.frees.push_back(block);
    // Mapped blocks must not reach free; null matches no mapping and falls through to free, which
    // ignores it.
    if (!memory_probe::unmap(block))
        std::free(block);
}
