#include "reused_memory.h"

#include <cstdlib>
#include <cstring>

#include <sanitizer/asan_interface.h>

#include "frame/memory.h"

namespace {

// Smaller blocks come from the sanitizer's size classes, which reuse memory
// cheaply by themselves.
constexpr std::size_t kLarge = 32 * 1024;
// Blocks in use (the large ones) and kept: a few objects' worth. Beyond
// these, blocks go to and come from the system as usual.
constexpr int kSlots = 32;

struct Slot {
    void *block = nullptr;
    std::size_t bytes = 0;
    bool ready = false;  // kept: freed by an earlier input
};

Slot in_use[kSlots];
Slot kept[kSlots];

Slot *find(Slot *slots, void *block) {
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].block == block)
            return &slots[i];
    return nullptr;
}

void *take(std::size_t bytes, bool zeroed) {
    void *block = nullptr;
    if (bytes >= kLarge) {
        for (Slot &k : kept)
            if (k.block != nullptr && k.ready && k.bytes == bytes) {
                block = k.block;
                k = Slot{};
                ASAN_UNPOISON_MEMORY_REGION(block, bytes);
                if (zeroed)
                    std::memset(block, 0, bytes);
                break;
            }
    }
    if (block == nullptr)
        block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (block != nullptr && bytes >= kLarge)
        if (Slot *s = find(in_use, nullptr))
            *s = Slot{block, bytes, false};
    return block;
}

}  // namespace

namespace reused_memory {

void next_input() {
    for (Slot &k : kept)
        k.ready = k.block != nullptr;
}

}  // namespace reused_memory

void *mem_zalloc(std::size_t bytes) { return take(bytes, true); }
void *mem_alloc(std::size_t bytes) { return take(bytes, false); }

void mem_free(void *block) {
    if (block == nullptr)
        return;
    if (Slot *s = find(in_use, block)) {
        Slot *k = find(kept, nullptr);
        if (k == nullptr) {
            // Full: a block kept from an earlier input makes room.
            for (Slot &old : kept)
                if (old.ready) {
                    ASAN_UNPOISON_MEMORY_REGION(old.block, old.bytes);
                    std::free(old.block);
                    old = Slot{};
                    k = &old;
                    break;
                }
        }
        if (k != nullptr) {
            *k = Slot{block, s->bytes, false};
            *s = Slot{};
            ASAN_POISON_MEMORY_REGION(block, k->bytes);
            return;
        }
        *s = Slot{};
    }
    std::free(block);
}
