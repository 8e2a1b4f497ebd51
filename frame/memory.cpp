/*
 * Thin wrappers over the C heap; a failed allocation returns null.
 */
#include "memory.h"

#include <cstdlib>

void *mem_zalloc(std::size_t bytes) { return std::calloc(1, bytes); }
void *mem_alloc(std::size_t bytes) { return std::malloc(bytes); }
void mem_free(void *block) { std::free(block); }
