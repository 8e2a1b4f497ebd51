#include "memory.h"

#include <cstdint>
#include <cstdlib>

// Every block starts on a cache line of its own. The kernels' speed then
// does not depend on where the heap happens to put a block: with malloc's
// 16-byte alignment the same build ran a stream up to a quarter slower or
// faster as the other blocks of the process moved its buffers about. The
// heap's own pointer is kept in the word before the block.
namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kExtra = kLine + sizeof(void *);

void *on_a_line(void *raw) {
    if (raw == nullptr)
        return nullptr;
    const auto at = (reinterpret_cast<std::uintptr_t>(raw) + kExtra) & ~static_cast<std::uintptr_t>(kLine - 1);
    void *const block = reinterpret_cast<void *>(at);
    static_cast<void **>(block)[-1] = raw;
    return block;
}

}  // namespace

void *mem_zalloc(std::size_t bytes) {
    return bytes > SIZE_MAX - kExtra ? nullptr : on_a_line(std::calloc(1, bytes + kExtra));
}

void *mem_alloc(std::size_t bytes) {
    return bytes > SIZE_MAX - kExtra ? nullptr : on_a_line(std::malloc(bytes + kExtra));
}

void mem_free(void *block) {
    if (block != nullptr)
        std::free(static_cast<void **>(block)[-1]);
}
