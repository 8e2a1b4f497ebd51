// The fuzz build's heap layer, linked in place of frame/memory.cpp. Large
// blocks (the sinc staging areas and weight caches) come straight from the
// system in an AddressSanitizer build: mapping, faulting in and unmapping
// them took most of a fuzz input's time, about 1 ms per MB. Here a large
// block that the library frees is kept, poisoned, and handed out again for
// a request of the same size, but only after the input that freed it has
// ended: within one input a use after free still reads poisoned memory, and
// no object outlives its input.
#ifndef QUILVANE_FUZZ_REUSED_MEMORY_H
#define QUILVANE_FUZZ_REUSED_MEMORY_H

namespace reused_memory {

// Called at the start of every fuzz input: the blocks that earlier inputs
// freed may now be handed out again.
void next_input();

}  // namespace reused_memory

#endif
