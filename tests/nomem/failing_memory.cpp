// Stands in for frame/memory.cpp in the allocation-failure test program.
#include "failing_memory.h"

#include <cstdlib>

#include "frame/memory.h"

namespace {
long fail_at_request = 0;
long request_count = 0;
long live_blocks = 0;

// A null from the heap itself is not counted as a live block.
void *counted(void *block) {
    if (block != nullptr)
        ++live_blocks;
    return block;
}

// Numbering starts at 1 and moves on past the failure: after arm(3), request 3 fails and request 4
// succeeds.
bool this_one_fails() { return ++request_count == fail_at_request; }
}  // namespace

namespace failing_memory {
// The live count is kept, so blocks made before arming still balance when they are freed.
void arm(long fail_at) {
    fail_at_request = fail_at;
    request_count = 0;
}
long requests() { return request_count; }
long live() { return live_blocks; }
}  // namespace failing_memory

void *mem_zalloc(std::size_t bytes) {
    return this_one_fails() ? nullptr : counted(std::calloc(1, bytes));
}

void *mem_alloc(std::size_t bytes) {
    return this_one_fails() ? nullptr : counted(std::malloc(bytes));
}

void mem_free(void *block) {
    if (block != nullptr)
        --live_blocks;
    std::free(block);
}
