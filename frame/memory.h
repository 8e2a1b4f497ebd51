// Heap allocation used by every constructor and clone: blocks on a cache
// line of their own (64 bytes), freed by mem_free alone. One definition lives
// in memory.cpp; a test build links a failing one in its place.
#ifndef QUILVANE_FRAME_MEMORY_H
#define QUILVANE_FRAME_MEMORY_H

#include <cstddef>

void *mem_zalloc(std::size_t bytes);   // zero-filled
void *mem_alloc(std::size_t bytes);    // contents undefined
void mem_free(void *block);            // accepts null

#endif
